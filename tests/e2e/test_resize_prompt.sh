# A terminal resized while a prompt waits keeps the prompt on the screen; the editor lays itself
# out for the new size once the prompt has returned.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c 'one\ntwo\nthree\n'
e2e_vorla x.c
e2e_wait_for '╔══'
e2e_keys Home
e2e_wait_gone '╔══'
e2e_keys M-g
e2e_wait_line '^Line #' >/dev/null
e2e_tmux resize-window -t e2e -x 100 -y 30
sleep 0.3
e2e_wait_line '^Line #' >/dev/null
e2e_keys 3
e2e_wait_line '^Line # +3' >/dev/null
e2e_keys Enter
status=$(e2e_wait_line 'Sv  C►1 +R►3 *$')
[ "$(e2e_capture | tail -n 1)" = "$status" ] || e2e_fail "the status line is not on the last of 30 rows"
[ ${#status} -le 100 ] || e2e_fail "status line longer than the terminal"
[ "${status:61:11}" = "       Text" ] || e2e_fail "status line not laid out for 100 columns: '$status'"
e2e_wait_line '^three *$' >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_pass
