# A crash signal restores the terminal, writes the changed file's text to NAME.save and still ends
# the editor with that signal.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c 'hello\n'
e2e_line 'ulimit -c 0'
for sig in SEGV ABRT; do
    e2e_line 'clear'
    rm -f "$E2E_WORK/x.c.save"
    e2e_vorla x.c
    e2e_wait_for '╔══'
    e2e_type "$sig "
    e2e_wait_line "^$sig hello *\$" >/dev/null
    pid=$(e2e_vorla_pid) || exit 1
    kill -"$sig" "$pid"
    e2e_wait_line "^rc=$((128 + $(kill -l "$sig")))\$" >/dev/null || exit 1
    [ "$(e2e_alternate_on)" = 0 ] || e2e_fail "SIG$sig: the alternate screen is still on"
    cmp -s "$E2E_WORK/x.c.save" <(printf '%s hello\n' "$sig") ||
        e2e_fail "SIG$sig: x.c.save: $(od -An -c "$E2E_WORK/x.c.save" 2>&1)"
    [ "$(cat "$E2E_WORK/x.c")" = hello ] || e2e_fail "SIG$sig: x.c was changed"
    e2e_wait_for "(Vorla 2.6) Crashed (SIG$sig). Changed files:"
    e2e_expect_cooked
done
e2e_pass
