# Bracketed pastes in a real terminal: a paste many times larger than the key queue arrives
# whole and in order (the rest of it waits in the terminal while the editor works), none of it
# reaches the shell afterwards, and a paste whose end marker never comes ends after a quiet
# second, so the keys after it are keys again.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c ''
for i in $(seq 1 2000); do printf 'touch PASTED_RAN_%04d # some padding to make the line longer\n' "$i"; done \
    >"$E2E_DIR/paste.txt"
e2e_vorla x.c
e2e_wait_for '╔══'
e2e_keys Home
e2e_wait_gone '╔══'
e2e_tmux load-buffer "$E2E_DIR/paste.txt"
e2e_tmux paste-buffer -p -t "$E2E_PANE"
e2e_wait_line 'R►2001 *$' 60 >/dev/null
e2e_keys C-F2
e2e_wait_line ' Sv  C►1 +R►2001 *$' >/dev/null
cmp -s "$E2E_WORK/x.c" "$E2E_DIR/paste.txt" || e2e_fail "the saved text is not the pasted text"
e2e_keys M-x n
e2e_wait_for 'rc=0'
sleep 0.5
[ -z "$(ls "$E2E_WORK" | grep PASTED_RAN)" ] || e2e_fail "pasted text reached the shell"
e2e_capture | grep -q 'touch PASTED' && e2e_fail "pasted text reached the shell's line"

# The start of a paste, a few bytes, and no end marker: after a second the keys are keys.
e2e_line clear
e2e_vorla x.c
e2e_wait_for '╔══'
e2e_keys C-PgDn
e2e_wait_gone '╔══'
e2e_tmux send-keys -t "$E2E_PANE" -H 1b 5b 32 30 30 7e 61 62 63   # ESC [ 200 ~ a b c
e2e_wait_line '^abc *$' >/dev/null
sleep 1.3
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_pass
