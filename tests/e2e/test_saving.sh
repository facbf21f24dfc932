# Saving from the keyboard: QuickSave writes LF files with a backup, a CR LF file keeps its line
# ends, Alt-X Z saves every changed file, Alt-X Q asks for each one on the normal screen.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file a.c 'old a\n'
e2e_file dos.txt 'one\r\ntwo\r\n'
e2e_vorla a.c dos.txt
e2e_wait_for '╔══'
e2e_type 'new '
e2e_wait_line '^new old a *$' >/dev/null
e2e_keys C-F2
e2e_wait_line '  Sv  C►5 ' >/dev/null
[ "$(od -An -c "$E2E_WORK/a.c" | tr -s ' ')" = " n e w o l d a \n" ] ||
    e2e_fail "a.c on disk: $(od -An -c "$E2E_WORK/a.c")"
[ "$(cat "$E2E_WORK/a.c.bak")" = "old a" ] || e2e_fail "a.c.bak: $(cat "$E2E_WORK/a.c.bak")"
e2e_keys F10
e2e_wait_line '^one *$' >/dev/null
e2e_type 'x'
e2e_keys F9
e2e_type 'y'
e2e_wait_line '^new yold a *$' >/dev/null
e2e_keys M-x z                    # save everything and end
e2e_wait_for 'rc=0'
[ "$(cat "$E2E_WORK/a.c")" = "new yold a" ] || e2e_fail "Alt-X Z did not save a.c"
[ "$(od -An -c "$E2E_WORK/dos.txt" | tr -s ' ')" = " x o n e \r \n t w o \r \n" ] ||
    e2e_fail "dos.txt on disk: $(od -An -c "$E2E_WORK/dos.txt")"
e2e_wait_for "(OS) Saving ═════► $E2E_WORK/dos.txt"

e2e_line clear
e2e_vorla a.c dos.txt
e2e_wait_for '╔══'
e2e_type '1'
e2e_keys F10
e2e_wait_line '^xone *$' >/dev/null
e2e_type '2'
e2e_keys M-x q                    # screens are asked from the next one round to this one
e2e_wait_for "(OS) Save $E2E_WORK/a.c (Y,N)"
[ "$(e2e_alternate_on)" = 0 ] || e2e_fail "the question is not on the normal screen"
e2e_keys n
e2e_wait_for "(OS) Save $E2E_WORK/dos.txt (Y,N)"
e2e_keys y
e2e_wait_for 'rc=0'
e2e_wait_for "(OS) Not Saved ══► $E2E_WORK/a.c"
e2e_wait_for "(OS) Saving ═════► $E2E_WORK/dos.txt"
[ "$(cat "$E2E_WORK/a.c")" = "new yold a" ] || e2e_fail "Alt-X Q N saved a.c"
[ "$(od -An -c "$E2E_WORK/dos.txt" | tr -s ' ')" = " 2 x o n e \r \n t w o \r \n" ] ||
    e2e_fail "Alt-X Q Y did not save dos.txt: $(od -An -c "$E2E_WORK/dos.txt")"
e2e_pass
