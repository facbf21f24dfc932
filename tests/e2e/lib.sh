# Shared helpers for end-to-end tests in tmux. Source it from a test script that gets the vorla
# binary as $1:
#
#   . "$(dirname "$0")/lib.sh" "$1"
#   e2e_start                       # private tmux server, 80 x 25 pane running bash
#   e2e_vorla x.c                   # runs the editor in the pane; "rc=N" is printed when it ends
#   e2e_wait_for '╔'                # polls the pane until the text shows (or fails the test)
#   pid=$(e2e_vorla_pid) || exit 1  # helpers that print fail in a subshell: pass it on
#   kill -TERM "$pid"
#   e2e_wait_for 'rc=143'
#   e2e_pass
#
# Every test gets its own tmux socket, scratch directory (the pane's HOME, XDG directories, TMPDIR
# and working directory) and sanitizer log directory. The test fails when a sanitizer wrote a log; the server and the
# scratch directory are removed on every exit path.

set -u

E2E_BIN=$(realpath "${1:?usage: $0 path/to/vorla}")
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vorla-e2e.XXXXXX")
E2E_WORK="$E2E_DIR/work"
E2E_SOCK="vorla-e2e-$$-$RANDOM"
E2E_PANE="e2e:0.0"
E2E_TIMEOUT=${E2E_TIMEOUT:-10}
E2E_SERVER=0
mkdir -p "$E2E_WORK" "$E2E_DIR/logs"

e2e_tmux() { LC_ALL=C.UTF-8 tmux -u -L "$E2E_SOCK" -f "$E2E_DIR/tmux.conf" "$@"; }

e2e_sanitizer_logs() { ls "$E2E_DIR/logs" 2>/dev/null | grep -E '^(asan|ubsan)' ; }

e2e_exit() {
    local rc=$?
    if [ -n "$(e2e_sanitizer_logs)" ]; then
        echo "FAIL: a sanitizer reported:" >&2
        cat "$E2E_DIR"/logs/* >&2
        rc=1
    fi
    if [ "$E2E_SERVER" = 1 ]; then e2e_tmux kill-server >/dev/null 2>&1; fi
    rm -rf "$E2E_DIR"
    exit "$rc"
}
trap e2e_exit EXIT
trap 'exit 130' INT TERM HUP

# Starts the private server with one 80 x 25 pane running a plain bash in the scratch directory.
e2e_start() {
    cat >"$E2E_DIR/tmux.conf" <<'EOF'
set -g status off
set -g default-size 80x25
set -g escape-time 0
EOF
    mkdir -p "$E2E_DIR/home" "$E2E_DIR/tmp"
    e2e_tmux new-session -d -s e2e -x 80 -y 25 -c "$E2E_WORK" \
        env -u TMUX_PANE HOME="$E2E_DIR/home" PS1='$ ' LANG=C.UTF-8 \
        XDG_CONFIG_HOME="$E2E_DIR/home/.config" XDG_STATE_HOME="$E2E_DIR/home/.local/state" \
        TMPDIR="$E2E_DIR/tmp" \
        ASAN_OPTIONS="log_path=$E2E_DIR/logs/asan:detect_leaks=1" \
        UBSAN_OPTIONS="log_path=$E2E_DIR/logs/ubsan:print_stacktrace=1" \
        bash --norc --noprofile || e2e_fail "tmux did not start"
    E2E_SERVER=1
    e2e_wait_for '$' >/dev/null
}

e2e_fail() {
    echo "FAIL: $*" >&2
    if [ "$E2E_SERVER" = 1 ]; then
        echo "--- pane ---" >&2
        e2e_capture >&2
        echo "------------" >&2
    fi
    exit 1
}

e2e_pass() { echo "PASS: $(basename "$0")"; exit 0; }

e2e_capture() { e2e_tmux capture-pane -p -t "$E2E_PANE"; }

e2e_keys() { e2e_tmux send-keys -t "$E2E_PANE" "$@"; }        # tmux key names (Enter, C-c)
e2e_type() { e2e_tmux send-keys -t "$E2E_PANE" -l -- "$1"; }   # literal text
e2e_line() { e2e_type "$1"; e2e_keys Enter; }                  # a shell command line

# Polls the pane until the fixed text appears (or the deadline passes: the test fails).
e2e_wait_for() {
    local text=$1 deadline=$((SECONDS + ${2:-$E2E_TIMEOUT}))
    while [ "$SECONDS" -lt "$deadline" ]; do
        if e2e_capture | grep -qF -- "$text"; then return 0; fi
        sleep 0.05
    done
    e2e_fail "timed out waiting for '$text'"
}

# Polls until a line of the pane matches the extended regular expression; prints that line.
e2e_wait_line() {
    local re=$1 deadline=$((SECONDS + ${2:-$E2E_TIMEOUT})) line
    while [ "$SECONDS" -lt "$deadline" ]; do
        line=$(e2e_capture | grep -E -- "$re" | tail -n 1)
        if [ -n "$line" ]; then printf '%s\n' "$line"; return 0; fi
        sleep 0.05
    done
    e2e_fail "timed out waiting for a line matching '$re'"
}

e2e_wait_gone() {
    local text=$1 deadline=$((SECONDS + ${2:-$E2E_TIMEOUT}))
    while [ "$SECONDS" -lt "$deadline" ]; do
        if ! e2e_capture | grep -qF -- "$text"; then return 0; fi
        sleep 0.05
    done
    e2e_fail "timed out waiting for '$text' to go away"
}

e2e_alternate_on() { e2e_tmux display-message -p -t "$E2E_PANE" '#{alternate_on}'; }

# Runs the editor in the pane (arguments without single quotes) through a plain sh, so that the interactive bash does not repair
# the terminal itself when the editor dies by a signal; prints "rc=N" when the editor ends.
e2e_vorla() {
    rm -f "$E2E_DIR/sh.pid"
    local args="" a
    for a in "$@"; do args="$args '$a'"; done
    e2e_line "sh -c 'echo \$\$ >\"$E2E_DIR/sh.pid\"; \"\$0\" \"\$@\"; echo \"rc=\$?\"' '$E2E_BIN'$args"
}

# The editor's process id (the child of the sh that e2e_vorla started).
e2e_vorla_pid() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) sh pid
    while [ "$SECONDS" -lt "$deadline" ]; do
        if [ -s "$E2E_DIR/sh.pid" ]; then
            sh=$(cat "$E2E_DIR/sh.pid")
            pid=$(cat "/proc/$sh/task/$sh/children" 2>/dev/null | awk '{print $1}')
            if [ -n "$pid" ]; then echo "$pid"; return 0; fi
        fi
        sleep 0.05
    done
    e2e_fail "the editor did not start"
}

# Fails unless the pane's terminal is in cooked mode with echo (as a shell leaves it).
e2e_expect_cooked() {
    e2e_line "clear; stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo|isig|icrnl|opost|ixon)' | tr '\n' ' '; echo ':stty'"
    local line
    line=$(e2e_wait_line '^(-?[a-z]+ )+:stty$') || exit 1
    for flag in icanon echo isig icrnl opost; do
        case " $line" in
        *" $flag "*) ;;
        *) e2e_fail "terminal not restored: '$flag' missing in: $line" ;;
        esac
    done
}

# Writes a file into the pane's working directory.
e2e_file() { printf '%b' "$2" >"$E2E_WORK/$1"; }
