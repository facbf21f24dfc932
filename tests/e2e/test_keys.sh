# Keys become commands through the default key map: a prefix shows its choices (also while
# KeyBinding reads a key), unbound keys say so, and Alt-X N ends the editor with code 0 and the
# terminal restored.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c 'hello\n'
e2e_vorla x.c
e2e_wait_for '╔══'
e2e_keys C-k
e2e_wait_for 'Ctl-K: B=KeyBinding D=DefineKey L=LoadKeyMap S=SaveKeyMap'
e2e_keys x
e2e_wait_for 'Key not defined.'
e2e_wait_gone '╔══'
e2e_keys M-r                      # Alt-R has no binding
e2e_wait_line '^Key not defined\.' >/dev/null
e2e_keys C-k b                    # KeyBinding on a prefix key: its choices, then the answer
e2e_wait_line '^ Bound key: *$' >/dev/null
e2e_keys F2
e2e_wait_line '^F2: Up=WindUp Down=WindDn Right=WindRight Left=WindLeft *$' >/dev/null
e2e_keys Up
e2e_wait_line '^ Bound key: WindUp ' >/dev/null
e2e_keys M-x
e2e_wait_for 'Alt-X: Z=SaveAll Q=SavePrompt N=SaveNone P=SavePrompt'
e2e_keys n
e2e_wait_for 'rc=0'
[ "$(e2e_alternate_on)" = 0 ] || e2e_fail "the alternate screen is still on"
e2e_expect_cooked
[ "$(cat "$E2E_WORK/x.c")" = hello ] || e2e_fail "SaveNone changed the file"
e2e_pass
