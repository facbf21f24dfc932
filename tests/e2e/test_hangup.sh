# SIGHUP (the terminal went away) writes every changed file's text to NAME.save beside it, leaves
# the files themselves alone, restores the terminal and names the copies on the normal screen; a
# file opened again says that such a copy is there.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file a.c 'alpha\nbeta\n'
e2e_file dos.txt 'one\r\ntwo\r\n'
e2e_vorla a.c dos.txt
e2e_wait_for '╔══'
e2e_type 'new '
e2e_wait_line '^new alpha *$' >/dev/null
e2e_keys F10
e2e_wait_line '^one *$' >/dev/null
e2e_keys Down End
e2e_type ' 2'
e2e_wait_line '^two 2 *$' >/dev/null
pid=$(e2e_vorla_pid) || exit 1
kill -HUP "$pid"
e2e_wait_for 'rc=129'
[ "$(e2e_alternate_on)" = 0 ] || e2e_fail "the alternate screen is still on"
cmp -s "$E2E_WORK/a.c.save" <(printf 'new alpha\nbeta\n') ||
    e2e_fail "a.c.save: $(od -An -c "$E2E_WORK/a.c.save")"
cmp -s "$E2E_WORK/dos.txt.save" <(printf 'one\r\ntwo 2\r\n') ||
    e2e_fail "dos.txt.save: $(od -An -c "$E2E_WORK/dos.txt.save")"
cmp -s "$E2E_WORK/a.c" <(printf 'alpha\nbeta\n') || e2e_fail "a.c was changed"
cmp -s "$E2E_WORK/dos.txt" <(printf 'one\r\ntwo\r\n') || e2e_fail "dos.txt was changed"
e2e_wait_for '(Vorla 2.6) Ended by SIGHUP. Changed files:'
e2e_wait_for "saved as $E2E_WORK/a.c.save"
e2e_wait_for "saved as $E2E_WORK/dos.txt.save"
e2e_expect_cooked

e2e_line clear
e2e_vorla a.c
e2e_wait_for "Unsaved text was kept in"
e2e_wait_for "a.c.save"
e2e_keys M-x n
e2e_wait_for 'rc=0'

# A file whose directory is not there, the state directory unwritable (its parent a file): the
# copy goes to a directory of the user's own under $TMPDIR, which the message names.
e2e_file plain 'not a directory\n'
e2e_line "clear; export XDG_STATE_HOME=$E2E_WORK/plain/state"
e2e_vorla nodir/x.c
e2e_wait_for '╔══'
e2e_type 'kept'
e2e_wait_line '^kept *$' >/dev/null
pid=$(e2e_vorla_pid) || exit 1
kill -TERM "$pid"
e2e_wait_for 'rc=143'
private="$E2E_DIR/tmp/vorla-$(id -u)"
copy="$private/$(printf '%s' "$E2E_WORK/nodir/x.c" | tr / %).save"
[ "$(cat "$copy" 2>/dev/null)" = kept ] || e2e_fail "no copy in $private: $(ls -la "$private" 2>&1)"
[ "$(stat -c %a "$private")" = 700 ] || e2e_fail "$private has mode $(stat -c %a "$private")"
e2e_tmux resize-window -t e2e -x 200 >/dev/null 2>&1   # the whole name fits one row
e2e_wait_for "saved as $copy"
e2e_pass
