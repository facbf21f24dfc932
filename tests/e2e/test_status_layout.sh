# The status line read cell by cell at 80 and 120 columns (and the narrow widths): a long name
# shows its last screenCols - 50 characters with no marker, and the position fields keep their
# columns for numbers of up to five digits in both fields; a sixth digit grows its field left.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
work=$(realpath "$E2E_WORK")
# A 40-character name: a directory long enough that the whole path has 40 characters.
pad=$((40 - ${#work} - 1 - 4))
if [ "$pad" -ge 1 ]; then
    dir=$(printf 'd%.0s' $(seq 1 "$pad"))
    mkdir "$E2E_WORK/$dir"
    long="$dir/n.c"
else
    long="n.c"   # a scratch directory of more than 34 characters: the name is longer still
fi
printf 'text\n' >"$E2E_WORK/$long"
name="$work/$long"
# Lines 1 and 2 end at columns 30006 and 123456; 123456 lines in all.
{
    head -c 30005 /dev/zero | tr '\0' x; echo
    head -c 123455 /dev/zero | tr '\0' x; echo
    yes l | head -n 123454
} >"$E2E_WORK/big.txt"

# The status row, $1 cells: the blanks at its end are not in the capture.
status_row() {
    local LC_ALL=C.UTF-8 row
    row=$(e2e_capture | tail -n 1)
    while [ "${#row}" -lt "$1" ]; do row="$row "; done
    printf '%s' "$row"
}
# Polls until the status row ($1 columns wide) passes the check named by the rest.
wait_status() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) what=$1
    shift
    while [ "$SECONDS" -lt "$deadline" ]; do
        "$@" && return 0
        sleep 0.05
    done
    e2e_fail "$what: the status row is '$(status_row 0)'"
}
resize() { e2e_tmux resize-window -t e2e -x "$1" -y 25; }

# The name in columns 0 .. n-1 is the last n characters of the name (no marker), then a blank.
name_shows() {
    local LC_ALL=C.UTF-8 row n=$2
    row=$(status_row "$1")
    [ "${#row}" = "$1" ] && [ "${row:0:$n}" = "${name: -$n}" ] && [ "${row:$n:1}" = " " ]
}

e2e_vorla "$long" big.txt
e2e_wait_for '╔══'
e2e_keys Home
e2e_wait_gone '╔══'
[ "${#name}" -le 40 ] || e2e_fail "no 40-character name under $work"
for size in "80 30" "120 40" "55 5" "50 10"; do
    set -- $size
    shown=$(( $2 < ${#name} ? $2 : ${#name} ))
    resize "$1"
    wait_status "$1 columns: the last $shown characters of the name" name_shows "$1" "$shown"
done

# Every field at its column: "Sv", "C►" and the column, "R►" and the line, the key state and the
# mode word before them, all shifted together by a longer number.
fields_at() {
    local LC_ALL=C.UTF-8 row cols=$1 column=$2 lineNo=$3 sv=$4 c=$5 r=$6 want
    row=$(status_row "$cols")
    [ "${#row}" = "$cols" ] || return 1
    [ "${row:$((sv - 14)):4}" = Text ] && [ "${row:$((sv - 8)):6}" = '[...i]' ] &&
        [ "${row:$sv:2}" = Sv ] && [ "${row:$c:2}" = 'C►' ] && [ "${row:$r:2}" = 'R►' ] || return 1
    want=$(printf '%-*s' $((r - c - 2)) "$column")
    [ "${row:$((c + 2)):$((r - c - 2))}" = "$want" ] || return 1
    want=$(printf '%-*s' $((cols - r - 2)) "$lineNo")
    [ "${row:$((r + 2))}" = "$want" ]
}
goto() {
    e2e_keys M-g
    e2e_wait_line '^Line #' >/dev/null
    e2e_type "$1"
    e2e_keys Enter
}
e2e_keys F10
e2e_wait_line '^xxxxxxxx' >/dev/null
# column, line: the columns of "Sv", "C►" and "R►" at 80 columns (at 120 each is 40 further on)
table="1 1 62 66 73
30006 1 62 66 73
123456 1 60 64 73
1 30006 62 66 73
30006 30006 62 66 73
123456 30006 60 64 73
1 123456 61 65 72
30006 123456 61 65 72
123456 123456 59 63 72"
for cols in 80 120; do
    resize "$cols"
    extra=$((cols - 80))
    while read -r column lineNo sv c r; do
        case $column in
        1) e2e_keys Home ;;
        30006) goto 1; e2e_keys End ;;
        123456) goto 2; e2e_keys End ;;
        esac
        goto "$lineNo"
        e2e_keys IC IC   # insert mode off and on: the next key paints the whole status line
        wait_status "$cols columns, C $column R $lineNo" \
            fields_at "$cols" "$column" "$lineNo" $((sv + extra)) $((c + extra)) $((r + extra))
    done <<<"$table"
done
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_pass
