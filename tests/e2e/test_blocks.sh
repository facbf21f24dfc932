# A line block in a real terminal: three lines marked with the line-blocking key and copied,
# pasted lower down, so the screen shows them twice; UNDO (the first press brings the cursor to
# where the paste went, the second takes it back) removes the paste.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file blk.txt 'first\nsecond\nthird\nfourth\nfifth\n'
e2e_vorla blk.txt
e2e_wait_for '╔══'
e2e_keys M-l
e2e_wait_for 'Blocking: <ESC> to abort, <C>opy,  <D>elete,  C<u>t'
e2e_capture | grep -qF '<I>ndent' && e2e_fail "a line block offers Indent"
e2e_keys Down Down
e2e_type c
e2e_wait_gone 'Blocking:'
e2e_wait_line 'C►1 +R►1 *$' >/dev/null   # the copy leaves the cursor on the block's first line
e2e_keys C-NPage                          # to the end line of the file
e2e_wait_line 'R►6 *$' >/dev/null
e2e_keys M-i
e2e_wait_line 'R►9 *$' >/dev/null
# The text rows of the pane, trailing blanks dropped, joined by "|".
rows() { e2e_capture | head -n "$1" | sed 's/ *$//' | paste -sd '|'; }
want='first|second|third|fourth|fifth|first|second|third|'
[ "$(rows 9)" = "$want" ] || e2e_fail "the pasted lines are not shown twice: $(rows 9)"
e2e_keys C-u
e2e_wait_line 'R►6 *$' >/dev/null
[ "$(rows 9)" = "$want" ] || e2e_fail "the first UNDO changed the text"
e2e_keys C-u
want='first|second|third|fourth|fifth||||'
for i in $(seq 50); do [ "$(rows 9)" = "$want" ] && break; sleep 0.1; done
[ "$(rows 9)" = "$want" ] || e2e_fail "UNDO left the paste: $(rows 9)"
e2e_keys C-u
e2e_wait_for 'Nothing to undo'
e2e_keys M-x n
e2e_wait_for 'rc=0'
[ "$(cat "$E2E_WORK/blk.txt")" = "$(printf 'first\nsecond\nthird\nfourth\nfifth')" ] ||
    e2e_fail "the file on disk changed"
e2e_pass
