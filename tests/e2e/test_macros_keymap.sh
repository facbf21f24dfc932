# Macros and key maps from the keyboard: F6 records, F5 plays what was recorded; a key bound
# with Ctl-K D works at once, is kept by Ctl-K S, and after a restart the key map named in the
# settings brings it back.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file x.c 'one\ntwo\nthree\n'
e2e_vorla x.c
e2e_wait_for '╔══'
e2e_keys F6
e2e_wait_for 'Start recording macro #1.'
e2e_type 'hi'
e2e_wait_line '^hione *$' >/dev/null
e2e_wait_line 'TexM1 \[' >/dev/null          # the recording indicator
e2e_keys F6
e2e_wait_for 'Stop recording macro #1.'
e2e_keys F5
e2e_wait_for 'Finished playing macro #1.'
e2e_wait_line '^hihione *$' >/dev/null

# Alt-R has no binding; bound to DelLine it deletes the cursor line at once.
e2e_keys C-k d
e2e_wait_for 'Bind key(s):'
e2e_keys M-r
e2e_wait_for 'Bind key(s):  Alt-R'
e2e_keys Enter
e2e_wait_for '║ BlockWrt'                 # the command picker
e2e_type 'DelLine'
e2e_keys Enter
e2e_wait_gone '║ BlockWrt'
e2e_keys M-r
e2e_wait_line '^two *$' >/dev/null
e2e_keys C-k s
e2e_wait_for 'File:'
e2e_type 'my.key'
e2e_keys Enter
e2e_wait_for 'Key-map saved.'
[ -s "$E2E_DIR/home/.config/vorla/my.key" ] || e2e_fail "the key map is not in the configuration directory"
[ ! -e "$E2E_WORK/my.key" ] || e2e_fail "the key map was written in the current directory"
e2e_keys M-x n
e2e_wait_for 'rc=0'

# The settings name the key map: it is loaded at start-up.
python3 - "$E2E_DIR/home/.config/vorla/vorla.cnf" <<'PY'
import struct, sys
def text(s): return s.encode().ljust(260, b'\0')
record = bytes([1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 25, 0x17, 0xCF, 0x1C, 0x1E, 0]) + struct.pack('<I', 75)
record += text('my.key') + text('') + text('vorla.hlp') + text('') + text('.c=4, .h=4, .pas=4, .asm=8, .=8')
assert len(record) == 1320
open(sys.argv[1], 'wb').write(record)
PY
e2e_line clear
e2e_vorla x.c
e2e_wait_for 'Key-map loaded.'
e2e_keys M-r
e2e_wait_line '^two *$' >/dev/null
e2e_keys M-x n
e2e_wait_for 'rc=0'
[ "$(cat "$E2E_WORK/x.c")" = "$(printf 'one\ntwo\nthree')" ] || e2e_fail "x.c changed on disk"
e2e_pass
