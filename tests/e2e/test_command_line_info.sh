# --help and --version answer on standard output and end with code 0, also without a terminal,
# and write nothing that drives a terminal.
. "$(dirname "$0")/lib.sh" "$1"
out="$E2E_DIR/out"
err="$E2E_DIR/err"
HOME="$E2E_DIR/home" XDG_CONFIG_HOME= "$E2E_BIN" --help </dev/null >"$out" 2>"$err"
rc=$?
[ "$rc" = 0 ] || e2e_fail "--help ended with $rc"
[ -s "$err" ] && e2e_fail "--help wrote to standard error: $(cat "$err")"
for text in 'Usage: vorla' '-R ' '-B ' '-P ' 'Alt-X then Z' 'Alt-X then Q' 'Alt-X then N' 'Ctl-Z ' \
    "Settings file: $E2E_DIR/home/.config/vorla/vorla.cnf" 'NAME.save beside it' \
    '${XDG_STATE_HOME:-$HOME/.local/state}/vorla' \
    "Text settings: $E2E_DIR/home/.config/vorla/vorla.conf"; do
    grep -qF -- "$text" "$out" || e2e_fail "--help does not say '$text'"
done
grep -q $'\e' "$out" && e2e_fail "--help wrote an escape sequence"
[ "$(awk 'length > 79' "$out")" = "" ] || e2e_fail "--help has lines wider than 79 columns"
version=$("$E2E_BIN" --version </dev/null 2>&1)
rc=$?
[ "$rc" = 0 ] || e2e_fail "--version ended with $rc"
[ "$version" = "vorla 2.6" ] || e2e_fail "--version said '$version'"
# In a terminal too the screen is left alone: no alternate screen, cooked mode.
e2e_start
e2e_line "'$E2E_BIN' --version; echo \"rc=\$?\""
e2e_wait_for 'rc=0'
e2e_wait_for 'vorla 2.6'
[ "$(e2e_alternate_on)" = 0 ] || e2e_fail "the alternate screen was switched on"
e2e_expect_cooked
e2e_pass
