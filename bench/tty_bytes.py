#!/usr/bin/env python3
"""Bytes an editor writes to its terminal for the steps of a short session, run in a pty; run by
hand, side by side with other editors on the same file:

    bench/tty_bytes.py [--file F] [--runs N] -- build/vorla
    bench/tty_bytes.py --vim            # the same session in vim -u NONE

Steps (each one counted on its own; the bytes are those written until the output has been quiet
for 0.3 s):
  first screen      the editor started at 80 x 25 (Vorla: the banner over the file)
  banner cleared    the first key (Vorla: Home, which clears the banner; vim: none)
  repaint           the terminal resized from 80 x 24 to 80 x 25 (a second start at 80 x 24)
  type mid-line     one character typed in the middle of line 5 (the file's first change)
  type again        the next character there
  type after move   a character typed after one cursor step left (the file already changed)
  cursor down       the cursor moved down one line from there (the middle of the line)
  down at col 1     the cursor moved down one line from the start of a line
  20 downs at once  twenty Downs in one write (a held key, ssh), from there past the bottom row
  scroll 80x25      one Down at the window's last row (a one-line scroll), 80 x 25, on the file's
                    lines eight times over
  scroll 200x60     the same at 200 x 60
Prints the median of the runs for each step, and with --dump the bytes of the last run.
"""
import argparse, fcntl, os, pty, select, signal, struct, sys, tempfile, termios, time

QUIET = 0.3

# The file both editors show: C source, lines of various lengths.
LINES = [
    "#include <stdio.h>",
    "#include <string.h>",
    "",
    "/* Counts the words of each line read from standard input. */",
    "static int count_words(const char *line, size_t length, int *longest)",
    "{",
    "    int words = 0, inside = 0, run = 0;",
    "    for (size_t i = 0; i < length; i++) {",
    "        if (line[i] == ' ' || line[i] == '\\t') {",
    "            inside = 0;",
    "            run = 0;",
    "        } else {",
    "            if (!inside) words++;",
    "            inside = 1;",
    "            if (++run > *longest) *longest = run;",
    "        }",
    "    }",
    "    return words;",
    "}",
    "",
    "int main(void)",
    "{",
    "    char buffer[4096];",
    "    int longest = 0;",
    "    while (fgets(buffer, sizeof buffer, stdin))",
    "        printf(\"%d\\n\", count_words(buffer, strlen(buffer), &longest));",
    "    printf(\"longest word: %d\\n\", longest);",
    "    return 0;",
    "}",
]

def answer_queries(fd, chunk):
    # Minimal replies so editors that ask the terminal something do not wait.
    if b"\x1b[6n" in chunk:
        os.write(fd, b"\x1b[1;1R")
    if b"\x1b[c" in chunk or b"\x1b[0c" in chunk:
        os.write(fd, b"\x1b[?1;2c")
    if b"\x1b[>c" in chunk:
        os.write(fd, b"\x1b[>0;276;0c")

def drain(fd, limit=10.0):
    """What the program writes until it has been quiet for QUIET seconds."""
    out = b""
    end = time.monotonic() + limit
    last = time.monotonic()
    while time.monotonic() < end and time.monotonic() - last < QUIET:
        r, _, _ = select.select([fd], [], [], 0.02)
        if not r:
            continue
        try:
            chunk = os.read(fd, 1 << 16)
        except OSError:
            break
        if not chunk:
            break
        answer_queries(fd, chunk)
        out += chunk
        last = time.monotonic()
    return out

def set_size(fd, cols, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

def session(cmd, home, cols, rows, actions, name=None):
    """Starts cmd at cols x rows (on the file `name` instead of the command's own last argument);
    actions are (name, keys or (cols, rows)); returns name -> bytes."""
    pid, fd = pty.fork()
    if pid == 0:
        set_size(0, cols, rows)
        os.environ["TERM"] = "xterm-256color"
        os.environ["HOME"] = home
        os.environ.pop("XDG_CONFIG_HOME", None)
        os.execvp(cmd[0], cmd if name is None else cmd[:-1] + [name])
    got = {"first screen": drain(fd)}
    for name, action in actions:
        if isinstance(action, tuple):
            set_size(fd, *action)
            os.kill(pid, signal.SIGWINCH)
        else:
            os.write(fd, action)
        out = drain(fd)
        if name:
            got[name] = out
    return pid, fd, got

def finish(pid, fd, quit_keys):
    try:
        os.write(fd, quit_keys)
        drain(fd, 2.0)
    except OSError:
        pass
    for _ in range(40):
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        time.sleep(0.05)
    else:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    os.close(fd)

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--file")
    ap.add_argument("--vim", action="store_true")
    ap.add_argument("--dump", action="store_true")
    ap.add_argument("cmd", nargs="*")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="tty-bytes-")
    name = a.file or os.path.join(work, "words.c")
    if not a.file:
        with open(name, "w") as f:
            f.write("\n".join(LINES) + "\n")
    # The scroll steps need more lines than the tallest window: the same source eight times.
    tall = os.path.join(work, "tall.c")
    with open(tall, "w") as f:
        f.write("\n".join(LINES * 8) + "\n")
    if a.vim:
        cmd, quit_keys = ["vim", "-u", "NONE", name], b"\x1b:qa!\r"
        # Normal-mode moves; 'i' enters insert mode before the measured characters, Esc leaves it
        # (and steps left), 'i' again types before that cell.
        dismiss, to_mid, before_type, step_left, stop_typing, to_start = (
            b"", b"4j30|", b"i", b"\x1bi", b"\x1b", b"0")
    else:
        cmd, quit_keys = (a.cmd or ["build/vorla"]) + [name], b"\x1bxn"
        # Home on line 1 does nothing but clear the banner.
        dismiss, to_mid, before_type, step_left, stop_typing, to_start = (
            b"\x1b[H", b"\x1b[B" * 4 + b"\x1b[C" * 29, b"", b"\x1b[D", b"", b"\x1b[H")
    down = b"\x1b[B"
    figures = {}
    dumps = {}
    for run in range(a.runs):
        home = tempfile.mkdtemp(prefix="home-", dir=work)
        pid, fd, got = session(cmd, home, 80, 25, [
            ("banner cleared", dismiss), ("", to_mid), ("", before_type), ("type mid-line", b"x"),
            ("type again", b"y"), ("", step_left), ("type after move", b"z"), ("", stop_typing),
            ("cursor down", down), ("", to_start), ("down at col 1", down),
            ("20 downs at once", down * 20)])
        finish(pid, fd, quit_keys)
        pid, fd, small = session(cmd, home, 80, 24, [("", dismiss), ("repaint", (80, 25))])
        finish(pid, fd, quit_keys)
        got["repaint"] = small["repaint"]
        # A one-line scroll: the cursor taken past the window's last row first (so it stays
        # there), then one Down more.
        for cols, rows in ((80, 25), (200, 60)):
            pid, fd, sc = session(cmd, home, cols, rows, [
                ("", dismiss), ("", down * (rows + 5)), ("", down),
                ("scroll %dx%d" % (cols, rows), down)], tall)
            finish(pid, fd, quit_keys)
            got["scroll %dx%d" % (cols, rows)] = sc["scroll %dx%d" % (cols, rows)]
        for k, v in got.items():
            figures.setdefault(k, []).append(len(v))
            dumps[k] = v
    print(" ".join(cmd[:-1]) + ": bytes per step, median of %d runs" % a.runs)
    for k in ("first screen", "banner cleared", "repaint", "type mid-line", "type again", "type after move",
              "cursor down", "down at col 1", "20 downs at once", "scroll 80x25", "scroll 200x60"):
        xs = sorted(figures.get(k, [0]))
        print("  %-16s %6d   (runs: %s)" % (k, xs[len(xs) // 2], ", ".join(map(str, figures.get(k, [])))))
        if a.dump:
            print("    " + repr(dumps.get(k, b"")))

if __name__ == "__main__":
    main()
