# Four windows on a screen and a second screen, through the sizes a user drags a terminal to:
# every window keeps its columns and rows and those on the right and bottom edges follow them
# (grown to 120 x 40 the left windows keep their 40 columns, the upper ones their 12 rows); where
# that would leave a window too small the windows share in proportion; the layout comes back to
# the column when the size does; a storm of resizes while typing loses no key.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c 'one\ntwo\nthree\n'
e2e_file y.c 'why\n'
e2e_vorla x.c y.c
e2e_wait_for '╔══'
e2e_keys Home
e2e_wait_gone '╔══'
# A 2 x 2 grid: stacked, the lower half split, then the upper half.
e2e_keys M-s h
e2e_keys M-s v
e2e_keys M-w Up
e2e_keys M-s v
e2e_wait_for '════════════════════════════════════════■═══════════════════════════════════════'
layout=$(e2e_capture)

# The character in column c (0-based) of line r (0-based) of the pane.
cell() {
    local LC_ALL=C.UTF-8 line
    line=$(e2e_capture | sed -n "$(($2 + 1))p")
    printf '%s' "${line:$1:1}"
}
# Whether the pane shows the grid for a console of $1 x $2: the separator between the halves in
# column $3, the one between the rows on row $4, junction where they cross, the status line last.
grid_shown() {
    [ "$(e2e_capture | wc -l)" = "$2" ] && e2e_capture | tail -n 1 | grep -qE 'R►1 *$' &&
        [ "$(cell "$3" 0)" = '║' ] && [ "$(cell "$3" "$(($2 - 2))")" = '║' ] &&
        [ "$(cell 0 "$4")" = '═' ] && [ "$(cell "$3" "$4")" = '■' ] &&
        e2e_capture | sed -n "$(($4 + 2))p" | grep -q '^one  *║one *$'
}
# cols rows: the column of the separator between the halves, the row between the two rows
for size in "120 40 40 12" "60 15 40 12" "50 8 25 3" "80 25 40 12"; do
    set -- $size
    e2e_tmux resize-window -t e2e -x "$1" -y "$2"
    deadline=$((SECONDS + E2E_TIMEOUT))
    until grid_shown "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$1 x $2: the four windows are not split at column $3 and row $4"
        sleep 0.05
    done
done
[ "$(e2e_capture)" = "$layout" ] || e2e_fail "back at 80 x 25 the layout is not the one the splits made"
e2e_keys F10
e2e_wait_line '^why *$' >/dev/null
e2e_keys F9
e2e_wait_line '^one  *║one *$' >/dev/null

# The storm: a resize between every key, down to sizes too small to lay out. There keys change
# nothing, so before each such size the letters typed so far are seen in, and none is typed
# while it lasts.
typed="" unseen=0
for i in $(seq 1 300); do
    cols=$((30 + (i * 37) % 110)) rows=$((5 + (i * 11) % 40))
    if [ "$cols" -lt 50 ] || [ "$rows" -lt 8 ]; then
        [ "$unseen" = 0 ] || e2e_wait_line "C►$((${#typed} + 1)) +R►1 *\$" >/dev/null
        unseen=0
        e2e_tmux resize-window -t e2e -x "$cols" -y "$rows"
        continue
    fi
    e2e_tmux resize-window -t e2e -x "$cols" -y "$rows"
    letter=$(printf "\\$(printf '%03o' $((97 + i % 26)))")
    e2e_type "$letter"
    typed="$typed$letter" unseen=1
done
e2e_tmux resize-window -t e2e -x 80 -y 25
e2e_wait_line "^${typed:0:40}" >/dev/null
e2e_keys M-x z
e2e_wait_for 'rc=0'
[ "$(head -n 1 "$E2E_WORK/x.c")" = "${typed}one" ] || e2e_fail "the typed text is not intact: $(head -c 400 "$E2E_WORK/x.c")"
[ "$(sed -n 2p "$E2E_WORK/x.c")" = "two" ] || e2e_fail "the rest of the file changed"
e2e_pass
