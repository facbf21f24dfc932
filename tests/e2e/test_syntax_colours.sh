# Syntax colours as the terminal shows them (tmux capture-pane -e): a C file's #include, keyword,
# string and three-row comment each in a colour of its own; "/*" typed on line 1 makes every row
# below a comment and taking it out gives the colours back. The same keys with the colours off
# (vorla.conf) give the same characters, cursor, "C" and "R" fields and messages.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c '#include <stdio.h>\nint main(void) {\n    return printf("hi\\n");\n}\n/* A comment\n   over three\n   rows */\n'
conf="$E2E_DIR/home/.config/vorla"
mkdir -p "$conf"

# The pane as rows of "colour of each cell" ('.' for a blank), from capture-pane -e: a colour is
# the SGR foreground (with bold, which some terminals give the bright ones) and background.
colours() {
    e2e_tmux capture-pane -p -e -t "$E2E_PANE" | python3 -c '
import re, sys
fg, bg, bold = "39", "49", False   # (the colours run on from one row to the next)
for line in sys.stdin.read().split("\n")[:24]:
    out = []
    for part in re.split(r"(\x1b\[[0-9;]*m)", line):
        if part.startswith("\x1b["):
            codes = part[2:-1].split(";") if part[2:-1] else ["0"]
            i = 0
            while i < len(codes):
                c = int(codes[i] or 0)
                if c == 0: fg, bg, bold = "39", "49", False
                elif c == 1: bold = True
                elif c == 22: bold = False
                elif 30 <= c <= 39 or 90 <= c <= 97: fg = str(c)
                elif 40 <= c <= 49 or 100 <= c <= 107: bg = str(c)
                elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == "5":
                    if c == 38: fg = "5;" + codes[i + 2]
                    else: bg = "5;" + codes[i + 2]
                    i += 2
                i += 1
        else:
            for ch in part: out.append("." if ch == " " else fg + ("b" if bold else "") + "/" + bg)
    print(" ".join(out))
'
}
# The colour of the cell at column $1 of row $2 of a colours() listing on stdin.
cell() { awk -v c="$1" -v r="$2" 'NR == r + 1 { print $(c + 1) }'; }
cursor() { e2e_tmux display-message -p -t "$E2E_PANE" '#{cursor_x},#{cursor_y}'; }

# One run of the keys; each step's characters and cursor into $E2E_DIR/$1.N, and with colours
# the colours into $E2E_DIR/$1.N.colours.
run() {
    local name=$1 step=0
    shot() {
        step=$((step + 1))
        { e2e_capture; cursor; } >"$E2E_DIR/$name.$step"
        colours >"$E2E_DIR/$name.$step.colours"
    }
    e2e_line clear
    e2e_vorla x.c
    e2e_wait_for '╔══'
    e2e_keys Right Left                       # the banner goes with the first key
    e2e_wait_gone '╔══'
    e2e_wait_line '  Sv  C►1 ' >/dev/null
    shot
    e2e_type '/*'
    e2e_wait_line '^/\*#include' >/dev/null
    e2e_wait_line '  Ch  C►3 ' >/dev/null
    sleep 0.3
    shot
    e2e_keys BSpace BSpace
    e2e_wait_line '^#include' >/dev/null
    e2e_wait_line '  Ch  C►1 ' >/dev/null
    sleep 0.3
    shot
    e2e_keys F3
    e2e_type 'qqq'
    e2e_keys Enter
    sleep 0.5
    shot
    e2e_keys M-x n
    e2e_wait_for 'rc=0'
}

echo 'syntax_colours = off' >"$conf/vorla.conf"
run plain
echo '# the default, said aloud' >"$conf/vorla.conf"
echo 'syntax_colours = on' >>"$conf/vorla.conf"
run coloured
for step in 1 2 3 4; do
    cmp -s "$E2E_DIR/plain.$step" "$E2E_DIR/coloured.$step" ||
        e2e_fail "step $step differs with colours: $(diff "$E2E_DIR/plain.$step" "$E2E_DIR/coloured.$step")"
done

first="$E2E_DIR/coloured.1.colours"
include=$(cell 0 0 <"$first") header=$(cell 10 0 <"$first") keyword=$(cell 4 2 <"$first")
string=$(cell 18 2 <"$first") plain=$(cell 11 2 <"$first") comment=$(cell 0 4 <"$first")
for rowcol in "3 5" "3 6" "8 6"; do   # the comment's three rows
    [ "$(cell $rowcol <"$first")" = "$comment" ] || e2e_fail "the comment's rows differ: $(cat "$first")"
done
all="$include $keyword $string $comment $plain"
[ "$(echo "$all" | tr ' ' '\n' | sort -u | wc -l)" = 5 ] ||
    e2e_fail "#include ($include), keyword ($keyword), string ($string), comment ($comment) and text ($plain) are not five colours"
[ "$header" = "$string" ] || e2e_fail "<stdio.h> ($header) is not in the string colour ($string)"
[ "$(tr ' ' '\n' <"$E2E_DIR/plain.1.colours" | grep -v '^\.\?$' | sort -u | wc -l)" = 1 ] ||
    e2e_fail "colours with colours off: $(cat "$E2E_DIR/plain.1.colours")"

# "/*" on line 1: every cell of text on the seven rows is comment; taken out, all is as before.
for r in 0 1 2 3 4 5 6; do
    other=$(awk -v r="$r" 'NR == r + 1' "$E2E_DIR/coloured.2.colours" | tr ' ' '\n' | grep -v '^\.$' | grep -vxF "$comment")
    [ -z "$other" ] || e2e_fail "row $r is not all comment after /*: $(awk -v r="$r" 'NR == r + 1' "$E2E_DIR/coloured.2.colours")"
done
cmp -s "$E2E_DIR/coloured.1.colours" "$E2E_DIR/coloured.3.colours" ||
    e2e_fail "the colours did not come back: $(diff "$E2E_DIR/coloured.1.colours" "$E2E_DIR/coloured.3.colours")"
e2e_pass
