#!/bin/sh
# The performance figures of Vorla and `vim -u NONE` side by side, in one run, run by hand after
# `make bench` (the Release build):
#
#   PTYBENCH=/path/to/ptybench.py bench/side_by_side.sh
#
# Terminal bytes (first screen, repaint on a resize, typing, cursor down) from tty_bytes.py;
# GotoLine to the middle line of 1,662,540 lines, headless (bench_edit) and in a pty (ptybench, the
# keys sent to the line's text on the screen); peak memory (VmHWM) at the first screen of a 100 MiB
# and a 1 GiB file of 61-byte lines. The big files are made in a temporary directory under /tmp
# and removed at the end (about 1.3 GB of disk while it runs).
set -eu
cd "$(dirname "$0")/.."
PTYBENCH=${PTYBENCH:-../shared/tools/ptybench.py}
[ -f "$PTYBENCH" ] || { echo "ptybench.py not found: set PTYBENCH" >&2; exit 1; }
[ -x build/vorla ] && [ -x build/bench_edit ] && [ -x build/bench_load ] || { echo "run make bench first" >&2; exit 1; }
work=$(mktemp -d /tmp/vorla-side-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"

echo "== terminal bytes"
python3 bench/tty_bytes.py --runs 3 -- build/vorla
python3 bench/tty_bytes.py --runs 3 --vim

echo "== GotoLine to line 831,270 of 1,662,540"
build/bench_edit 1662540 | sed -n '/^GotoLine/,/^$/p'
python3 - "$work/goto.txt" <<'EOF'
import sys
with open(sys.argv[1], "w") as f:
    for n in range(1, 1662541):
        f.write(f"{n:09d} the quick brown fox jumps over the lazy dog {n % 1000000:06d}".ljust(60, ".") + "\n")
EOF
echo "vorla (pty):"
python3 "$PTYBENCH" -n 3 --marker 'Start typing' --step '\x1bg831270\r=>000831270' --quit '\x1bxn' \
    -- env HOME="$work/home" build/vorla "$work/goto.txt"
echo "vim -u NONE (pty):"
python3 "$PTYBENCH" -n 3 --marker 'lines, ' --step '831270G=>000831270' --quit '\x1b:qa!\r' \
    -- vim -u NONE "$work/goto.txt"
rm -f "$work/goto.txt"

echo "== peak memory at the first screen"
for mib in 100 1024; do
    build/bench_load --mib "$mib" | sed -n '1p;/peak RSS/p;/lines:/p;/arena:/p'
    f=/tmp/vorla-bench-${mib}m.c
    mv "$f" "$work/big.c"
    echo "vorla, $mib MiB:"
    python3 "$PTYBENCH" -n 3 --timeout 120 --marker 'Start typing' --quit '\x1bxn' \
        -- env HOME="$work/home" build/vorla "$work/big.c" | tail -1
    echo "vim -u NONE, $mib MiB:"
    python3 "$PTYBENCH" -n 1 --timeout 120 --marker 'lines, ' --quit '\x1b:qa!\r' \
        -- vim -u NONE "$work/big.c" | tail -1
    rm -f "$work/big.c"
done
echo "(peak in MiB over the file's MiB gives the factor)"
