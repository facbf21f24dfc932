# A terminal resized while a prompt waits: the editor lays itself out for the new size at once
# and draws the prompt again on the new last row, with what was typed so far.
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

# Shrinking: from 100 x 30 to 60 x 20 while "Line #" waits with two digits typed.
e2e_keys M-g
e2e_wait_line '^Line #' >/dev/null
e2e_type 12
e2e_wait_line '^Line # +12' >/dev/null
e2e_tmux resize-window -t e2e -x 60 -y 20
last=$(e2e_wait_line '^Line # +12 *$') || exit 1
[ "$(e2e_capture | tail -n 1)" = "$last" ] || e2e_fail "the prompt is not on the last of 20 rows"
e2e_wait_line '^one *$' >/dev/null   # the window drawn again for the new size
e2e_keys BSpace BSpace 2 Enter
e2e_wait_line 'Sv  C►1 +R►2 *$' >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_pass
