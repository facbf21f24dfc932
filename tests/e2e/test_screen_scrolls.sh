# Scrolls drawn by moving the terminal's rows (a scroll region and SU/SD) leave the
# pane cell for cell as a repaint of the same screen shows it: the window scrolled down past its
# last row and up past its first, lines opened and deleted in the middle, the upper and the lower
# of two windows one above the other, and one of two side by side. Compared as in
# test_screen_updates.sh: with the colours, less the foreground colours and the blanks that end a
# line.
. "$(dirname "$0")/lib.sh" "$1"
screen() { e2e_tmux capture-pane -p -e -t "$E2E_PANE" | sed -E 's/\x1b\[(3[0-9]|9[0-7])m//g; s/ +$//'; }
# The screen now against a repaint of it (a resize there and back repaints everything).
same_as_repaint() {
    local updated repainted deadline
    updated=$(screen)
    e2e_tmux resize-window -t e2e -x 81 -y 25
    deadline=$((SECONDS + E2E_TIMEOUT))
    while [ "$(screen)" = "$updated" ]; do
        [ "$SECONDS" -ge "$deadline" ] && e2e_fail "$1: no repaint at 81 columns"
        sleep 0.05
    done
    e2e_tmux resize-window -t e2e -x 80 -y 25
    deadline=$((SECONDS + E2E_TIMEOUT))
    until [ "$(screen)" = "$updated" ]; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            repainted=$(screen)
            diff <(printf '%s\n' "$updated" | cat -v) <(printf '%s\n' "$repainted" | cat -v) >&2
            e2e_fail "$1: the scrolled screen differs from its repaint"
        fi
        sleep 0.05
    done
}
# One key at a time, each drawn before the next (so each is its own scroll), until the status
# line's row field says the number.
keys_to_row() {
    local key=$1 count=$2 row=$3 i
    for i in $(seq "$count"); do e2e_keys "$key"; sleep 0.02; done
    e2e_wait_line "R►$row( |$)" >/dev/null
}
e2e_start
lines=""
for n in $(seq 1 120); do lines="$lines$(printf 'line %03d: %.*s' "$n" $((n * 7 % 50)) 'the quick brown fox jumps over the lazy dog again and again')\n"; done
e2e_file t.txt "$lines"
# Under tmux's own entry, and under xterm's, which has REP and ECH too (the banner's frame is a
# glyph and REP there).
for term in tmux-256color xterm-256color; do
e2e_line "clear; export TERM=$term"
e2e_vorla t.txt
e2e_wait_for '╔══'
top=$(e2e_capture | head -n 1)
printf '%s\n' "$top" | grep -qE '^.{6}╔═{66}╗$' || e2e_fail "$term: the banner's top row is: $top"
e2e_keys Home
e2e_wait_gone '╔══'
keys_to_row Down 30 31
same_as_repaint "down past the last row"
keys_to_row Up 28 3
same_as_repaint "up past the first row"
keys_to_row Down 5 8
e2e_keys Enter
e2e_wait_line '^line 008' >/dev/null
e2e_keys C-y
e2e_keys C-y
e2e_wait_line '^line 010' >/dev/null
same_as_repaint "lines opened and deleted in the middle"
e2e_keys M-s h
e2e_wait_line '═|─' >/dev/null
keys_to_row Down 20 29
same_as_repaint "the upper window of two scrolled"
e2e_keys M-w Down                              # the lower window has the upper one's place
keys_to_row Down 20 49
keys_to_row Up 30 19
same_as_repaint "the lower window of two scrolled"
e2e_keys C-d w
e2e_keys M-s v
keys_to_row Down 30 39
same_as_repaint "one of two windows side by side scrolled"
e2e_keys M-x n
e2e_wait_for 'rc=0'
done
e2e_pass
