# UTF-8 text in a UTF-8 locale: characters shown as characters, End after the last one, Backspace
# takes a wide character whole, typed characters go in whole and the save writes valid UTF-8.
# In the C locale the same file shows a byte a cell, as a code page does; -U and -C choose.
# A bidirectional control shows as its bytes, in the text and in a name; a wide character typed
# under another window's cursor leaves that window on a character.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file u.txt 'Café crème\n日本語\n'
cursor_x() { e2e_tmux display-message -p -t "$E2E_PANE" '#{cursor_x}'; }
expect_cursor() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while [ "$SECONDS" -lt "$deadline" ]; do
        [ "$(cursor_x)" = "$1" ] && return 0
        sleep 0.05
    done
    e2e_fail "cursor in column $(cursor_x), not $1"
}

e2e_vorla u.txt
e2e_wait_for '╔══'
e2e_keys End
e2e_wait_line '^Café crème *$' >/dev/null
e2e_wait_line '^日本語 *$' >/dev/null
e2e_wait_line '  Sv  C►11 ' >/dev/null
expect_cursor 10
e2e_keys Down End
e2e_wait_line '  Sv  C►7 ' >/dev/null
expect_cursor 6
e2e_keys BSpace
e2e_wait_line '^日本 *$' >/dev/null
e2e_wait_line '  Ch  C►5 ' >/dev/null
expect_cursor 4
e2e_keys Left
e2e_type 'é'
e2e_wait_line '^日é本 *$' >/dev/null
e2e_wait_line '  Ch  C►4 ' >/dev/null
e2e_keys C-F2
e2e_wait_line '  Sv  C►4 ' >/dev/null
[ "$(cat "$E2E_WORK/u.txt")" = "$(printf 'Café crème\n日é本')" ] ||
    e2e_fail "u.txt on disk: $(od -An -tx1 "$E2E_WORK/u.txt")"
python3 -c 'import sys; open(sys.argv[1], "rb").read().decode("utf-8")' "$E2E_WORK/u.txt" ||
    e2e_fail "the save is not valid UTF-8"
e2e_keys M-x n
e2e_wait_for 'rc=0'

# The C locale: a byte a cell, a column a byte, as before; -U shows the characters anyway.
e2e_line clear
e2e_line "LC_ALL=C '$E2E_BIN' u.txt; echo rc=\$?"
e2e_wait_for '╔══'
e2e_keys Down End
e2e_wait_line '^µùÑ├⌐µ£¼ *$' >/dev/null
e2e_wait_line '  Sv  C►9 ' >/dev/null
expect_cursor 8
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_line clear
e2e_line "LC_ALL=C '$E2E_BIN' -U u.txt; echo rc=\$?"
e2e_wait_for '╔══'
e2e_keys Down End
e2e_wait_line '^日é本 *$' >/dev/null
e2e_wait_line '  Sv  C►6 ' >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_line clear
e2e_vorla -C u.txt
e2e_wait_for '╔══'
e2e_keys End
e2e_wait_line '^Caf├⌐ cr├¿me *$' >/dev/null
e2e_wait_line '  Sv  C►13 ' >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'

# A name of UTF-8 characters on the status line and on the normal screen.
e2e_line clear
e2e_file '日本.txt' 'x\n'
e2e_vorla '日本.txt'
e2e_wait_for '╔══'
e2e_type 'é'
e2e_wait_line '^éx *$' >/dev/null
e2e_wait_line "/work/日本.txt  .* Ch  C►2 " >/dev/null   # the end of a long name, cut by cells
e2e_keys M-x z
e2e_wait_for 'rc=0'
e2e_wait_for "(OS) Saving ═════► $E2E_WORK/日本.txt"
[ "$(cat "$E2E_WORK/日本.txt")" = "éx" ] || e2e_fail "日本.txt on disk: $(od -An -tx1 "$E2E_WORK/日本.txt")"

# U+202E (E2 80 AE) would have the terminal show what follows it reversed: its three bytes show as
# glyphs instead, in the text, on the status line and on the normal screen.
e2e_line clear
e2e_file "ab$(printf '\u202e')cd.txt" "x$(printf '\u202e')yz\n"
e2e_vorla "ab$(printf '\u202e')cd.txt"
e2e_wait_for '╔══'
e2e_type 'q'
e2e_wait_line '^qxΓÇ«yz *$' >/dev/null
e2e_wait_line '/work/abΓÇ«cd\.txt ' >/dev/null
e2e_capture | grep -q "$(printf '\u202e')" && e2e_fail "a raw U+202E reached the terminal"
e2e_keys M-x z
e2e_wait_for 'rc=0'
e2e_wait_for "(OS) Saving ═════► $E2E_WORK/abΓÇ«cd.txt"
[ "$(cat "$E2E_WORK/ab$(printf '\u202e')cd.txt")" = "qx$(printf '\u202e')yz" ] || e2e_fail "the file on disk"

# Two windows on "ab", both on b; the lower one types 日 at the start, which puts the upper one's
# column on its right half. Backspace and Shift-Tab there once read before the line's text.
e2e_line clear
e2e_file s.txt 'ab\n'
e2e_vorla s.txt
e2e_wait_for '╔══'
e2e_keys Right M-s h Home
e2e_type '日'
e2e_wait_line '^日ab *$' >/dev/null
e2e_keys M-w Up BSpace BTab
e2e_type 'x'
e2e_wait_line '^x日ab *$' >/dev/null
e2e_wait_line '  Ch  C►2 ' >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_pass
