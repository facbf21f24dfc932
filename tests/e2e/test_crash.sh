# A crash signal restores the terminal and still ends the editor with that signal.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c 'hello\n'
e2e_line 'ulimit -c 0'
for sig in SEGV ABRT; do
    e2e_line 'clear'
    e2e_vorla x.c
    e2e_wait_for '╔══'
    pid=$(e2e_vorla_pid) || exit 1
    kill -"$sig" "$pid"
    e2e_wait_line "^rc=$((128 + $(kill -l "$sig")))\$" >/dev/null || exit 1
    [ "$(e2e_alternate_on)" = 0 ] || e2e_fail "SIG$sig: the alternate screen is still on"
    e2e_expect_cooked
done
e2e_pass
