# A terminal too small to show the editor edits nothing: typed letters, Enter, a deleted line and
# a save are refused, and the exit commands still work (Alt-X Z then has nothing to save).
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c 'hello\n'
e2e_vorla x.c
e2e_wait_for '╔══'
e2e_keys Home
e2e_wait_gone '╔══'
e2e_tmux resize-window -t e2e -x 40 -y 12
e2e_wait_for 'Terminal too small'
e2e_type QQQ
e2e_keys Enter C-y C-F2
e2e_type QQQ
e2e_keys M-x z
e2e_wait_for 'rc=0'
[ "$(cat "$E2E_WORK/x.c")" = hello ] || e2e_fail "the file changed: $(cat "$E2E_WORK/x.c")"
e2e_pass
