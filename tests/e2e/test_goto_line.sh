# GotoLine in a file of more than a million lines: a seven-digit number goes to that line (the
# field takes up to ten digits, an eleventh is not taken), and a number past the last line is
# refused with the cursor left where it was.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
seq 1 1300000 >"$E2E_WORK/lines.txt"
e2e_vorla lines.txt
e2e_wait_for '╔══' 30
goto() {
    e2e_keys M-g
    e2e_wait_line '^Line #' >/dev/null
    e2e_type "$1"
    e2e_keys Enter
}
goto 1234567
e2e_wait_line '^1234567 *$' >/dev/null
e2e_wait_line 'C►1 +R►1234567$' >/dev/null
e2e_keys Down                        # the next key paints the status line over the prompt
e2e_wait_line 'C►1 +R►1234568$' >/dev/null
goto 00001234560                     # ten digits: 0000123456
e2e_wait_line '^123456 *$' >/dev/null
e2e_wait_line 'C►1 +R►123456$' >/dev/null
goto 9999999999
e2e_wait_line '^Bad line number' >/dev/null
e2e_wait_line 'R►123456$' >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_pass
