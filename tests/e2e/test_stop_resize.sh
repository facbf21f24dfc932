# Stopped from outside, the editor gives the terminal back; continued, it repaints. A terminal
# too small shows only a notice until it grows again.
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

e2e_tmux resize-window -t e2e -x 40 -y 20
e2e_wait_for 'Terminal too small'
e2e_wait_gone '╔══'
e2e_tmux resize-window -t e2e -x 100 -y 30
e2e_wait_gone 'Terminal too small'
[ "$(e2e_alternate_on)" = 1 ] || e2e_fail "grown, the alternate screen is off"
kill -TERM "$pid"
e2e_wait_for 'rc=143'
e2e_pass
