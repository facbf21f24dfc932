# Undo and redo as a new user meets them: a confirmed replace taken back and carried forward
# again, an inserted file taken back, the history kept across a save (the window changed again
# after it), and typing past the right edge taken back a character a press.
. "$(dirname "$0")/lib.sh" "$1"

status() { e2e_capture | tail -n 1; }

e2e_file a.txt 'ret abcd\n'
e2e_file b.txt 'first\nsecond\n'
e2e_file ins.txt 'one\ntwo\n'
e2e_start

# A replace confirmed with Y, then Ctl-U twice: the text before the replace, not a letter gone.
e2e_vorla a.txt
e2e_wait_for '╔══'
e2e_keys Right Right Right Right
e2e_wait_gone '╔══'
e2e_type 'X'
e2e_keys Home
e2e_wait_line '^ret Xabcd *$' >/dev/null
e2e_keys C-r f
e2e_wait_for '↓ Replace:'
e2e_type 'ret'
e2e_keys Enter
e2e_wait_for '↓ With   :'
e2e_type 'rc'
e2e_keys Enter
e2e_wait_for '↓ Replace? (Y)es/(N)o/(A)ll/(ESC)ape to abort.'
e2e_keys y
e2e_wait_for 'Total replacements: 1.'
e2e_wait_line '^rc Xabcd *$' >/dev/null
e2e_keys C-u                          # to the place of the replacement
e2e_wait_line '^rc Xabcd *$' >/dev/null
e2e_keys C-u
e2e_wait_line '^ret Xabcd *$' >/dev/null
e2e_keys M-u                          # Redo: the cursor is at its place already
e2e_wait_line '^rc Xabcd *$' >/dev/null
e2e_keys C-u
e2e_wait_line '^ret Xabcd *$' >/dev/null
e2e_keys C-u C-u                      # to the X, then it goes
e2e_wait_line '^ret abcd *$' >/dev/null

# A save keeps the history: Redo carries the X forward again and the window is changed again.
e2e_keys C-F2
e2e_wait_line 'C►4 +R►1 *$' >/dev/null
status | grep -q ' Ch ' && e2e_fail "still changed after the save: $(status)"
e2e_keys M-u
e2e_wait_line '^ret Xabcd *$' >/dev/null
e2e_wait_line ' Ch  C►' >/dev/null
e2e_keys C-F2
e2e_wait_line 'Sv  C►5 +R►1 *$' >/dev/null
e2e_keys C-u
e2e_wait_line '^ret abcd *$' >/dev/null
e2e_wait_line ' Ch  C►' >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'
[ "$(cat "$E2E_WORK/a.txt")" = "ret Xabcd" ] || e2e_fail "a.txt holds: $(cat "$E2E_WORK/a.txt")"

# An inserted file, then Ctl-U twice: the text before the file went in (the first takes the
# file back, the second goes to the X typed before).
e2e_line clear
e2e_vorla b.txt
e2e_wait_for '╔══'
e2e_keys Right Right
e2e_wait_gone '╔══'
e2e_type 'X'
e2e_keys Home M-f i
e2e_wait_for 'File:'
e2e_type 'ins.txt'
e2e_keys Enter
e2e_wait_for 'File Inserted'
e2e_wait_line '^one *$' >/dev/null
e2e_wait_line '^fiXrst *$' >/dev/null
e2e_keys C-u C-u
e2e_wait_gone 'one'
e2e_wait_line '^fiXrst *$' >/dev/null
e2e_wait_line '^second *$' >/dev/null
e2e_wait_line 'C►3 +R►1 *$' >/dev/null
e2e_keys C-u
e2e_wait_line '^first *$' >/dev/null

# Typed past the right edge, the view scrolled: after the first Ctl-U each takes a character.
e2e_keys C-PgDn Home
e2e_type "$(printf 'a%.0s' $(seq 85))"
e2e_wait_line 'C►86 +R►3 *$' >/dev/null
for column in 85 84 83 82 81 80; do
    e2e_keys C-u
    e2e_wait_line "C►$column +R►3 *\$" >/dev/null
done
e2e_keys C-F2
e2e_wait_line "Sv  C►80 +R►3 *\$" >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'
[ "$(sed -n 3p "$E2E_WORK/b.txt")" = "$(printf 'a%.0s' $(seq 80))" ] ||
    e2e_fail "the typed line holds $(sed -n 3p "$E2E_WORK/b.txt" | wc -c) bytes"
e2e_pass
