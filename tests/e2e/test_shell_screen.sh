# The shell screen is the terminal's normal screen: Alt-T shows it with the prompt, a command
# line runs in the user's shell, CsrUp offers it again, Esc returns to the editor screen as it
# was. An interrupt meant for a command ends the command, not the editor. The editor's prompt is
# written only on the shell screen and never left behind as the terminal's last line.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c 'one\ntwo\n'
prompt="(Vorla 2.6) $E2E_WORK> "
bare="^$(printf '%s' "${prompt% }" | sed 's/[.()]/\\&/g')\$"   # a prompt, nothing typed after it
# A prompt with nothing after it is one the editor left behind.
no_bare_prompt() {
    e2e_capture | grep -qxF -- "${prompt% }" && e2e_fail "$1: the editor's prompt was left behind"
    return 0
}

# Never on the shell screen: no prompt at all.
e2e_vorla x.c
e2e_wait_for '╔══'
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_capture | grep -qF -- "(Vorla 2.6) $E2E_WORK>" && e2e_fail "a prompt was written at start-up"

# Run from the interactive shell as a job of its own, as a user runs it: an interrupt typed for a
# command run from the shell screen reaches that job, never the shell that started the editor.
e2e_line 'clear; echo before-editor'
e2e_line "'$E2E_BIN' x.c; echo rc=\$?"
e2e_wait_for '╔══'
e2e_keys Home
e2e_wait_gone '╔══'
editor=$(e2e_capture)
e2e_keys M-t
e2e_wait_for "${prompt% }"
[ "$(e2e_alternate_on)" = 0 ] || e2e_fail "the shell screen is not the normal screen"
e2e_wait_for 'before-editor'
e2e_type 'echo hi'
e2e_wait_for "${prompt}echo hi"
e2e_keys Enter
e2e_wait_line '^hi$' >/dev/null
e2e_keys Up
e2e_wait_line "^$(printf '%s' "$prompt" | sed 's/[.()]/\\&/g')echo hi\$" >/dev/null
[ "$(e2e_capture | grep -cF -- "${prompt}echo hi")" = 2 ] || e2e_fail "CsrUp did not offer the line again"
e2e_keys Escape

e2e_wait_line 'C►1 +R►1 *$' >/dev/null
[ "$(e2e_alternate_on)" = 1 ] || e2e_fail "Esc did not return to the editor screen"
sleep 0.2
[ "$(e2e_capture)" = "$editor" ] || e2e_fail "the editor screen came back changed"

# Interrupts for the command: the shell's own, and Ctl-C typed while sleep runs.
shell=$(e2e_tmux display-message -p -t "$E2E_PANE" '#{pane_pid}')
pid=$(awk '{print $1}' "/proc/$shell/task/$shell/children")
[ -n "$pid" ] || e2e_fail "the editor's process was not found"
e2e_keys M-t
e2e_wait_for "${prompt% }"
e2e_keys Down                      # past the line offered again, to an empty one
e2e_wait_line "$bare" >/dev/null
e2e_type "sh -c 'kill -INT \$\$'"
e2e_keys Enter
e2e_wait_line "$bare" >/dev/null
e2e_type 'sleep 5'
e2e_keys Enter
sleep 0.5
e2e_keys C-c
start=$SECONDS
e2e_wait_line "$bare" >/dev/null
[ $((SECONDS - start)) -lt 4 ] || e2e_fail "Ctl-C did not end the command"
kill -0 "$pid" 2>/dev/null || e2e_fail "an interrupt meant for a command ended the editor"
e2e_keys Escape
e2e_wait_line 'C►1 +R►1 *$' >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'
no_bare_prompt "after the editor ended"

# Ended by a signal while the shell screen waits for a command line: the prompt goes too.
e2e_line "clear; '$E2E_BIN' x.c; echo rc=\$?"
e2e_wait_for '╔══'
e2e_keys M-t
e2e_wait_line "$bare" >/dev/null
pid=$(awk '{print $1}' "/proc/$shell/task/$shell/children")
kill -TERM "$pid"
e2e_wait_for 'rc=143'
e2e_capture | grep -qF -- "${prompt% }" && e2e_fail "SIGTERM on the shell screen left its prompt behind"
e2e_expect_cooked
e2e_pass
