# Without a terminal on standard input or output the editor ends with code 8 and its message,
# leaving the terminal as it was.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c 'hello\n'
for redirect in '</dev/null' '>/dev/null'; do
    e2e_line 'clear'
    e2e_line "'$E2E_BIN' x.c $redirect; echo \"rc=\$?\""
    e2e_wait_line '^rc=[0-9]+$' >/dev/null || exit 1
    e2e_wait_for 'rc=8'
    e2e_wait_for 'Error: Vorla initialazation failed'
    [ "$(e2e_alternate_on)" = 0 ] || e2e_fail "$redirect: the alternate screen was switched on"
    e2e_expect_cooked
done
e2e_pass
