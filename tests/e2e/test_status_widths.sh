# The status line in a real terminal at 80, 60 and 50 columns: the end of the file name (no
# marker), the words, the key state and the position fields, apart and whole, also for a
# six-digit line.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
seq 1 200000 >"$E2E_WORK/big.txt"
e2e_vorla big.txt
e2e_wait_for '╔══'
e2e_keys Home
e2e_wait_gone '╔══'
fields='Text  \[\.\.\.i\]  Sv  C►1 +R►'
for size in "80 25" "60 20" "50 12"; do
    set -- $size
    e2e_tmux resize-window -t e2e -x "$1" -y "$2"
    line=$(e2e_wait_line "^[^ ]*big\.txt +$fields""1 *\$") || exit 1
    [ ${#line} -le "$1" ] || e2e_fail "$1 columns: a status line of ${#line}: '$line'"
    case "$line" in ...*) e2e_fail "$1 columns: the name is cut with a marker: '$line'" ;; esac
done
e2e_keys M-g
e2e_wait_line '^Line #' >/dev/null
e2e_type 169430
e2e_keys Enter
e2e_wait_line '^169430 *$' >/dev/null
e2e_wait_line '^[^ .][^ ]*g\.txt +Text +\[\.\.\.i\] +Sv +C►1 +R►169430$' >/dev/null
e2e_tmux resize-window -t e2e -x 80 -y 25
e2e_wait_line "^[^ ]*big\.txt +Text  \[\.\.\.i\]  Sv  C►1 +R►169430 *\$" >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_pass
