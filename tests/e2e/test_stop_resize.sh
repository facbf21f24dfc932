# Stopped from outside, the editor gives the terminal back; continued, it repaints. Ctl-Z stops
# it as a job of the shell, and fg brings it back on the same screen. A terminal too small shows
# only a notice until it grows again.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c 'hello\n'
e2e_vorla x.c
e2e_wait_for '╔══'
pid=$(e2e_vorla_pid) || exit 1
kill -TSTP "$pid"
e2e_wait_gone '╔══'
[ "$(e2e_alternate_on)" = 0 ] || e2e_fail "stopped, the alternate screen is still on"
kill -CONT "$pid"
e2e_wait_for '╔══'
[ "$(e2e_alternate_on)" = 1 ] || e2e_fail "continued, the alternate screen is off"

e2e_keys End
e2e_wait_line 'C►6 +R►1 *$' >/dev/null
before=$(e2e_capture)
e2e_keys C-z
e2e_wait_for 'Stopped'
[ "$(e2e_alternate_on)" = 0 ] || e2e_fail "after Ctl-Z the alternate screen is still on"
e2e_expect_cooked
e2e_line fg
deadline=$((SECONDS + E2E_TIMEOUT))
while [ "$(e2e_capture)" != "$before" ]; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "after fg the screen is not the one Ctl-Z left"
    sleep 0.05
done
[ "$(e2e_alternate_on)" = 1 ] || e2e_fail "after fg the alternate screen is off"
e2e_keys x                        # the keys are raw again and go to the file
e2e_wait_line '^hellox *$' >/dev/null

e2e_tmux resize-window -t e2e -x 40 -y 20
e2e_wait_for 'Terminal too small'
e2e_wait_gone '╔══'
e2e_tmux resize-window -t e2e -x 100 -y 30
e2e_wait_gone 'Terminal too small'
[ "$(e2e_alternate_on)" = 1 ] || e2e_fail "grown, the alternate screen is off"
kill -TERM "$pid"
e2e_wait_for 'rc=143'
[ "$(cat "$E2E_WORK/x.c.save")" = hellox ] || e2e_fail "the copy does not hold the text typed after fg"
e2e_pass
