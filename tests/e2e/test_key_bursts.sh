# Keys that arrive together (a held key, ssh, a tool that types) are all carried out: ten Downs
# in one write move ten lines, also from the window's bottom row, and inside blocking they mark
# eleven lines.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
for i in $(seq 1 100); do printf 'line %03d\n' "$i"; done >"$E2E_WORK/n.txt"
e2e_vorla n.txt
e2e_wait_for '╔══'
e2e_keys Home
e2e_wait_gone '╔══'
ten=(Down Down Down Down Down Down Down Down Down Down)

e2e_keys "${ten[@]}"
e2e_wait_line 'C►1 +R►11 *$' >/dev/null

# From the bottom row every Down scrolls the window a line.
e2e_keys C-End
e2e_wait_line 'C►1 +R►24 *$' >/dev/null
e2e_keys "${ten[@]}"
e2e_wait_line 'C►1 +R►34 *$' >/dev/null
screen=$(e2e_capture)
[ "$(sed -n 1p <<<"$screen")" = 'line 011' ] || e2e_fail "the window does not start at line 11: $(sed -n 1p <<<"$screen")"
[ "$(sed -n 24p <<<"$screen")" = 'line 034' ] || e2e_fail "the bottom row does not hold line 34: $(sed -n 24p <<<"$screen")"

# Blocking from line 34: the ten Downs mark lines 34 to 44, which D deletes.
e2e_keys M-l
e2e_wait_for 'Blocking:'
e2e_keys "${ten[@]}"
e2e_wait_line '^line 044 *$' >/dev/null
[ "$(e2e_capture | sed -n 24p)" = 'line 044' ] || e2e_fail "blocking did not go down ten lines"
e2e_keys d
e2e_wait_gone 'Blocking:'
e2e_keys M-x z
e2e_wait_for 'rc=0'
[ "$(wc -l <"$E2E_WORK/n.txt")" = 89 ] || e2e_fail "not eleven lines deleted: $(wc -l <"$E2E_WORK/n.txt") left"
[ "$(sed -n 33,34p "$E2E_WORK/n.txt" | tr '\n' ' ')" = 'line 033 line 045 ' ] ||
    e2e_fail "the wrong lines went: $(sed -n 33,34p "$E2E_WORK/n.txt" | tr '\n' ' ')"
e2e_pass
