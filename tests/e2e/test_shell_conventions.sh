# The shell's ways of starting an editor: +LINE[:COL] before a file, FILE:LINE[:COL] as
# compilers print it, and "-" for standard input with the keys from the terminal.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
seq 1 40 | sed 's/^/line /' >"$E2E_WORK/f.c"
e2e_file 'g.c:2' 'a file whose name ends in a place\n'

e2e_vorla +3 f.c
e2e_wait_for '╔══'
e2e_wait_line 'C►1 +R►3 *$' >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'

e2e_line clear
e2e_vorla f.c:30:5                 # no file of that name: the place is cut off
e2e_wait_line 'C►5 +R►30 *$' >/dev/null
e2e_wait_for "/f.c "
e2e_keys M-x n
e2e_wait_for 'rc=0'

e2e_line clear
e2e_vorla +2:4 f.c +99 g.c:2       # a name that exists stays a name; past the end is the last line
e2e_wait_line 'C►4 +R►2 *$' >/dev/null
e2e_keys F10
e2e_wait_line '^a file whose name ends in a place' >/dev/null
e2e_wait_for "/g.c:2 "
e2e_keys M-x n
e2e_wait_for 'rc=0'

e2e_line clear
e2e_line "printf 'alpha\\nbeta\\n' | sh -c '\"\$0\" -; echo rc=\$?' '$E2E_BIN'"
e2e_wait_for '╔══'
e2e_keys Home                      # the keys come from the terminal: this one clears the banner
e2e_wait_gone '╔══'
e2e_wait_line '^alpha *$' >/dev/null
e2e_wait_line '^beta *$' >/dev/null
e2e_wait_line 'Ch  C►1 +R►1 *$' >/dev/null
e2e_keys C-F2                      # no name yet: the save asks for one
e2e_wait_for 'File:'
e2e_type "$E2E_WORK/kept.txt"
e2e_keys Enter
e2e_wait_line "/kept.txt .*Sv " >/dev/null
[ "$(cat "$E2E_WORK/kept.txt")" = "$(printf 'alpha\nbeta')" ] || e2e_fail "saved: $(od -c "$E2E_WORK/kept.txt")"
e2e_keys M-x z
e2e_wait_for 'rc=0'

e2e_line clear
e2e_line "printf 'x\\n' | sh -c '\"\$0\" f.c; echo rc=\$?' '$E2E_BIN'"   # no "-": still refused
e2e_wait_for 'rc=8'
e2e_pass
