# Leaving with Alt-X Q: Esc at a question stops the exit and returns to the editor screen, the
# files saved so far saved and the others still changed. Names with control bytes show on the
# normal screen as the editor shows them (a CR in a name does not move the cursor).
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file a.c 'a\n'
e2e_file "$(printf 'b\rc.c')" 'b\n'
# The name goes through a script: a CR typed at the shell would arrive as a line feed.
printf '"%s" a.c "$(printf '"'"'b\\rc.c'"'"')"; echo "rc=$?"\n' "$E2E_BIN" >"$E2E_DIR/run.sh"
e2e_line "sh '$E2E_DIR/run.sh'"
e2e_wait_for '╔══'
e2e_type 1
e2e_keys F10
e2e_wait_line '^b *$' >/dev/null
e2e_type 2
e2e_keys F9
e2e_wait_line '^1a *$' >/dev/null
e2e_keys M-x q                    # asked from the next screen round: b♪c.c first, then a.c
e2e_wait_for "(OS) Save $E2E_WORK/b♪c.c (Y,N)"
e2e_keys y
e2e_wait_for "(OS) Save $E2E_WORK/a.c (Y,N)"
e2e_wait_for "(OS) Saving ═════► $E2E_WORK/b♪c.c"
e2e_keys Escape
e2e_wait_line 'Ch  C►2 +R►1 *$' >/dev/null   # back on the editor screen, a.c still changed
[ "$(e2e_alternate_on)" = 1 ] || e2e_fail "Esc did not return to the editor screen"
e2e_wait_line '^Command aborted' >/dev/null
[ "$(cat "$E2E_WORK/$(printf 'b\rc.c')")" = "2b" ] || e2e_fail "the file answered Y was not saved"
[ "$(cat "$E2E_WORK/a.c")" = "a" ] || e2e_fail "a.c was saved"
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_wait_for "(OS) Cancelled ══► $E2E_WORK/a.c"
e2e_wait_for "(Vorla 2.6) Reading ════► $E2E_WORK/a.c"
e2e_pass
