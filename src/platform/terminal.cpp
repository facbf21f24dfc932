// The terminal back end: raw mode, the alternate screen, the key decoder over the terminal's
// bytes, what the terminal shows, the recorded signals acted on, and programs run.
#include "platform/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/memory.h"
#include "platform/cp437.h"
#include "platform/input.h"
#include "platform/keydecode.h"
#include "platform/screendiff.h"
#include "platform/signals.h"
#include "platform/system.h"
#include "platform/termcaps.h"
#include "platform/utf8.h"

namespace {
constexpr int kEscTimeoutMs = 50;
// A paste whose end marker was lost ends when no byte has come for this long.
constexpr int kPasteTimeoutMs = 1000;
// Bytes read at a time; reading waits until the key queue has room for them all, so a paste
// larger than the queue stays in the kernel until the editor has taken its keys.
constexpr size_t kReadChunk = 4096;
static_assert(kKeyQueue >= kReadChunk + kMaxEscapeBytes + 2, "an empty queue takes a whole chunk");
// Bracketed paste and metaSendsEscape on, and off again. Leaving always ends mouse reporting
// too: no report may reach the shell or a program.
constexpr std::string_view kEnterModes = "\x1b[?2004h\x1b[?1036h";
constexpr std::string_view kResetModes = "\x1b[0m\x1b[?2004l\x1b[?1036l\x1b[?1002l\x1b[?1006l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
// Button and drag reports in the SGR form (1006), which has no limit on the column.
constexpr std::string_view kMouseOn = "\x1b[?1002h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1002l\x1b[?1006l";
constexpr std::string_view kClearAll = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view kTooSmall = "Terminal too small";

bool mouseWanted = true;   // report the mouse while the editor's screen is shown
const int inFd = 0;
const int outFd = 1;
bool opened = false;
struct termios savedTios, rawTios;
bool rawOn = false;
bool onScreen = false;
bool normalHeld = false;   // the user's normal screen is in use: flushes keep off the editor's
TermCaps caps;               // what the terminal can do (its terminfo entry)
std::string kept;            // normal-screen output (UTF-8) waiting until the editor leaves its screen

// The shell screen's input field on the normal screen: from grid column fieldCol of the grid
// cursor's row, written on the terminal's cursor line; the prompt has fieldAbove rows above it.
bool fieldOn = false;
uint32_t fieldCol = 0, fieldAbove = 0;
std::string fieldShown;      // the bytes that last drew it ("" when unknown)

// What the terminal shows: cols x rows cells (memAlloc, sized when the terminal's size
// changes); without room for them every flush repaints the whole screen.
Cell* shown = nullptr;
size_t shownCells = 0;
bool shownValid = false;
TermState termState{0, 0, true};   // the terminal's cursor and colours after the last flush
uint32_t shownTermCols = 0, shownTermRows = 0;
bool tooSmallShown = false;

KeyDecoder decoder;
int64_t escDeadline = 0;     // monotonic ms when the pending ESC stands alone
int64_t quietSince = 0;      // monotonic ms since when the terminal was read and had nothing
uint32_t events = 0;

bool inputGone = false;      // the terminal hung up or failed: it is not read again

int64_t nowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= size_t(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            struct pollfd pf = {fd, POLLOUT, 0};
            poll(&pf, 1, 1000);
        } else {
            return;   // the terminal is gone (hang-up): nothing more can be shown
        }
    }
}

// Onto the editor's screen: the alternate screen where the terminal has one, then the modes.
std::string enterBytes() {
    std::string out(caps.enterAlt);
    out += kEnterModes;
    if (mouseWanted) out += kMouseOn;
    return out;
}

// Off it: the modes and colours reset, the cursor shown, the screen cleared (a terminal that
// ignores its alternate screen, as GNU screen with altscreen off, keeps no editor screen), and
// the alternate screen left.
std::string leaveBytes() {
    std::string out(kResetModes);
    if (caps.hideCursor) out += kShowCursor;
    out += kClearAll;
    out += caps.leaveAlt;
    return out;
}

// The grid for the terminal's size: at least the smallest one the editor lays out.
bool gridSizeFor(uint32_t* cols, uint32_t* rows) {
    if (!terminalSize(cols, rows)) return false;
    *cols = std::max(*cols, kMinCols);
    *rows = std::max(*rows, kMinRows);
    return true;
}

[[noreturn]] void endBySignal(int s) {
    // An ending editor leaves no prompt of its own behind as the terminal's last line.
    terminalPromptEnds(true);
    terminalLeaveScreen();
    signalDefaultAndRaise(s);
    _exit(128 + s);   // the signal was ignored when the editor started (nohup)
}

void setRawNow() {
    if (!opened) return;
    tcsetattr(inFd, TCSADRAIN, &rawTios);
    rawOn = true;
    signalsNoteRaw(true);
}

// Give the terminal back, stop, and take it again on SIGCONT. Stopped from outside (a SIGTSTP
// sent to the editor) only the editor stops; for Ctl-Z its whole process group does, as the
// terminal's own suspend character would stop it, so that the shell sees its job stopped.
void suspend(bool wholeGroup) {
    bool wasRaw = rawOn;
    terminalLeaveScreen();
    struct sigaction dfl, mine;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &mine);
    if (wholeGroup) kill(0, SIGTSTP);
    else raise(SIGTSTP);
    sigaction(SIGTSTP, &mine, nullptr);
    if (wasRaw) setRawNow();
    shownValid = false;
    events |= EventRepaint;
    signalMark(Pending::Resize);
}

// Continued (after SIGSTOP or our own stop): the shell may have changed the modes meanwhile.
void resumed() {
    if (rawOn) setRawNow();
    if (onScreen) {
        std::string enter = enterBytes();
        writeAll(outFd, enter.data(), enter.size());
    }
    shownValid = false;
    events |= EventRepaint;
    signalMark(Pending::Resize);   // the size may have changed while stopped
}

// mayEnd: the caller waits for a key, so an ending signal is acted on now (see platformActOnEnd);
// a peek leaves it for the next read.
void actOnSignals(bool mayEnd) {
    signalsDrainWake();
    if (signalEnd() && mayEnd) {
        platformRunEndingHook(signalEnd());
        endBySignal(signalEnd());   // the last one recorded, should another come as the hook ran
    }
    if (signalTake(Pending::Stop)) suspend(false);
    if (signalTake(Pending::Continue)) resumed();
}

// --- input -----------------------------------------------------------------------------------

void ensureRaw() {
    if (opened && !rawOn) setRawNow();
}

// The terminal is gone (end of file, a read error, a hang-up): as a SIGHUP, acted on at the next
// key read; the terminal is not read again meanwhile, so nothing spins on it.
void hangUp() {
    inputGone = true;
    signalRecordHangUp();
}

// Waits up to timeoutMs (-1: no limit) for terminal bytes or a signal, and decodes what came.
// The terminal is read only while the key queue has room for a whole chunk: what does not fit
// waits in the kernel (and in the terminal), so input never needs memory of its own.
void readInput(int timeoutMs) {
    bool canRead = !inputGone && decoderRoom(decoder) >= kReadChunk;
    if (!canRead) quietSince = 0;   // not looking: bytes may well be waiting
    int64_t start = nowMs();
    int wake = signalWakeFd();
    struct pollfd p[2] = {{canRead ? inFd : -1, POLLIN, 0}, {wake, POLLIN, 0}};
    int n = poll(p, wake >= 0 ? 2 : 1, timeoutMs);
    bool got = false;
    if (n > 0 && (p[0].revents & POLLIN)) {
        char buf[kReadChunk];
        ssize_t r = read(inFd, buf, sizeof buf);
        if (r > 0) {
            got = true;
            decoder.utf8 = utf8Display();
            decoderFeed(decoder, std::string_view(buf, size_t(r)));
            if (decoderWaitsForEsc(decoder)) escDeadline = nowMs() + kEscTimeoutMs;
        } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
            hangUp();
        }
    } else if (n > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        hangUp();
    }
    if (got) quietSince = 0;
    else if (canRead && !quietSince) quietSince = start;
}

void checkTimeouts() {
    int64_t now = nowMs();
    if (decoderWaitsForEsc(decoder) && now >= escDeadline) decoderTimeout(decoder);
    if (decoder.inPaste && quietSince && now - quietSince >= kPasteTimeoutMs) {
        decoderEndPaste(decoder);
        quietSince = 0;
    }
}

// The poll timeout: what is left of a lone ESC's 50 ms, or of an open paste's quiet second;
// else none.
int waitTimeout() {
    bool esc = decoderWaitsForEsc(decoder);
    if (!esc && !decoder.inPaste) return -1;
    int64_t now = nowMs();
    int64_t left = INT64_MAX;
    if (esc) left = escDeadline - now;
    if (decoder.inPaste)
        left = std::min(left, quietSince ? quietSince + kPasteTimeoutMs - now : int64_t(kPasteTimeoutMs));
    return left < 0 ? 0 : int(left);
}

// --- output ----------------------------------------------------------------------------------

// The output of a flush, written to the terminal whenever its block fills.
ScreenSink terminalSink([](const char* p, size_t n) { writeAll(outFd, p, n); });

// Room for what the terminal shows, when its size changed; false without it.
bool holdShown(size_t cells) {
    if (shown && shownCells == cells) return true;
    memFree(shown);
    shown = static_cast<Cell*>(memAlloc(cells * sizeof(Cell)));
    shownCells = shown ? cells : 0;
    return shown != nullptr;
}

template <class Out> void render(uint32_t termCols, uint32_t termRows, Out& out) {
    if (termCols < kMinCols || termRows < kMinRows) {
        if (!tooSmallShown || termCols != shownTermCols || termRows != shownTermRows) {
            std::string_view hide = caps.hideCursor ? "\x1b[?25l" : "";
            for (std::string_view part : {kClearAll, kTooSmall.substr(0, termCols), hide})
                out.append(part.data(), part.size());
            tooSmallShown = true;
            shownTermCols = termCols;
            shownTermRows = termRows;
        }
        shownValid = false;
        return;
    }
    if (tooSmallShown || termCols != shownTermCols || termRows != shownTermRows) {
        // The terminal changed size: what it shows now is its own business.
        tooSmallShown = false;
        shownValid = false;
        shownTermCols = termCols;
        shownTermRows = termRows;
    }
    uint32_t gc = displayCols(), gr = displayRows();
    uint32_t cols = std::min(gc, termCols), rows = std::min(gr, termRows);
    if (cols == 0 || rows == 0) return;
    // Only the part of the grid inside the terminal is shown.
    const Cell* want = displayRow(0);
    size_t cells = size_t(cols) * rows;
    if (shownCells != cells) shownValid = false;
    if (!shownValid) termState.fg = termState.bg = -1;   // whatever ran before may have left any
    uint32_t cx, cy;
    displayGetCursor(&cx, &cy);
    bool known = shownValid;
    shownValid = holdShown(cells);
    encodeScreenDiff(shownValid ? shown : nullptr, known, want, gc, cols, rows, cx, cy,
                     displayCursorVisible(), cols == termCols, rows == termRows, out, termState, caps);
}
}  // namespace

void terminalRender(uint32_t termCols, uint32_t termRows, std::string& out) {
    render(termCols, termRows, out);
}

// --- the life cycle --------------------------------------------------------------------------

bool terminalOpen() {
    if (!isatty(inFd) || !isatty(outFd)) return false;
    if (tcgetattr(inFd, &savedTios) != 0) return false;
    rawTios = savedTios;
    cfmakeraw(&rawTios);
    rawTios.c_lflag &= ~tcflag_t(ISIG);
    rawTios.c_cc[VMIN] = 1;
    rawTios.c_cc[VTIME] = 0;
    uint8_t erase = savedTios.c_cc[VERASE];
    decoder.erase = (erase == 0x08) ? 0x08 : 0x7F;

    // What the terminal can do comes from its terminfo entry, not from its name.
    caps = termCapsOfEnvironment();
    signalsSetRestore(savedTios, leaveBytes());

    if (!opened) signalsInstall();
    opened = true;
    return true;
}

bool terminalOpenConsole() {
    if (!terminalOpen()) return false;
    useBackend(terminalBackend);
    uint32_t cols = 80, rows = 25;
    terminalSize(&cols, &rows);
    return displayResize(std::max(cols, kMinCols), std::max(rows, kMinRows));
}

void terminalRaw(bool raw) {
    if (!opened) return;
    if (raw) {
        setRawNow();
    } else {
        tcsetattr(inFd, TCSADRAIN, &savedTios);
        rawOn = false;
        signalsNoteRaw(false);
    }
}

void terminalEnterScreen() {
    if (!opened) return;
    ensureRaw();
    std::string enter = enterBytes();
    writeAll(outFd, enter.data(), enter.size());
    onScreen = true;
    signalsNoteScreen(true);
    shownValid = false;
}

namespace {
// Out of the editor's screen onto the normal one. The terminal is given back in its saved cooked
// mode only with giveBack (a program runs, the editor stops or ends): while the editor still reads
// its keys there, a Ctl-C or Ctl-\ typed ahead stays a key rather than a signal, and nothing is
// echoed.
void leaveScreen(bool giveBack) {
    if (!opened) return;
    if (onScreen) {
        std::string leave = leaveBytes();
        writeAll(outFd, leave.data(), leave.size());
        onScreen = false;
        signalsNoteScreen(false);
        shownValid = false;
    }
    if (rawOn && giveBack) terminalRaw(false);
    if (!kept.empty()) {
        std::string text;
        text.swap(kept);
        writeAll(outFd, text.data(), text.size());
    }
}
}  // namespace

void terminalLeaveScreen() { leaveScreen(true); }

namespace {
// One OSC 52 sequence being written: its base64 in a small buffer, the bytes of an unfinished
// group of three carried to the next piece.
struct ClipboardOut {
    bool open = false;
    unsigned char carry[3];
    size_t carried = 0;
    char out[4096];
    size_t used = 0;
    void put(std::string_view s) {
        if (used + s.size() > sizeof out) {
            writeAll(outFd, out, used);
            used = 0;
        }
        std::memcpy(out + used, s.data(), s.size());
        used += s.size();
    }
    void group(size_t n) {   // the carried bytes (1 to 3) as four digits
        static constexpr char kDigits[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        uint32_t v = uint32_t(carry[0]) << 16 | (n > 1 ? uint32_t(carry[1]) << 8 : 0) | (n > 2 ? carry[2] : 0);
        char quad[4] = {kDigits[v >> 18], kDigits[(v >> 12) & 63], n > 1 ? kDigits[(v >> 6) & 63] : '=',
                        n > 2 ? kDigits[v & 63] : '='};
        put({quad, 4});
        carried = 0;
    }
} clip;
}  // namespace

void terminalClipboard(const char* text, size_t n, bool last) {
    if (!onScreen && !clip.open) return;
    if (!clip.open) {
        clip.open = true;
        clip.carried = clip.used = 0;
        clip.put("\x1b]52;c;");
    }
    for (size_t i = 0; i < n; i++) {
        clip.carry[clip.carried++] = static_cast<unsigned char>(text[i]);
        if (clip.carried == 3) clip.group(3);
    }
    if (!last) return;
    if (clip.carried) clip.group(clip.carried);
    clip.put("\x07");
    writeAll(outFd, clip.out, clip.used);
    clip.open = false;
}

void terminalMouseReporting(bool on) {
    if (on == mouseWanted) return;
    mouseWanted = on;
    std::string_view modes = on ? kMouseOn : kMouseOff;
    if (onScreen) writeAll(outFd, modes.data(), modes.size());
}

bool terminalOnScreen() { return onScreen; }

void terminalHoldNormalScreen(bool hold) {
    normalHeld = hold;
    if (hold) leaveScreen(false);
}

void terminalWrite(const char* bytes, size_t n) { writeAll(outFd, bytes, n); }

bool terminalSize(uint32_t* cols, uint32_t* rows) {
    struct winsize ws;
    if (ioctl(outFd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
    *cols = ws.ws_col;
    *rows = ws.ws_row;
    return true;
}

namespace {
void appendMove(std::string& out, uint32_t n, char direction) {
    if (n == 0) return;
    char buf[24];
    std::snprintf(buf, sizeof buf, "\x1b[%u%c", n, direction);
    out += buf;
}

// The field as the grid has it, at the terminal's cursor line; written only when it changed.
void drawField() {
    uint32_t cols = displayCols(), col, row;
    displayGetCursor(&col, &row);
    if (cols == 0 || row >= displayRows()) return;
    uint32_t from = std::min(fieldCol, cols - 1), end = cols;
    const Cell* cells = displayRow(row);
    while (end > from && cells[end - 1].ch == ' ') end--;
    std::string out = "\r";
    appendMove(out, from, 'C');
    out += "\x1b[K";
    for (uint32_t c = from; c < end; c++) {
        char buf[kGlyphMax];
        out.append(buf, cellGlyph(cells[c].ch, buf));
    }
    out += "\r";
    appendMove(out, std::min(col, cols - 1), 'C');
    if (out == fieldShown) return;
    writeAll(outFd, out.data(), out.size());
    fieldShown = out;
}
}  // namespace

void terminalPromptField(uint32_t col, uint32_t above) {
    fieldOn = true;
    fieldCol = col;
    fieldAbove = above;
    fieldShown.clear();
}

void terminalPromptEnds(bool erase) {
    if (!fieldOn) return;
    fieldOn = false;
    if (!erase || !opened) return;
    // Up to the prompt's first row, everything from there on erased, then the line before it.
    std::string out = "\r";
    appendMove(out, fieldAbove, 'A');
    out += "\x1b[J\x1b[A";
    writeAll(outFd, out.data(), out.size());
}

void terminalFlush() {
    if (!opened) return;
    if (!onScreen) {
        if (normalHeld) {
            if (fieldOn) drawField();
            return;
        }
        terminalEnterScreen();
    }
    uint32_t tc = displayCols(), tr = displayRows();
    terminalSize(&tc, &tr);
    render(tc, tr, terminalSink);
    if (terminalSink.used) terminalSink.flush();
}

void terminalInvalidate() {
    shownValid = false;
    fieldShown.clear();
}

namespace {
void writeNormalOut(const std::string& out) {
    if (onScreen) kept += out;
    else writeAll(outFd, out.data(), out.size());
}
}  // namespace

void terminalWriteNormal(const char* text, size_t n) {
    std::string out;
    appendCp437(out, text, n);
    writeNormalOut(out);
}

void terminalWriteNormalName(const char* name, size_t n) {
    std::string out;
    if (!utf8Display()) {
        appendGlyphs(out, name, n);
    } else {
        // As names show on the editor's screen: UTF-8 characters as they are, every other byte
        // (the controls too) as its glyph.
        for (size_t i = 0; i < n;) {
            CharSpan c = charAt(name + i, n - i, true);
            if (c.bytes == 1) appendGlyphs(out, name + i, 1);
            else out.append(name + i, c.bytes);
            i += c.bytes;
        }
    }
    writeNormalOut(out);
}

void terminalBell() { writeAll(outFd, "\a", 1); }

void terminalExit(int code) {
    terminalLeaveScreen();
    std::exit(code);
}

int terminalEndSignal() { return signalEnd(); }

void terminalEndBySignal(int s) { endBySignal(s); }

// --- keys ------------------------------------------------------------------------------------

uint32_t terminalPeekKey() {
    if (!opened) return 0;
    ensureRaw();
    actOnSignals(false);
    readInput(0);
    checkTimeouts();
    return decoderFront(decoder);
}

uint32_t terminalReadKey() {
    if (!opened) return 0x1B;
    ensureRaw();
    for (;;) {
        actOnSignals(true);
        if (decoderQueued(decoder)) return decoderTake(decoder);
        readInput(waitTimeout());
        checkTimeouts();
    }
}

bool terminalWaitKey() {
    if (!opened) return true;
    ensureRaw();
    for (;;) {
        actOnSignals(true);
        if (events || signalPending(Pending::Resize)) return false;
        if (decoderQueued(decoder)) return true;
        readInput(waitTimeout());
        checkTimeouts();
    }
}

uint32_t terminalQueuedKeys() { return decoderQueued(decoder); }

bool terminalSuspend() {
    if (!opened) return false;
    // Ignored when the editor started, or the editor's process group is its session's own (run
    // by exec, or by a shell without job control): no shell would continue it, and the system
    // does not stop such a group anyway.
    struct sigaction current;
    if (sigaction(SIGTSTP, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return false;
    if (getpgrp() == getsid(0)) return false;
    suspend(true);
    return true;
}

bool terminalTooSmall() {
    uint32_t c, r;
    return opened && terminalSize(&c, &r) && (c < kMinCols || r < kMinRows);
}

bool terminalFitGrid() {
    uint32_t c, r;
    if (opened && gridSizeFor(&c, &r) && (c != displayCols() || r != displayRows()))
        return displayResize(c, r);
    return true;
}

uint32_t terminalTakeEvents() {
    if (!opened) return 0;
    actOnSignals(false);
    if (signalTake(Pending::Resize)) {
        // The grid keeps its size until the editor lays itself out anew (terminalFitGrid): a
        // prompt shown meanwhile stays whole on the terminal, cut only where it shrank.
        uint32_t c, r;
        if (gridSizeFor(&c, &r) && (c != displayCols() || r != displayRows()))
            events |= EventResize;
    }
    uint32_t e = events;
    events = 0;
    return e;
}

// --- running a program -----------------------------------------------------------------------

int terminalRunProgram(const char* const argv[]) {
    if (!argv || !argv[0]) return -1;
    bool wasRaw = rawOn;
    // Ignored before the cooked mode comes: from then on a Ctl-C or Ctl-\ is the program's.
    struct sigaction ign, oldInt, oldQuit;
    std::memset(&ign, 0, sizeof ign);
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGINT, &ign, &oldInt);
    sigaction(SIGQUIT, &ign, &oldQuit);
    terminalLeaveScreen();

    int status = -1, runError = 0;
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) == 0) {
        pid_t pid = fork();
        if (pid == 0) {
            struct sigaction dfl;
            std::memset(&dfl, 0, sizeof dfl);
            dfl.sa_handler = SIG_DFL;
            sigemptyset(&dfl.sa_mask);
            for (int s : {SIGINT, SIGQUIT, SIGXFSZ, SIGTSTP}) sigaction(s, &dfl, nullptr);
            close(errPipe[0]);
            execvp(argv[0], const_cast<char* const*>(argv));
            int e = errno;
            ssize_t ignored = write(errPipe[1], &e, sizeof e);
            (void)ignored;
            _exit(127);
        }
        close(errPipe[1]);
        if (pid > 0) {
            int e = 0;
            ssize_t r;
            do r = read(errPipe[0], &e, sizeof e);
            while (r < 0 && errno == EINTR);
            bool started = r == 0;
            int st = 0;
            for (;;) {
                pid_t w = waitpid(pid, &st, WUNTRACED);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    started = false;
                    break;
                }
                if (WIFSTOPPED(st)) {
                    // Ctl-Z in the child: the editor stops with it, and both go on together.
                    raise(SIGSTOP);
                    kill(pid, SIGCONT);
                    continue;
                }
                break;
            }
            if (started) status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            else runError = e ? e : ECHILD;
        } else {
            runError = errno;
        }
        close(errPipe[0]);
    } else {
        runError = errno;
    }
    // A stop meant for the child is not one for the editor.
    signalTake(Pending::Stop);
    // Raw before the editor's own handlers come back: a Ctl-C typed as the program ends is then
    // the program's (ignored here), never an end of the editor.
    if (wasRaw) setRawNow();
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    shownValid = false;
    if (status < 0) errno = runError;
    return status;
}

void terminalSetCaps(const TermCaps& c) { caps = c; }

void resetTerminal() {
    caps = kXtermCaps;
    memFree(shown);
    shown = nullptr;
    shownCells = 0;
    shownValid = false;
    termState = TermState{0, 0, true};
    shownTermCols = shownTermRows = 0;
    tooSmallShown = false;
    uint8_t erase = decoder.erase;
    decoder = KeyDecoder{};
    decoder.erase = erase;
    escDeadline = 0;
    quietSince = 0;
    events = 0;
    kept.clear();
    normalHeld = false;
    fieldOn = false;
    fieldShown.clear();
}

const Backend terminalBackend = {
    .open = terminalOpenConsole,
    .peekKey = terminalPeekKey,
    .readKey = terminalReadKey,
    .waitKey = terminalWaitKey,
    .takeEvents = terminalTakeEvents,
    .suspend = terminalSuspend,
    .fitGrid = terminalFitGrid,
    .setRows = [](uint32_t) { return true; },   // the terminal's size belongs to the user
    .tooSmall = terminalTooSmall,
    .flush = terminalFlush,
    .invalidate = terminalInvalidate,
    .rawMode = terminalRaw,
    .leaveScreen = terminalLeaveScreen,
    .onEditorScreen = terminalOnScreen,
    .holdNormalScreen = terminalHoldNormalScreen,
    .mouseReporting = terminalMouseReporting,
    .clipboard = terminalClipboard,
    .promptField = terminalPromptField,
    .promptEnds = terminalPromptEnds,
    .writeNormal = terminalWriteNormal,
    .writeNormalName = terminalWriteNormalName,
    .followsLocale = true,
    .bell = terminalBell,
    .now = localNow,
    .clockMs = monotonicMs,
    .runProgram = terminalRunProgram,
    .endSignal = terminalEndSignal,
    .endBySignal = terminalEndBySignal,
    .writeCrashText = writeStandardOutput,
    .exit = terminalExit,
};
