# The terminal shows, cell for cell, what a repaint of the same screen shows after edits drawn as
# small updates: typing inside a line (cells inserted), deleting inside it (cells deleted), cutting
# a line short (erased to its end), a line joined, the status fields. The pane is compared with its
# colours, less the foreground colours (a blank shows only its background) and the blanks that end
# a line (tmux leaves out those it erased, not those written).
. "$(dirname "$0")/lib.sh" "$1"
screen() { e2e_tmux capture-pane -p -e -t "$E2E_PANE" | sed -E 's/\x1b\[(3[0-9]|9[0-7])m//g; s/ +$//'; }
e2e_start
e2e_file t.c 'static int count_words(const char *line, size_t length, int *longest)\n{\n    int words = 0, inside = 0, run = 0;\n    return words;\n}\n'
e2e_vorla t.c
e2e_wait_for '╔══'
e2e_keys Home
e2e_wait_gone '╔══'
e2e_keys Right Right Right Right Right Right Right
e2e_type 'ABC'                                    # inside line 1: its tail moves right
e2e_wait_line '^static ABCint count_words' >/dev/null
e2e_keys Down Down DC DC                          # inside line 3: its tail moves left
e2e_wait_line '^    int wos = 0, inside' >/dev/null
e2e_keys Up End BSpace                            # line 2 emptied
e2e_wait_line 'C►1 +R►2 *$' >/dev/null
e2e_keys Down Down End Left Left Left Left Left Left M-k   # line 4 cut after "    return "
e2e_wait_line '^    return *$' >/dev/null
e2e_keys Down End DC                              # "}" joined with the end line
e2e_wait_line 'C►2 +R►5 *$' >/dev/null
updated=$(screen)
# A resize there and back makes the editor repaint everything; it must come to the same screen.
e2e_tmux resize-window -t e2e -x 81 -y 25
e2e_wait_line 'Ch  C►2 +R►5 *$' >/dev/null
e2e_tmux resize-window -t e2e -x 80 -y 25
deadline=$((SECONDS + E2E_TIMEOUT))
until [ "$(screen)" = "$updated" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
        repainted=$(screen)
        diff <(printf '%s\n' "$updated" | cat -v) <(printf '%s\n' "$repainted" | cat -v) >&2
        e2e_fail "the updated screen differs from its repaint"
    fi
    sleep 0.05
done
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_pass
