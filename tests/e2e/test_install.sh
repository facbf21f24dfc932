# An installation under another prefix (cmake --install BUILD --prefix OTHER) holds the program,
# its help file and its manual page; the program run from there finds the help file of its own
# installation; make uninstall takes away all it put in place and nothing else.
. "$(dirname "$0")/lib.sh" "$1"
src=$(realpath "$(dirname "$0")/../..")
build=$(dirname "$E2E_BIN")
inst="$E2E_DIR/other prefix"
mkdir -p "$inst/share"
echo keep >"$inst/share/unrelated"
cmake --install "$build" --prefix "$inst" >/dev/null || e2e_fail "cmake --install failed"
for f in bin/vorla share/vorla/vorla.hlp share/man/man1/vorla.1; do
    [ -f "$inst/$f" ] || e2e_fail "the installation has no $f"
done
# A mark in the installed help file: only that file shows it.
sed -i '1s/^/RELOCATED INSTALLATION /' "$inst/share/vorla/vorla.hlp"

e2e_start
e2e_file x.c 'x\n'
E2E_BIN="$inst/bin/vorla"
e2e_vorla x.c
e2e_wait_for '╔══'
e2e_keys F1
e2e_wait_for 'RELOCATED INSTALLATION'
e2e_keys Escape
e2e_keys M-x n
e2e_wait_for 'rc=0'

make -s -C "$src" uninstall BUILD="$build" >/dev/null || e2e_fail "make uninstall failed"
for f in bin/vorla share/vorla share/man/man1/vorla.1; do
    [ ! -e "$inst/$f" ] || e2e_fail "make uninstall left $f"
done
[ "$(cat "$inst/share/unrelated")" = keep ] || e2e_fail "make uninstall removed a file it did not install"
e2e_pass
