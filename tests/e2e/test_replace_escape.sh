# Esc at the replace question ends the replacing, and the command still ends as every replace
# does: the total of the replacements made before it, which stay in the text.
. "$(dirname "$0")/lib.sh" "$1"
e2e_file list.txt 'cat cat\ncat dog\ncat\n'
e2e_start
e2e_vorla list.txt
e2e_wait_for '╔══'
e2e_keys C-r f                       # the first key acts and takes the banner away
e2e_wait_for '↓ Replace:'
e2e_type 'cat'
e2e_keys Enter
e2e_wait_for '↓ With   :'
e2e_type 'cow'
e2e_keys Enter
e2e_wait_for '↓ Replace? (Y)es/(N)o/(A)ll/(ESC)ape to abort.'
e2e_keys y
e2e_wait_line '^cow cat *$' >/dev/null
e2e_keys n                           # N leaves this one
e2e_wait_line '^cat dog *$' >/dev/null
e2e_keys y
e2e_wait_line '^cow dog *$' >/dev/null
e2e_keys Escape
e2e_wait_line '^Total replacements: 2\.' >/dev/null
e2e_wait_line '^cat *$' >/dev/null
# Backwards, Esc at the first question: nothing replaced, and the total says so.
e2e_keys C-r b
e2e_wait_for '↑ Replace:cat'
e2e_keys Enter
e2e_wait_for '↑ With   :cow'
e2e_keys Enter
e2e_wait_for '↑ Replace? (Y)es/(N)o/(A)ll/(ESC)ape to abort.'
e2e_keys Escape
e2e_wait_line '^Total replacements: 0\.' >/dev/null
e2e_keys M-x z
e2e_wait_for 'rc=0'
[ "$(cat "$E2E_WORK/list.txt")" = "$(printf 'cow cat\ncow dog\ncat')" ] ||
    e2e_fail "the file holds: $(cat "$E2E_WORK/list.txt")"
e2e_pass
