# What the editor asks of the terminal comes from the terminfo entry TERM names. The Linux
# console's entry has no alternate screen and 8 colours: under TERM=linux inside tmux the editor
# never switches to tmux's alternate screen (so it cannot leave the shell stranded there), shows
# bright colours as bold, and after Alt-X N the pane is the shell's again, with its earlier
# output still in the pane's history. The 256-colour entry of tmux gets the alternate screen.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c 'int main(void)\n{\n    return 0;\n}\n'
e2e_line 'echo before-editor'
e2e_line 'export TERM=linux'
e2e_vorla x.c
e2e_wait_for '╔══'
[ "$(e2e_alternate_on)" = 0 ] || e2e_fail "TERM=linux: the editor entered an alternate screen"
e2e_keys Home
e2e_wait_gone '╔══'
# The status line is bright yellow on blue: bold and the base colour, no bright colour codes.
colours=$(e2e_tmux capture-pane -p -e -t "$E2E_PANE")
printf '%s' "$colours" | grep -qE $'\x1b\\[([0-9;]*;)?(9[0-7]|10[0-7])(;[0-9;]*)?m' &&
    e2e_fail "bright colour codes on an 8-colour terminal"
printf '%s' "$colours" | grep -qE $'\x1b\\[([0-9;]*;)?1(;[0-9;]*)?m' || e2e_fail "no bold on the status line"
e2e_keys M-x n
e2e_wait_for 'rc=0'
[ "$(e2e_alternate_on)" = 0 ] || e2e_fail "the pane is on the alternate screen after the editor ended"
e2e_capture | grep -q '╔\|C►' && e2e_fail "the editor's screen stayed on the terminal"
e2e_tmux capture-pane -p -S - -t "$E2E_PANE" | grep -q '^before-editor' ||
    e2e_fail "the shell's earlier output is gone"

e2e_line 'clear; export TERM=tmux-256color'
e2e_vorla x.c
e2e_wait_for '╔══'
[ "$(e2e_alternate_on)" = 1 ] || e2e_fail "TERM=tmux-256color: the editor is not on the alternate screen"
e2e_keys M-x n
e2e_wait_for 'rc=0'
[ "$(e2e_alternate_on)" = 0 ] || e2e_fail "the alternate screen is still on"
e2e_pass
