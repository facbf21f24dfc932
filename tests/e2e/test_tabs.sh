# Tabs as they are in real files, with the default settings: a copy of /usr/include/regex.h shows
# as `expand -t 4` does and an edit changes one line of it; with "Expand tabs on load" switched on
# it loads lined up the same way, and an .editorconfig's indent_style = tab keeps the tabs all the
# same. A tab-separated table edited in one cell differs in that cell only; a malformed
# .editorconfig, or one that is a FIFO, changes nothing; a Makefile edited in a recipe still runs
# with make -n and shows its recipe tabs as blanks.
. "$(dirname "$0")/lib.sh" "$1"
[ -r /usr/include/regex.h ] || e2e_fail "no /usr/include/regex.h to copy"
e2e_start
cp /usr/include/regex.h "$E2E_DIR/regex.h.orig"
cp /usr/include/regex.h "$E2E_WORK/regex.h"

trimmed() { sed 's/ *$//'; }

# Polls until the window's 24 rows are the file as `expand -t 4` shows it, from the line the first
# row holds on.
expect_expanded_view() {
    local want=$1 deadline=$((SECONDS + E2E_TIMEOUT)) rows first at
    expand -t 4 "$want" | cut -c1-80 | trimmed >"$E2E_DIR/expanded"
    while [ "$SECONDS" -lt "$deadline" ]; do
        rows=$(e2e_capture | head -n 24 | trimmed)
        first=$(printf '%s\n' "$rows" | head -n 1)
        at=$(grep -nxF -- "$first" "$E2E_DIR/expanded" | head -n 1 | cut -d: -f1)
        if [ -n "$at" ] && [ "$rows" = "$(sed -n "$at,$((at + 23))p" "$E2E_DIR/expanded")" ]; then
            return 0
        fi
        sleep 0.05
    done
    diff <(printf '%s\n' "$rows") <(sed -n "${at:-1},$((${at:-1} + 23))p" "$E2E_DIR/expanded") >&2
    e2e_fail "the window does not show $want as expand -t 4 does"
}

# Lines of the two files that differ, as diff counts them.
changed_lines() { diff "$1" "$2" | grep -c '^[<>]'; }

# --- regex.h with the default settings: tabs kept, shown to their stops -----------------------
e2e_vorla regex.h
e2e_wait_for '╔══'
e2e_keys Escape
e2e_keys M-g
e2e_type 220
e2e_keys Enter
e2e_wait_for 'RE_SYNTAX_AWK'
expect_expanded_view "$E2E_WORK/regex.h"
# The issue's own steps: a blank typed and taken back, a save: the file is as it was.
e2e_keys Space BSpace C-F2
e2e_wait_line '  Sv  C►' >/dev/null
cmp -s "$E2E_WORK/regex.h" "$E2E_DIR/regex.h.orig" || e2e_fail "a blank typed and taken back changed regex.h"
# One character typed before the tab that ends a macro line: that line alone differs.
e2e_keys Down End Left Left
e2e_type x
e2e_keys C-F2
e2e_wait_line '  Sv  C►' >/dev/null
[ "$(changed_lines "$E2E_DIR/regex.h.orig" "$E2E_WORK/regex.h")" = 2 ] ||
    e2e_fail "an edit changed more than one line: $(diff "$E2E_DIR/regex.h.orig" "$E2E_WORK/regex.h" | head -20)"
grep -q "$(printf 'RE_DOT_NOT_NULL\t\tx\t\\\\')" "$E2E_WORK/regex.h" || e2e_fail "the x is not before the last tab"
e2e_keys M-x n
e2e_wait_for 'rc=0'

# --- "Expand tabs on load" on: spaces to the stops, lined up the same --------------------------
cp "$E2E_DIR/regex.h.orig" "$E2E_WORK/regex.h"
e2e_line clear
e2e_vorla regex.h
e2e_wait_for '╔══'
e2e_keys Escape M-c
e2e_wait_for '► CONFIGURATION ◄'
for i in $(seq 7); do e2e_keys Down; done   # to "Expand tabs on load"
e2e_keys Space Enter
e2e_wait_gone 'CONFIGURATION'
e2e_keys S-F2
e2e_wait_for 'Config saved'
cnf="$E2E_DIR/home/.config/vorla/vorla.cnf"
[ "$(od -An -tu1 -j7 -N1 "$cnf" | tr -d ' ')" = 1 ] || e2e_fail "Expand tabs on load was not saved on"
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_line clear
e2e_vorla regex.h
e2e_wait_for '╔══'
e2e_keys Escape M-g
e2e_type 220
e2e_keys Enter
e2e_wait_for 'RE_SYNTAX_AWK'
expect_expanded_view "$E2E_DIR/regex.h.orig"
e2e_keys M-x n
e2e_wait_for 'rc=0'

# ... and an .editorconfig beside the file that says indent_style = tab keeps them still.
printf 'root = true\n[*.h]\nindent_style = tab\n' >"$E2E_WORK/.editorconfig"
e2e_line clear
e2e_vorla regex.h
e2e_wait_for '╔══'
e2e_keys Escape M-g
e2e_type 221
e2e_keys Enter
e2e_wait_for 'R►221'
e2e_keys End Left Left
e2e_type x
e2e_keys C-F2
e2e_wait_line '  Sv  C►' >/dev/null
[ "$(changed_lines "$E2E_DIR/regex.h.orig" "$E2E_WORK/regex.h")" = 2 ] ||
    e2e_fail "with indent_style = tab an edit changed more than one line"
e2e_keys M-x n
e2e_wait_for 'rc=0'
rm -f "$E2E_WORK/.editorconfig" "$cnf"

# --- a tab-separated table, one cell edited --------------------------------------------------
printf 'name\tqty\tprice\nfoo\t1\t2.50\nbar\t22\t3\n' >"$E2E_WORK/data.tsv"
cp "$E2E_WORK/data.tsv" "$E2E_DIR/data.orig"
e2e_line clear
e2e_vorla data.tsv
e2e_wait_for '╔══'
e2e_keys Escape
e2e_wait_line '^name    qty     price *$' >/dev/null   # tabs of 8: the columns line up
e2e_wait_line '^foo     1       2\.50 *$' >/dev/null
e2e_keys Down Right Right Right Right Right   # past foo and its tab, then past the 1
e2e_wait_line '  Sv  C►10 ' >/dev/null
e2e_type 5
e2e_keys C-F2
e2e_wait_line '  Sv  C►11 ' >/dev/null
[ "$(cat "$E2E_WORK/data.tsv")" = "$(printf 'name\tqty\tprice\nfoo\t15\t2.50\nbar\t22\t3')" ] ||
    e2e_fail "data.tsv on disk: $(od -c "$E2E_WORK/data.tsv" | head)"
e2e_keys M-x n
e2e_wait_for 'rc=0'

# --- an .editorconfig that is malformed, or a FIFO no one writes: the file opens as without one
mkdir -p "$E2E_WORK/odd"
printf 'root = true\n[*]\nindent_style = space\n[*.c\n' >"$E2E_WORK/odd/.editorconfig"
printf '\tint x;\n' >"$E2E_WORK/odd/a.c"
e2e_line clear
e2e_vorla odd/a.c
e2e_wait_for '╔══'
e2e_keys Escape Right
e2e_wait_line '  Sv  C►5 ' >/dev/null   # over the tab kept, not one of four spaces
e2e_keys M-x n
e2e_wait_for 'rc=0'
rm "$E2E_WORK/odd/.editorconfig"
mkfifo "$E2E_WORK/odd/.editorconfig"
e2e_line clear
e2e_vorla odd/a.c
e2e_wait_for '╔══'
e2e_keys Escape Right
e2e_wait_line '  Sv  C►5 ' >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'

# --- a Makefile, edited inside a recipe --------------------------------------------------------
if command -v make >/dev/null 2>&1; then
    printf 'all: x.o\n\t@echo linking\nx.o:\n\t@echo compiling\n' >"$E2E_WORK/Makefile"
    e2e_line clear
    e2e_vorla Makefile
    e2e_wait_for '╔══'
    e2e_keys Escape
    e2e_wait_line '^        @echo linking *$' >/dev/null   # blanks to the stop, not a glyph
    e2e_keys Down End
    e2e_type ' done'
    e2e_keys C-F2
    e2e_wait_line '  Sv  C►' >/dev/null
    e2e_keys M-x n
    e2e_wait_for 'rc=0'
    out=$(cd "$E2E_WORK" && make -s -n 2>&1) || e2e_fail "make -n failed: $out"
    [ "$out" = "$(printf 'echo compiling\necho linking done')" ] || e2e_fail "make -n said: $out"
fi
e2e_pass
