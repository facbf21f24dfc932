# SIGHUP (the terminal went away) restores the terminal before the editor ends.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c 'hello\n'
e2e_vorla x.c
e2e_wait_for '╔══'
pid=$(e2e_vorla_pid) || exit 1
kill -HUP "$pid"
e2e_wait_for 'rc=129'
[ "$(e2e_alternate_on)" = 0 ] || e2e_fail "the alternate screen is still on"
e2e_expect_cooked
e2e_pass
