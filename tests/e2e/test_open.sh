# Files named on the command line open in screens of their own, shown with a live status line;
# wildcards make one screen per match; no file argument opens the directory picker.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file a.c 'int a;\n\tint tabbed;\n'
e2e_file b.c 'int b;\n'
e2e_file c.c 'int c;\n'
e2e_vorla a.c b.c
e2e_wait_for '╔══'
e2e_keys Home                     # any key removes the banner
e2e_wait_gone '╔══'
e2e_wait_line '^int a; *$' >/dev/null
e2e_wait_line '^    int tabbed; *$' >/dev/null   # the tab of a .c file is 4 spaces
name="$E2E_WORK/a.c"
[ ${#name} -gt 30 ] && name=${name: -30}
status=$(e2e_wait_line 'Sv  C►1 +R►1 *$')
[ "${status:0:30}" = "$(printf '%-30s' "$name")" ] || e2e_fail "status line name: '${status:0:30}'"
[ "${status:41:11}" = "       Text" ] || e2e_fail "status line mode: '${status:41:11}'"
[ "${status:54:6}" = "[...i]" ] || e2e_fail "status line keys: '${status:54:6}'"
e2e_keys F10
e2e_wait_line '^int b; *$' >/dev/null
e2e_wait_for "$E2E_WORK/b.c"
e2e_keys F10                      # two screens: round to the first
e2e_wait_line '^int a; *$' >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'

e2e_line clear
e2e_vorla "'*.c'"
e2e_wait_for '╔══'
e2e_keys F10
e2e_wait_line '^int b; *$' >/dev/null
e2e_keys F10
e2e_wait_line '^int c; *$' >/dev/null
e2e_keys F10
e2e_wait_line '^int a; *$' >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'

e2e_line clear
mkdir -p "$E2E_WORK/sub" "$E2E_WORK/Zeta"
e2e_vorla
e2e_wait_for '../'
pick=$(e2e_capture)
order=$(printf '%s\n' "$pick" | grep -oE '║ [^ ]+' | sed 's/║ //' | head -6 | tr '\n' ' ')
[ "$order" = "../ Zeta/ sub/ a.c b.c c.c " ] || e2e_fail "picker order: '$order'"
e2e_keys Escape
e2e_wait_for 'rc=1'
e2e_wait_for 'No valid files specified, aborted'
e2e_pass
