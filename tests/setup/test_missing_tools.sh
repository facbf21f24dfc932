# Configuring on a machine without ncurses' terminfo library, or the tests without GoogleTest,
# tmux or mandoc, stops with a message that says what to install.
#   test_missing_tools.sh CMAKE CXX SOURCE_DIR
set -u
cmake=$1 cxx=$2 src=$3
dir=$(mktemp -d "${TMPDIR:-/tmp}/vorla-setup.XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$cmake" -S "$src" -B "$dir/no-gtest" -DVORLA_TESTS=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1)
[ $? -ne 0 ] || fail "configured without GoogleTest"
echo "$out" | tr '\n' ' ' | grep -q 'GoogleTest was not found.*apt-get install libgtest-dev' ||
    fail "no clear message without GoogleTest: $out"

# Every directory holding a term.h left out of the search: the terminfo library goes missing.
ignore=""
for d in /usr/include /usr/include/ncurses /usr/include/ncursesw /usr/local/include; do
    [ -f "$d/term.h" ] && ignore="$ignore${ignore:+;}$d"
done
[ -n "$ignore" ] || fail "term.h is not installed here"
out=$("$cmake" -S "$src" -B "$dir/no-tinfo" -DCMAKE_CXX_COMPILER="$cxx" \
          -DCMAKE_MAKE_PROGRAM="$(command -v make)" "-DCMAKE_IGNORE_PATH=$ignore" 2>&1)
[ $? -ne 0 ] || fail "configured without the terminfo library"
echo "$out" | tr '\n' ' ' | tr -s ' ' | grep -q 'terminfo library.*was not found.*apt-get install libncurses-dev' ||
    fail "no clear message without the terminfo library: $out"

# Every directory holding a tmux left out of the search: only tmux goes missing.
ignore=""
IFS=: read -r -a entries <<<"$PATH"
for d in "${entries[@]}" /usr/bin /bin /usr/local/bin; do
    [ -x "$d/tmux" ] && ignore="$ignore${ignore:+;}$d"
done
[ -n "$ignore" ] || fail "tmux is not installed here"
out=$("$cmake" -S "$src" -B "$dir/no-tmux" -DVORLA_TESTS=ON -DCMAKE_CXX_COMPILER="$cxx" \
          -DCMAKE_MAKE_PROGRAM="$(command -v make)" \
          "-DCMAKE_IGNORE_PATH=$ignore" 2>&1)
[ $? -ne 0 ] || fail "configured without tmux"
echo "$out" | tr '\n' ' ' | grep -q 'tmux was not found.*apt-get install tmux' ||
    fail "no clear message without tmux: $out"

# The same for mandoc, tmux found where it is.
ignore=""
for d in "${entries[@]}" /usr/bin /bin /usr/local/bin; do
    [ -x "$d/mandoc" ] && ignore="$ignore${ignore:+;}$d"
done
[ -n "$ignore" ] || fail "mandoc is not installed here"
out=$("$cmake" -S "$src" -B "$dir/no-mandoc" -DVORLA_TESTS=ON -DCMAKE_CXX_COMPILER="$cxx" \
          -DCMAKE_MAKE_PROGRAM="$(command -v make)" -DTMUX_PROGRAM="$(command -v tmux)" \
          "-DCMAKE_IGNORE_PATH=$ignore" 2>&1)
[ $? -ne 0 ] || fail "configured without mandoc"
echo "$out" | tr '\n' ' ' | tr -s ' ' | grep -q 'mandoc was not found.*apt-get install mandoc' ||
    fail "no clear message without mandoc: $out"
echo "PASS: test_missing_tools.sh"
