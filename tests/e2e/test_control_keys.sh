# Control keys without a binding type nothing: Ctl-C, Ctl-X and Ctl-V say "Key not defined." and
# leave the file as it was; Ctl-Q before one still inserts its byte. A mouse report (left on by
# some other program) types nothing either.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c 'hello\n'
e2e_vorla x.c
e2e_wait_for '╔══'
e2e_keys End
e2e_wait_gone '╔══'
e2e_wait_line 'C►6 +R►1 *$' >/dev/null
for k in C-c C-x C-v; do
    e2e_keys "$k"
    e2e_wait_line '^Key not defined\.' >/dev/null
    e2e_keys Home                                   # the message goes with the next key
    e2e_wait_line 'Sv +C►1 +R►1 *$' >/dev/null
    e2e_keys End
    e2e_wait_line 'Sv +C►6 +R►1 *$' >/dev/null   # nothing was typed
done
e2e_wait_line '^hello *$' >/dev/null

# An X10 mouse report: ESC [ M and three bytes.
e2e_type "$(printf '\033[M *%%')"
e2e_keys Home
e2e_wait_line 'Sv +C►1 +R►1 *$' >/dev/null
e2e_wait_line '^hello *$' >/dev/null

# Quoted, a control key is its byte in the text (shown as its glyph).
e2e_keys C-q C-c
e2e_wait_line '^♥hello *$' >/dev/null
e2e_keys M-x z
e2e_wait_for 'rc=0'
[ "$(od -An -c "$E2E_WORK/x.c" | tr -s ' ')" = ' 003 h e l l o \n' ] ||
    e2e_fail "the file holds: $(od -An -c "$E2E_WORK/x.c")"
e2e_pass
