# The editor shows its banner on the alternate screen; SIGTERM gives the user's screen and
# cooked mode back and ends the editor by the signal.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c 'int main(void)\n{\n    return 0;\n}\n'
e2e_line 'echo before-editor'
e2e_vorla x.c
e2e_wait_for '╔══'
e2e_wait_for '══╗'
e2e_wait_for '╚══'
[ "$(e2e_alternate_on)" = 1 ] || e2e_fail "the editor is not on the alternate screen"
e2e_capture | grep -q 'before-editor' && e2e_fail "the normal screen shows through"
pid=$(e2e_vorla_pid) || exit 1
kill -TERM "$pid"
e2e_wait_for 'rc=143'
[ "$(e2e_alternate_on)" = 0 ] || e2e_fail "the alternate screen is still on"
e2e_capture | grep -q '╔' && e2e_fail "the editor screen is still shown"
e2e_wait_for 'before-editor'
# The announcement the editor wrote for the normal screen is there, after the command line.
e2e_wait_for "(Vorla 2.6) "
e2e_expect_cooked
e2e_pass
