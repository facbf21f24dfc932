# F1 shows the help file found beside the program; the configuration screen opens on Alt-C, a
# tab width changed there and saved is used after a restart.
. "$(dirname "$0")/lib.sh" "$1"
e2e_start
e2e_file t.c '\tx = 1;\n'
e2e_vorla t.c
e2e_wait_for '╔══'
e2e_keys F1
e2e_wait_for 'VORLA 2.6 - HELP'
e2e_wait_for 'ESC to exit    PgUp    PgDn'
e2e_keys NPage
e2e_wait_gone 'VORLA 2.6 - HELP'
e2e_keys Escape
e2e_wait_line '^    x = 1; *$' >/dev/null      # back in the file: the tab is 4 columns (.c=4)
e2e_keys M-c
e2e_wait_for '► CONFIGURATION ◄'
e2e_wait_for 'Tabs............................c=4, .h=4'
for i in $(seq 16); do e2e_keys Down; done      # to "Tabs", edited at once
e2e_wait_line '^╠═══►Tabs' >/dev/null
e2e_keys C-y
e2e_type '.c=2, .=8'
e2e_keys Enter                                  # leave: the settings are live
e2e_wait_gone 'CONFIGURATION'
e2e_keys S-F2
e2e_wait_for 'Config saved'
cnf="$E2E_DIR/home/.config/vorla/vorla.cnf"
[ "$(stat -c %s "$cnf" 2>/dev/null)" = 1320 ] || e2e_fail "no settings file of 1320 bytes"
grep -qa '\.c=2, \.=8' "$cnf" || e2e_fail "the tab setting was not saved"
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_line clear
e2e_vorla t.c
e2e_wait_for '╔══'
e2e_keys Home
e2e_wait_line '^  x = 1; *$' >/dev/null        # the saved width, after the restart
e2e_keys M-x n
e2e_wait_for 'rc=0'
e2e_pass
