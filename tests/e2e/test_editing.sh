# Typing with auto-indent into a new file, moving with the cursor keys and deleting: the screen
# and the status line follow each key.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_vorla new.c
e2e_wait_for '╔══'
e2e_type 'int f(void)'
e2e_wait_gone '╔══'
e2e_keys Enter
e2e_type '{'
e2e_keys Enter
e2e_type '    if (x) {'
e2e_keys Enter
e2e_type 'y(1)'               # auto-indent puts it under the "if"
e2e_wait_line '^    y\(1\) *$' >/dev/null
e2e_wait_line 'Ch  C►9 +R►4 *$' >/dev/null
e2e_keys Up Home
e2e_wait_line 'C►1 +R►3 *$' >/dev/null
e2e_keys End
e2e_wait_line 'C►13 +R►3 *$' >/dev/null
e2e_keys C-Left                   # from past the end to the start of "x"
e2e_wait_line 'C►9 +R►3 *$' >/dev/null
e2e_keys C-Left
e2e_wait_line 'C►5 +R►3 *$' >/dev/null
e2e_keys C-Right
e2e_wait_line 'C►9 +R►3 *$' >/dev/null
e2e_keys Down Down                # the last line: Down stays there
e2e_wait_line 'C►9 +R►4 *$' >/dev/null
e2e_keys Home DC                  # Del on the first of the indent
e2e_wait_line '^   y\(1\) *$' >/dev/null
e2e_keys End BSpace
e2e_wait_line '^   y\(1 *$' >/dev/null
e2e_keys PPage
e2e_wait_line 'C►7 +R►1 *$' >/dev/null
e2e_keys NPage                    # a file shorter than the window: PgDn does nothing
e2e_wait_line 'C►7 +R►1 *$' >/dev/null
e2e_keys C-y
e2e_wait_line '^\{ *$' >/dev/null
e2e_capture | grep -q 'int f(void)' && e2e_fail "Ctl-Y left the line"
e2e_keys M-x n
e2e_wait_for 'rc=0'
[ -e "$E2E_WORK/new.c" ] && e2e_fail "the new file was written without a save"
e2e_pass
