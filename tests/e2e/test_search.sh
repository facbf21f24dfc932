# Searching and replacing in a real terminal: the search prompt with its arrow, the match found
# and the cursor just after it, then a replace that asks before it changes the text.
. "$(dirname "$0")/lib.sh" "$1"

# Fails unless the terminal's cursor stands at column,row (0-based).
expect_cursor() {
    local at
    at=$(e2e_tmux display-message -p -t "$E2E_PANE" '#{cursor_x},#{cursor_y}')
    [ "$at" = "$1" ] || e2e_fail "$2: the cursor is at $at, not $1"
}

e2e_file notes.txt 'alpha one\nbeta two\ngamma beta\n'
e2e_start
e2e_vorla notes.txt
e2e_wait_for '╔══'
e2e_keys F3                          # the first key acts and takes the banner away
e2e_wait_for '↓ Search :'
e2e_type 'beta'
e2e_keys Enter
e2e_wait_for '↓ Match found'
expect_cursor 4,1 "after the match"
e2e_keys C-r f                       # ReplaceFwd offers the search string
e2e_wait_for '↓ Replace:beta'
e2e_keys Enter
e2e_wait_for '↓ With   :'
e2e_type 'BETA'
e2e_keys Enter
e2e_wait_for '↓ Replace? (Y)es/(N)o/(A)ll/(ESC)ape to abort.'
expect_cursor 10,2 "while asking"
e2e_capture | grep -q 'BETA' && e2e_fail "replaced before the answer"
e2e_keys y
e2e_wait_for 'Total replacements: 1.'
e2e_wait_line '^gamma BETA *$' >/dev/null
e2e_wait_line '^beta two *$' >/dev/null
e2e_keys M-x z                       # save and end
e2e_wait_for 'rc=0'
[ "$(cat "$E2E_WORK/notes.txt")" = "$(printf 'alpha one\nbeta two\ngamma BETA')" ] ||
    e2e_fail "the file holds: $(cat "$E2E_WORK/notes.txt")"
e2e_pass
