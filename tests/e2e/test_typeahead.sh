# Keys that arrive together: a key right behind F10 lands in the next screen's file, which is
# read first (it was deferred at start-up).
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file a.c 'int a;\n'
e2e_file b.c 'int b;\n'
e2e_vorla a.c b.c
e2e_wait_for '╔══'
e2e_keys Home
e2e_wait_gone '╔══'
e2e_keys F10 x Down y
e2e_wait_line '^xint b; *$' >/dev/null
e2e_wait_line '^ y *$' >/dev/null
e2e_wait_line 'Ch  C►3 +R►2 *$' >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'
[ "$(cat "$E2E_WORK/b.c")" = 'int b;' ] || e2e_fail "SaveNone changed b.c"
e2e_pass
