# The mouse in a real terminal: SGR reports as tmux passes them on, a click, the wheel, a drag
# that C then copies, and the copy on tmux's clipboard (OSC 52 with set-clipboard on).
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_tmux set -g set-clipboard on
seq 1 100 | sed 's/^/line number /' >"$E2E_WORK/m.txt"
hex() { printf '%s' "$1" | od -An -tx1 | tr -s ' \n' ' '; }
sgr() { e2e_tmux send-keys -t "$E2E_PANE" -H $(hex "$(printf '\033[<%s' "$1")"); }

e2e_vorla m.txt
e2e_wait_for '╔══'
e2e_keys Home
e2e_wait_gone '╔══'
[ "$(e2e_tmux display -p -t "$E2E_PANE" '#{mouse_sgr_flag}#{mouse_button_flag}')" = 11 ] ||
    e2e_fail "mouse reporting is not on"
sgr '0;8;5M'; sgr '0;8;5m'                      # a click on row 5, column 8
e2e_wait_line 'C►8 +R►5 *$' >/dev/null
sgr '65;8;5M'                                   # the wheel: three lines down
e2e_wait_line '^line number 4 *$' >/dev/null
[ "$(e2e_capture | head -1)" = "line number 4" ] || e2e_fail "wheel: $(e2e_capture | head -1)"
sgr '0;3;2M'; sgr '32;3;4M'; sgr '32;3;6M'; sgr '0;3;6m'   # a drag over lines 5 to 9
e2e_wait_for 'Blocking: <ESC>'
before=$(e2e_tmux list-buffers | wc -l)
e2e_keys c
e2e_wait_gone 'Blocking: <ESC>'
sleep 0.3
[ "$(e2e_tmux list-buffers | wc -l)" = $((before + 1)) ] || e2e_fail "not one clipboard copy"
want=$(seq 5 9 | sed 's/^/line number /')
[ "$(e2e_tmux show-buffer)" = "$want" ] || e2e_fail "clipboard: $(e2e_tmux show-buffer | od -c | head)"
e2e_keys M-x n
e2e_wait_for 'rc=0'
[ "$(e2e_tmux display -p -t "$E2E_PANE" '#{mouse_sgr_flag}#{mouse_button_flag}')" = 00 ] ||
    e2e_fail "mouse reporting left on after the end"
e2e_pass
