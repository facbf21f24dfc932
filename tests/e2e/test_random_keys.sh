# Random keys in a real terminal against the sanitizer build, leak checking on: no crash, no
# sanitizer report, no leak at any exit, no hang. The editor is started again whenever the keys
# happen to end it, and it runs in place of the shell, so no key can ever reach a shell.
. "$(dirname "$0")/lib.sh" "$1"
SECONDS_OF_KEYS=${E2E_RANDOM_SECONDS:-6}
RANDOM=${E2E_RANDOM_SEED:-4711}

e2e_start
for i in $(seq 1 30); do printf 'line %02d: int value_%d = %d;\n' "$i" "$i" "$i"; done >"$E2E_WORK/a.c"
e2e_file notes.txt 'first\n\tindented\nlast\n'
e2e_file Makefile 'all:\n\t@echo ok\n'

# As root the editor runs as nobody: random keys can name files anywhere.
run_as=""
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    run_as="setpriv --reuid=nobody --regid=$(id -gn nobody) --clear-groups --inh-caps=-all"
    chmod 755 "$E2E_DIR"
    chmod 777 "$E2E_WORK" "$E2E_DIR/logs" "$E2E_DIR/home"
    chmod 666 "$E2E_WORK"/*
fi
mkdir -p "$E2E_DIR/nobin"
cat >"$E2E_DIR/loop.sh" <<EOF
stty -isig -icanon -echo -ixon
cd "$E2E_WORK" || exit 1
while [ ! -e "$E2E_DIR/stop" ]; do
    $run_as env HOME="$E2E_DIR/home" PATH="$E2E_DIR/nobin" SHELL=/bin/false LANG=C.UTF-8 \
        ASAN_OPTIONS="log_path=$E2E_DIR/logs/asan:detect_leaks=1" \
        UBSAN_OPTIONS="log_path=$E2E_DIR/logs/ubsan:print_stacktrace=1" \
        "$E2E_BIN" a.c notes.txt Makefile
    echo "\$?" >>"$E2E_DIR/rc"
done
echo done >"$E2E_DIR/finished"
sleep 600
EOF
e2e_tmux respawn-pane -k -t "$E2E_PANE" sh "$E2E_DIR/loop.sh"
e2e_wait_for '╔══'

hex() { printf '%b' "$1" | od -An -tx1 | tr -d ' \n'; }
send() { e2e_tmux send-keys -t "$E2E_PANE" -H $(echo "$1" | sed 's/../& /g'); }

# First the keys that made a split line look lost: Space, Enter, Down, Alt-X N.
send "$(hex ' \r')"; send "$(hex '\e[B')"; sleep 0.1; send "$(hex '\ex')"; sleep 0.1; send "$(hex n)"
deadline=$((SECONDS + 10))
while [ ! -s "$E2E_DIR/rc" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
[ "$(head -n 1 "$E2E_DIR/rc" 2>/dev/null)" = 0 ] || e2e_fail "Space, Enter, Down, Alt-X N: exit $(cat "$E2E_DIR/rc" 2>/dev/null)"
[ -z "$(e2e_sanitizer_logs)" ] || e2e_fail "Space, Enter, Down, Alt-X N: a sanitizer reported"

seqs=()
for s in '\e[A' '\e[B' '\e[C' '\e[D' '\e[H' '\e[F' '\e[2~' '\e[3~' '\e[5~' '\e[6~' '\eOP' '\eOQ' \
         '\eOR' '\eOS' '\e[15~' '\e[17~' '\e[18~' '\e[19~' '\e[20~' '\e[21~' '\e[1;5C' '\e[1;5D' \
         '\e[1;5H' '\e[1;5F' '\e[5;5~' '\e[6;5~' '\e[1;2P' '\e[1;5Q' '\e[Z' '\e[1;3A' '\e[[A' \
         '\e[23~' '\e[24~' '\e[200~pasted\rtext\e[201~' '\e[99;99X'; do
    seqs+=("$(hex "$s")")
done
alts=abcdefghijklmnoprsuvwy0123456789-=   # not x, q, z (quit) nor t (shell screen)
key() {
    local r=$((RANDOM % 100))
    if [ $r -lt 35 ]; then printf '%02x' $((32 + RANDOM % 95))
    elif [ $r -lt 55 ]; then printf '%s' "${seqs[$((RANDOM % ${#seqs[@]}))]}"
    elif [ $r -lt 70 ]; then printf '1b%02x' "'${alts:$((RANDOM % ${#alts})):1}"
    elif [ $r -lt 84 ]; then local c=$((1 + RANDOM % 31)); [ $c = 27 ] && c=1; printf '%02x' $c
    elif [ $r -lt 91 ]; then printf '0d'
    elif [ $r -lt 95 ]; then printf '1b'
    elif [ $r -lt 99 ]; then printf '%02x' $((RANDOM % 256))
    else printf '1b78'; fi   # Alt-X: now and then the editor ends and starts again
}

sizes=("100 30" "60 20" "50 8" "80 25")
sent=0
end=$((SECONDS + SECONDS_OF_KEYS))
next_resize=$((SECONDS + 2))
while [ "$SECONDS" -lt "$end" ]; do
    chunk=""
    for _ in 1 2 3 4 5 6; do chunk="$chunk$(key)"; done
    send "$chunk"
    sent=$((sent + 6))
    if [ $((RANDOM % 200)) = 0 ]; then
        # A paste whose end marker is lost: after a quiet second the keys are keys again.
        send "$(hex '\e[200~cut off')"
        sleep 1.1
    fi
    if [ "$SECONDS" -ge "$next_resize" ]; then
        set -- ${sizes[$((RANDOM % ${#sizes[@]}))]}
        e2e_tmux resize-window -t e2e -x "$1" -y "$2"
        next_resize=$((SECONDS + 2))
    fi
    sleep 0.01
done

# Leave: out of any prompt, question or paste, then Alt-X N until the loop ends.
touch "$E2E_DIR/stop"
sleep 1.1   # a paste left open by random bytes ends
deadline=$((SECONDS + 20))
while [ ! -e "$E2E_DIR/finished" ] && [ "$SECONDS" -lt "$deadline" ]; do
    for k in 6e 1b 1b; do send $k; sleep 0.08; done
    send 1b78; sleep 0.08; send 6e; sleep 0.3
done
[ -e "$E2E_DIR/finished" ] || e2e_fail "the editor did not end after $sent random keys"
runs=$(wc -l <"$E2E_DIR/rc")
bad=$(grep -vx 0 "$E2E_DIR/rc" | head -n 1)
[ -z "$bad" ] || e2e_fail "an editor run ended with status $bad ($runs runs, $sent keys)"
echo "$sent random keys, $runs runs"
e2e_pass
