// The terminal back end: raw mode, the alternate screen, signals, the key decoder over the
// terminal's bytes and the diffed screen.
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
#include <vector>

#include "core/memory.h"
#include "platform/cp437.h"
#include "platform/input.h"
#include "platform/keydecode.h"
#include "platform/system.h"
#include "platform/utf8.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace {
constexpr int kEscTimeoutMs = 50;
// A paste whose end marker was lost ends when no byte has come for this long.
constexpr int kPasteTimeoutMs = 1000;
// Bytes read at a time; reading waits until the key queue has room for them all, so a paste
// larger than the queue stays in the kernel until the editor has taken its keys.
constexpr size_t kReadChunk = 4096;
static_assert(kKeyQueue >= kReadChunk + kMaxEscapeBytes + 2, "an empty queue takes a whole chunk");
constexpr std::string_view kEnterModes = "\x1b[?1049h\x1b[?2004h\x1b[?1036h";
constexpr std::string_view kResetModes = "\x1b[0m\x1b[?25h\x1b[?2004l\x1b[?1036l";
constexpr std::string_view kLeaveAlt = "\x1b[?1049l";
constexpr std::string_view kClearAll = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view kTooSmall = "Terminal too small";

const int inFd = 0;
const int outFd = 1;
bool opened = false;
struct termios savedTios, rawTios;
bool rawOn = false;
bool onScreen = false;
bool normalHeld = false;   // the user's normal screen is in use: flushes keep off the editor's
bool clearOnLeave = false;   // no alternate screen: clear it instead when leaving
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

// Signals: the handlers record, the input loop acts. The pipe wakes a poll() that a signal
// arriving just before it would not interrupt.
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t sigEnd = 0, sigWinch = 0, sigCont = 0, sigTstp = 0;
bool inputGone = false;      // the terminal hung up or failed: it is not read again
void (*crashHook)(int) = nullptr;
volatile sig_atomic_t crashSaving = 0;   // the crash hook runs (a fault inside it skips it)
// The crash path may only read these and the precomputed bytes.
volatile sig_atomic_t asyncRaw = 0, asyncScreen = 0;
char asyncLeave[64];
size_t asyncLeaveLen = 0;

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
struct sigaction prevCrash[std::size(kCrashSignals)];
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
alignas(16) char altStack[64 * 1024];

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

// --- signals ----------------------------------------------------------------------------------

void recordSignal(int s) {
    int saved = errno;
    if (s == SIGWINCH) sigWinch = 1;
    else if (s == SIGCONT) sigCont = 1;
    else if (s == SIGTSTP) sigTstp = 1;
    else sigEnd = s;
    if (wakePipe[1] >= 0) {
        ssize_t ignored = write(wakePipe[1], "s", 1);
        (void)ignored;
    }
    errno = saved;
}

// Async-signal-safe: the precomputed leave bytes and tcsetattr only.
void restoreTerminalAsync() {
    if (asyncScreen) {
        asyncScreen = 0;
        size_t n = asyncLeaveLen;
        const char* p = asyncLeave;
        while (n > 0) {
            ssize_t w = write(outFd, p, n);
            if (w <= 0) break;
            p += w;
            n -= size_t(w);
        }
    }
    if (asyncRaw) {
        asyncRaw = 0;
        tcsetattr(inFd, TCSANOW, &savedTios);
    }
}

// SIG_DFL or SIG_IGN for the signal, with no flags and no mask.
void setPlainAction(int s, void (*handler)(int)) {
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    sigaction(s, &act, nullptr);
}

void setDefaultAndRaise(int s) {
    setPlainAction(s, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, s);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(s);
}

// The crash hook, once: a fault while it runs comes back here and goes on without it.
void runCrashHook(int s) {
    if (crashSaving || !crashHook) return;
    crashSaving = 1;
    crashHook(s);
}

void crashHandler(int s, siginfo_t* info, void* context) {
    restoreTerminalAsync();
    runCrashHook(s);
    // A real fault goes on to the handler that was there before (the sanitizer's, which
    // reports it); a signal sent by someone, or no such handler, ends with the default action.
    for (size_t i = 0; i < std::size(kCrashSignals); i++) {
        if (kCrashSignals[i] != s) continue;
        const struct sigaction& prev = prevCrash[i];
        bool fault = info && info->si_code > 0;
        if (fault && (prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
            prev.sa_sigaction(s, info, context);
            return;
        }
        if (fault && !(prev.sa_flags & SA_SIGINFO) && prev.sa_handler != SIG_DFL &&
            prev.sa_handler != SIG_IGN) {
            prev.sa_handler(s);
            return;
        }
    }
    setDefaultAndRaise(s);
}

void sanitizerDeath() {
    restoreTerminalAsync();
    runCrashHook(SIGABRT);
}

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer report ends the process on its own path: give the terminal back there too. Each
// sanitizer runtime (ASan, UBSan) keeps its own death callback, so every loaded one gets it.
int registerDeathCallback(struct dl_phdr_info* info, size_t, void*) {
    using Setter = void (*)(void (*)());
    void* h = dlopen(info->dlpi_name && *info->dlpi_name ? info->dlpi_name : nullptr,
                     RTLD_LAZY | RTLD_NOLOAD);
    if (!h) return 0;
    if (void* f = dlsym(h, "__sanitizer_set_death_callback"))
        reinterpret_cast<Setter>(f)(sanitizerDeath);
    dlclose(h);
    return 0;
}
#endif

void installRecorder(int s, bool keepIgnored) {
    struct sigaction sa, old;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = recordSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (keepIgnored && sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    sigaction(s, &sa, nullptr);
}

void installSignals() {
    if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
    // A user who started the editor with nohup keeps SIGHUP (and the others) ignored.
    for (int s : kEndSignals) installRecorder(s, true);
    installRecorder(SIGWINCH, false);
    installRecorder(SIGCONT, false);
    installRecorder(SIGTSTP, true);

    setPlainAction(SIGXFSZ, SIG_IGN);

    // The crash handler must run even when the stack overflowed.
    stack_t old;
    if (sigaltstack(nullptr, &old) == 0 && (old.ss_flags & SS_DISABLE)) {
        stack_t st;
        st.ss_sp = altStack;
        st.ss_size = sizeof altStack;
        st.ss_flags = 0;
        sigaltstack(&st, nullptr);
    }
    for (size_t i = 0; i < std::size(kCrashSignals); i++) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = crashHandler;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
        sigaction(kCrashSignals[i], &sa, &prevCrash[i]);
    }
#if defined(__SANITIZE_ADDRESS__)
    dl_iterate_phdr(registerDeathCallback, nullptr);
#else
    (void)sanitizerDeath;
#endif
}

// The grid for the terminal's size: at least the smallest one the editor lays out.
bool gridSizeFor(uint32_t* cols, uint32_t* rows) {
    if (!terminalSize(cols, rows)) return false;
    *cols = std::max(*cols, kMinCols);
    *rows = std::max(*rows, kMinRows);
    return true;
}

void drainWakePipe() {
    if (wakePipe[0] < 0) return;
    char buf[64];
    while (read(wakePipe[0], buf, sizeof buf) > 0) {
    }
}

[[noreturn]] void endBySignal(int s) {
    // An ending editor leaves no prompt of its own behind as the terminal's last line.
    terminalPromptEnds(true);
    terminalLeaveScreen();
    setDefaultAndRaise(s);
    _exit(128 + s);   // the signal was ignored when the editor started (nohup)
}

void setRawNow() {
    if (!opened) return;
    tcsetattr(inFd, TCSADRAIN, &rawTios);
    rawOn = true;
    asyncRaw = 1;
}

// Stopped from outside (SIGTSTP): give the terminal back, stop, and take it again on SIGCONT.
void suspend() {
    bool wasRaw = rawOn;
    terminalLeaveScreen();
    struct sigaction dfl, mine;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &mine);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &mine, nullptr);
    if (wasRaw) setRawNow();
    shownValid = false;
    events |= EventRepaint;
    sigWinch = 1;
}

// Continued (after SIGSTOP or our own stop): the shell may have changed the modes meanwhile.
void resumed() {
    if (rawOn) setRawNow();
    if (onScreen) writeAll(outFd, kEnterModes.data(), kEnterModes.size());
    shownValid = false;
    events |= EventRepaint;
    sigWinch = 1;   // the size may have changed while stopped
}

// mayEnd: the caller waits for a key, so an ending signal is acted on now (see platformActOnEnd);
// a peek leaves it for the next read.
void actOnSignals(bool mayEnd) {
    drainWakePipe();
    if (sigEnd && mayEnd) {
        platformRunEndingHook(sigEnd);
        endBySignal(sigEnd);
    }
    if (sigTstp) {
        sigTstp = 0;
        suspend();
    }
    if (sigCont) {
        sigCont = 0;
        resumed();
    }
}

// --- input -----------------------------------------------------------------------------------

void ensureRaw() {
    if (opened && !rawOn) setRawNow();
}

// The terminal is gone (end of file, a read error, a hang-up): as a SIGHUP, acted on at the next
// key read; the terminal is not read again meanwhile, so nothing spins on it.
void hangUp() {
    inputGone = true;
    if (!sigEnd) sigEnd = SIGHUP;
}

// Waits up to timeoutMs (-1: no limit) for terminal bytes or a signal, and decodes what came.
// The terminal is read only while the key queue has room for a whole chunk: what does not fit
// waits in the kernel (and in the terminal), so input never needs memory of its own.
void readInput(int timeoutMs) {
    bool canRead = !inputGone && decoderRoom(decoder) >= kReadChunk;
    if (!canRead) quietSince = 0;   // not looking: bytes may well be waiting
    int64_t start = nowMs();
    struct pollfd p[2] = {{canRead ? inFd : -1, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    int n = poll(p, wakePipe[0] >= 0 ? 2 : 1, timeoutMs);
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

// PC colour order (blue is 1, red 4) to ANSI order (red is 1, blue 4).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int fgCode(int colour) { return (colour < 8 ? 30 : 90) + kAnsi[colour & 7]; }
int bgCode(int colour) { return (colour < 8 ? 40 : 100) + kAnsi[colour & 7]; }

// The output of a flush: bytes gathered in a fixed block and written to the terminal whenever it
// fills, so drawing never allocates.
struct TerminalSink {
    char bytes[65536];
    size_t used = 0;
    void flush() {
        writeAll(outFd, bytes, used);
        used = 0;
    }
    void append(const char* p, size_t n) {
        while (n > 0) {
            if (used == sizeof bytes) flush();
            size_t k = std::min(n, sizeof bytes - used);
            std::memcpy(bytes + used, p, k);
            used += k;
            p += k;
            n -= k;
        }
    }
};
TerminalSink terminalSink;

void append(std::string& out, const char* p, size_t n) { out.append(p, n); }
void append(TerminalSink& out, const char* p, size_t n) { out.append(p, n); }
template <class Out> void append(Out& out, std::string_view s) { append(out, s.data(), s.size()); }
template <class Out> void append(Out& out, char c) { append(out, &c, 1); }

template <class Out> void appendNum(Out& out, uint32_t n) {
    char buf[12];
    int len = std::snprintf(buf, sizeof buf, "%u", n);
    append(out, buf, size_t(len));
}

size_t digits(uint32_t n) {
    size_t d = 1;
    while (n >= 10) {
        n /= 10;
        d++;
    }
    return d;
}

// A cell that shows no glyph: only its background is seen, whatever its foreground.
bool isBlank(const Cell& c) { return c.ch == ' ' || c.ch == 0; }
int background(uint8_t attr) { return attr >> 4; }

// Whether the terminal shows the two cells alike: the same glyph in the same colours, or both
// blank on the same background.
bool sameLook(const Cell& a, const Cell& b) {
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    if (x == y) return true;
    if (isBlank(a) || isBlank(b))
        return isBlank(a) && isBlank(b) && background(a.attr) == background(b.attr);
    return false;
}

size_t glyphBytes(uint32_t ch) {
    static uint8_t length[256];
    if (!length[uint8_t('A')])
        for (int b = 0; b < 256; b++) length[b] = uint8_t(std::strlen(cp437ToUtf8(uint8_t(b))));
    if (ch < 0x100) return length[ch];
    char buf[kGlyphMax];
    return cellGlyph(ch, buf);
}

// A cell of a wide character (either half), which is written only whole.
bool isWidePart(const Cell& c) { return isWideTail(c) || isWideHead(c); }

// CSI n X, the n left out when it is 1.
size_t csiCost(uint32_t n) { return n == 1 ? 3 : 3 + digits(n); }

template <class Out> void appendCsi(Out& out, uint32_t n, char final) {
    append(out, "\x1b[");
    if (n != 1) appendNum(out, n);
    append(out, final);
}

size_t cupCost(uint32_t col, uint32_t row) {
    size_t n = 3;
    if (row > 0 || col > 0) n += digits(row + 1);
    if (col > 0) n += 1 + digits(col + 1);
    return n;
}

template <class Out> void appendCup(Out& out, uint32_t col, uint32_t row) {
    append(out, "\x1b[");
    if (row > 0 || col > 0) appendNum(out, row + 1);
    if (col > 0) {
        append(out, ';');
        appendNum(out, col + 1);
    }
    append(out, 'H');
}

// Cells inserted or deleted at once when a row's tail moved sideways (typing, deleting).
constexpr uint32_t kMaxShift = 16;

// Writes the bytes that make the terminal show `want`, row by row, keeping track of what it
// shows (`shown`, when there is room for it), where its cursor is and which colours are in force.
// Every cell reaches the terminal through glyph(); blanks may also come from an erase.
template <class Out> struct Encoder {
    Out& out;
    TermState& st;            // cursor and colours (PC colour numbers, -1 unknown)
    uint32_t cols;
    bool rightEdge;           // the rows end at the terminal's right edge
    bool known;               // st.col and st.row hold
    bool pendingWrap = false; // a glyph went into the last column: the cursor waits there to wrap
    uint32_t endCol = 0, endRow = 0;   // where the cursor must end
    // The cursor saved by DECSC on endRow at savedCol, with the colours then in force.
    bool saved = false;
    uint32_t savedCol = 0;
    int savedFg = -1, savedBg = -1;

    // Which cell of the row the terminal shows (null: every cell is `erased`), and the row wanted.
    Cell* shownRow = nullptr;
    const Cell* wantRow = nullptr;
    Cell erased{' ', 0x07};

    Cell shownAt(uint32_t c) const { return shownRow ? shownRow[c] : erased; }
    void setShown(uint32_t c, const Cell& cell) {
        if (shownRow) shownRow[c] = cell;
    }
    Cell blankInForce() const { return Cell{' ', uint8_t((st.bg << 4) | (st.fg < 0 ? 7 : st.fg))}; }

    // --- colours

    // What setColours would write: the colours of a, only the background for a blank.
    size_t colourCost(const Cell& c) const {
        int fg = c.attr & 0x0F, bg = background(c.attr);
        bool needFg = !isBlank(c) && st.fg != fg, needBg = st.bg != bg;
        if (st.fg < 0 || st.bg < 0) return 4 + 3 + 4;   // reset and both: ESC [ 0 ; f ; b m
        if (!needFg && !needBg) return 0;
        return 3 + (needFg ? digits(uint32_t(fgCode(fg))) : 0) + (needBg ? digits(uint32_t(bgCode(bg))) : 0) +
               (needFg && needBg ? 1 : 0);
    }

    void setColours(const Cell& c) {
        int fg = c.attr & 0x0F, bg = background(c.attr);
        if (st.fg < 0 || st.bg < 0) {
            // Unknown colours: a reset first, so no attribute of an earlier program stays.
            append(out, "\x1b[0;");
            appendNum(out, uint32_t(fgCode(fg)));
            append(out, ';');
            appendNum(out, uint32_t(bgCode(bg)));
            append(out, 'm');
            st.fg = fg;
            st.bg = bg;
            return;
        }
        // A blank needs only its background; its foreground comes along when that changes anyway.
        bool needBg = st.bg != bg, needFg = st.fg != fg && (!isBlank(c) || needBg);
        if (!needFg && !needBg) return;
        append(out, "\x1b[");
        if (needFg) appendNum(out, uint32_t(fgCode(fg)));
        if (needFg && needBg) append(out, ';');
        if (needBg) appendNum(out, uint32_t(bgCode(bg)));
        append(out, 'm');
        if (needFg) st.fg = fg;
        st.bg = bg;
    }

    // --- the cursor

    // Bytes of rewriting cells [from, to) of the row as they already show, with the colours in
    // force; more than `limit` (or impossible) gives limit + 1.
    size_t rewriteCost(uint32_t from, uint32_t to, size_t limit) const {
        size_t bytes = 0;
        for (uint32_t i = from; i < to && bytes <= limit; i++) {
            const Cell& w = wantRow[i];
            if (isWidePart(w)) return limit + 1;   // a half cannot be written over alone
            bool asShown = sameLook(shownAt(i), w);
            bool colours = isBlank(w) ? st.bg == background(w.attr)
                                      : st.fg == (w.attr & 0x0F) && st.bg == background(w.attr);
            if (!asShown || !colours) return limit + 1;
            bytes += glyphBytes(w.ch);
        }
        return bytes <= limit ? bytes : limit + 1;
    }

    enum class Sideways : uint8_t { None, Return, Back, Left, Right, Rewrite, ReturnRight };

    // The cheapest way along a row from column `from` to `to`, and its bytes.
    Sideways sideways(uint32_t from, uint32_t to, size_t* bytes) const {
        *bytes = 0;
        if (from == to) return Sideways::None;
        if (to == 0) {
            *bytes = 1;
            return Sideways::Return;
        }
        if (to < from) {
            uint32_t n = from - to;
            Sideways best = Sideways::Left;
            *bytes = csiCost(n);
            if (n < *bytes) {
                best = Sideways::Back;
                *bytes = n;
            }
            if (1 + csiCost(to) < *bytes) {
                best = Sideways::ReturnRight;
                *bytes = 1 + csiCost(to);
            }
            return best;
        }
        *bytes = csiCost(to - from);
        size_t rewrite = wantRow ? rewriteCost(from, to, *bytes - 1) : *bytes;
        if (rewrite < *bytes) {
            *bytes = rewrite;
            return Sideways::Rewrite;
        }
        return Sideways::Right;
    }

    // Bytes of the move along the row that sideways() chose.
    void alongRow(Sideways how, uint32_t fromCol, uint32_t c) {
        switch (how) {
        case Sideways::None: break;
        case Sideways::Return: append(out, '\r'); break;
        case Sideways::Back: append(out, std::string_view("\b\b\b", fromCol - c)); break;
        case Sideways::Left: appendCsi(out, fromCol - c, 'D'); break;
        case Sideways::Right: appendCsi(out, c - fromCol, 'C'); break;
        case Sideways::ReturnRight:
            append(out, '\r');
            appendCsi(out, c, 'C');
            break;
        case Sideways::Rewrite:
            for (uint32_t i = fromCol; i < c; i++) appendGlyph(wantRow[i].ch);
            break;
        }
    }

    // The cursor is saved (DECSC, with the colours in force) as it leaves the row it must end on
    // for another, when coming back by DECRC is no dearer than an absolute move: a change near the
    // cursor and one in the status line then cost two bytes to return, and the colours of the
    // text come back with it.
    void maybeSave(uint32_t r) {
        if (saved || !known || pendingWrap || st.row != endRow || r == endRow) return;
        size_t along;
        const Cell* row = wantRow;
        wantRow = nullptr;   // no rewriting: that row may change before the return
        sideways(st.col, endCol, &along);
        wantRow = row;
        if (4 + along > cupCost(endCol, endRow)) return;
        append(out, "\x1b" "7");
        saved = true;
        savedCol = st.col;
        savedFg = st.fg;
        savedBg = st.bg;
    }

    void moveTo(uint32_t c, uint32_t r) {
        if (known && !pendingWrap && st.col == c && st.row == r) return;
        maybeSave(r);
        if (!known) {
            appendCup(out, c, r);
        } else {
            // Relative: a CR first out of the wait to wrap; then down (LF keeps the column) or up,
            // then along the row.
            uint32_t fromCol = pendingWrap ? 0 : st.col;
            size_t rel = pendingWrap ? 1 : 0;
            uint32_t dy = r > st.row ? r - st.row : st.row - r;
            size_t vertical = dy == 0 ? 0 : (r > st.row && dy <= 3) ? dy : csiCost(dy);
            size_t along;
            Sideways how = sideways(fromCol, c, &along);
            rel += vertical + along;
            size_t restoreAlong = 0;
            Sideways restoreHow = Sideways::None;
            bool restore = saved && r == endRow;
            if (restore) {
                const Cell* row = wantRow;
                wantRow = nullptr;
                restoreHow = sideways(savedCol, c, &restoreAlong);
                wantRow = row;
                restore = 2 + restoreAlong <= std::min(rel, cupCost(c, r));
            }
            if (restore) {
                // Back to the saved place, the colours of then in force again.
                append(out, "\x1b" "8");
                saved = false;
                st.fg = savedFg;
                st.bg = savedBg;
                alongRow(restoreHow, savedCol, c);
            } else if (cupCost(c, r) <= rel) {
                appendCup(out, c, r);
            } else {
                if (pendingWrap) append(out, '\r');
                if (r > st.row && dy <= 3) append(out, std::string_view("\n\n\n", dy));
                else if (r > st.row) appendCsi(out, dy, 'B');
                else if (r < st.row) appendCsi(out, dy, 'A');
                alongRow(how, fromCol, c);
            }
        }
        known = true;
        pendingWrap = false;
        st.col = c;
        st.row = r;
    }

    // --- cells

    void appendGlyph(uint32_t ch) {
        char buf[kGlyphMax];
        append(out, buf, cellGlyph(ch, buf));
    }

    // The one place a cell's glyph is written: at the cursor, which moves on (at the last column
    // of the terminal it waits there to wrap). A wide character covers its right half too.
    void glyph(const Cell& cell) {
        uint32_t width = 1;
        if (isWideHead(cell) && st.col + 1 < cols && isWideTail(wantRow[st.col + 1])) {
            width = 2;
            appendGlyph(cell.ch);
            setShown(st.col + 1, wantRow[st.col + 1]);
        } else if (isWidePart(cell)) {
            append(out, ' ');   // a half without its other half (the grid keeps none)
        } else {
            appendGlyph(cell.ch);
        }
        setShown(st.col, cell);
        if (st.col + width < cols || !rightEdge) st.col += width;
        else {
            st.col = cols - 1;
            pendingWrap = true;
        }
    }

    // Writes cell c; a right half is written with the character it belongs to.
    void put(uint32_t c, uint32_t r) {
        if (c > 0 && isWideTail(wantRow[c]) && isWideHead(wantRow[c - 1])) c--;
        moveTo(c, r);
        setColours(wantRow[c]);
        glyph(wantRow[c]);
    }

    // Blanks in the colours of `like` from the cursor to the row's end (EL).
    void eraseToEnd(const Cell& like) {
        setColours(Cell{' ', like.attr});
        append(out, "\x1b[K");
        for (uint32_t i = st.col; i < cols; i++) setShown(i, blankInForce());
    }

    // n blanks inserted at the cursor, the rest of the row moving right (ICH), or n cells deleted
    // there, the rest moving left and blanks coming in at the row's end (DCH); both in the
    // background in force.
    void insertCells(uint32_t n) {
        appendCsi(out, n, '@');
        if (!shownRow) return;
        std::memmove(shownRow + st.col + n, shownRow + st.col, (cols - st.col - n) * sizeof(Cell));
        for (uint32_t i = 0; i < n; i++) shownRow[st.col + i] = blankInForce();
    }

    void deleteCells(uint32_t n) {
        appendCsi(out, n, 'P');
        if (!shownRow) return;
        std::memmove(shownRow + st.col, shownRow + st.col + n, (cols - st.col - n) * sizeof(Cell));
        for (uint32_t i = cols - n; i < cols; i++) shownRow[i] = blankInForce();
    }
};

// Glyph bytes of the cells of [from, to) that the terminal does not show yet.
template <class E> size_t writeCost(const E& e, uint32_t from, uint32_t to) {
    size_t bytes = 0;
    for (uint32_t i = from; i < to; i++)
        if (!sameLook(e.shownAt(i), e.wantRow[i])) bytes += glyphBytes(e.wantRow[i].ch);
    return bytes;
}

// When the row's tail from c0 on shows as wanted once moved sideways by a few cells, moves it
// there with ICH or DCH: typing or deleting inside a line then costs the typed cells, not the
// whole tail.
template <class E> void shiftTail(E& e, uint32_t c0, uint32_t r) {
    const Cell* w = e.wantRow;
    const Cell* s = e.shownRow;
    uint32_t cols = e.cols;
    // Terminals differ in what a shift does to a wide character: rows with one are written.
    for (uint32_t i = c0 > 0 ? c0 - 1 : 0; i < cols; i++)
        if (isWidePart(w[i]) || isWidePart(s[i])) return;
    size_t best = writeCost(e, c0, cols);
    uint32_t insert = 0, remove = 0;
    for (uint32_t k = 1; k <= kMaxShift && c0 + k < cols; k++) {
        size_t cost = csiCost(k) + 8;   // the sequence, and perhaps colours
        if (cost >= best) break;
        bool ins = true, del = true;
        for (uint32_t i = c0 + k; i < cols && ins; i++) ins = sameLook(s[i - k], w[i]);
        for (uint32_t i = c0; i + k < cols && del; i++) del = sameLook(s[i + k], w[i]);
        if (ins) {
            size_t c = cost;
            for (uint32_t i = c0; i < c0 + k; i++) c += glyphBytes(w[i].ch);
            if (c < best) {
                best = c;
                insert = k;
                remove = 0;
            }
        }
        if (del) {
            size_t c = cost;
            const Cell& fill = w[cols - 1];
            for (uint32_t i = cols - k; i < cols; i++)
                if (!isBlank(w[i]) || background(w[i].attr) != background(fill.attr)) c += glyphBytes(w[i].ch);
            if (c < best) {
                best = c;
                remove = k;
                insert = 0;
            }
        }
    }
    if (!insert && !remove) return;
    e.moveTo(c0, r);
    if (insert) {
        e.setColours(w[c0]);   // the blanks come in the colours of the first new cell
        e.insertCells(insert);
    } else {
        e.setColours(Cell{' ', w[cols - 1].attr});   // and here in those of the row's end
        e.deleteCells(remove);
    }
}

// One row: the cells that do not show as wanted yet, a trailing run of blanks by EL when that is
// shorter, a moved tail by ICH or DCH.
template <class E> void encodeRow(E& e, uint32_t r) {
    const Cell* w = e.wantRow;
    uint32_t cols = e.cols;
    uint32_t c0 = 0;
    while (c0 < cols && sameLook(e.shownAt(c0), w[c0])) c0++;
    if (c0 == cols) return;
    if (e.shownRow && e.rightEdge) shiftTail(e, c0, r);
    // Blanks on one background up to the row's end: erased at once when that is cheaper.
    uint32_t end = cols;
    if (e.rightEdge && isBlank(w[cols - 1])) {
        uint32_t j = cols;
        while (j > c0 && isBlank(w[j - 1]) && background(w[j - 1].attr) == background(w[cols - 1].attr)) j--;
        while (j < cols && sameLook(e.shownAt(j), w[j])) j++;
        size_t blanks = 0;
        for (uint32_t i = j; i < cols; i++) blanks += sameLook(e.shownAt(i), w[i]) ? 0 : 1;
        // The colours in force at the erase are those of the last cell written before it.
        size_t colours = e.colourCost(w[cols - 1]);
        for (uint32_t k = j; k > c0; k--)
            if (!sameLook(e.shownAt(k - 1), w[k - 1])) {
                int bg = background(w[k - 1].attr), want = background(w[cols - 1].attr);
                colours = bg == want ? 0 : 3 + digits(uint32_t(bgCode(want)));
                break;
            }
        if (j < cols && 3 + colours < blanks) end = j;
    }
    for (uint32_t c = c0; c < end; c++)
        if (!sameLook(e.shownAt(c), w[c])) e.put(c, r);
    if (end < cols) {
        e.moveTo(end, r);
        e.eraseToEnd(w[cols - 1]);
    }
}

// The background most blanks of the grid have, as the attribute of the first such blank (the
// first cell's when there is no blank).
uint8_t commonBlank(const Cell* want, size_t stride, uint32_t cols, uint32_t rows, uint32_t* count) {
    uint32_t byBg[16] = {};
    int attrOf[16];
    std::fill_n(attrOf, 16, -1);
    for (uint32_t r = 0; r < rows; r++)
        for (uint32_t c = 0; c < cols; c++) {
            const Cell& x = want[r * stride + c];
            if (!isBlank(x)) continue;
            byBg[background(x.attr)]++;
            if (attrOf[background(x.attr)] < 0) attrOf[background(x.attr)] = x.attr;
        }
    int best = 0;
    for (int b = 1; b < 16; b++)
        if (byBg[b] > byBg[best]) best = b;
    *count = byBg[best];
    return byBg[best] ? uint8_t(attrOf[best]) : want[0].attr;
}

// terminalEncodeDiff for any output, with `want` rows `stride` cells apart. `shown` is what the
// terminal shows when `known` (else it is unknown: the screen is erased first, and `shown`, when
// there is one, receives what that leaves); it ends as what the terminal then shows.
template <class Out>
void encodeDiff(Cell* shown, bool shownKnown, const Cell* want, size_t stride, uint32_t cols,
                uint32_t rows, uint32_t cx, uint32_t cy, bool cursorVisible, bool rightEdge,
                Out& out, TermState& st) {
    if (cols == 0 || rows == 0) return;
    cx = std::min(cx, cols - 1);
    cy = std::min(cy, rows - 1);
    bool repaint = !shown || !shownKnown;
    Encoder<Out> e{out, st, cols, rightEdge, true};
    e.endCol = cx;
    e.endRow = cy;
    // Rows the terminal shows exactly as wanted are passed over at once.
    auto rowSame = [&](uint32_t r) {
        return std::memcmp(shown + size_t(r) * cols, want + r * stride, cols * sizeof(Cell)) == 0;
    };
    uint32_t changed = 0;
    if (!repaint)
        for (uint32_t r = 0; r < rows; r++) {
            if (rowSame(r)) continue;
            for (uint32_t c = 0; c < cols; c++)
                changed += sameLook(shown[size_t(r) * cols + c], want[r * stride + c]) ? 0 : 1;
        }
    // A screen mostly cleared (another screen, a box gone) is cheaper erased and filled in.
    uint32_t blanks = 0;
    uint8_t eraseAttr = 0x07;
    if (repaint || changed > cols + 16) eraseAttr = commonBlank(want, stride, cols, rows, &blanks);
    bool erase = repaint || cols * rows - blanks + 16 < changed;
    if (erase) {
        if (repaint) {
            append(out, "\x1b[H");
            st.col = st.row = 0;
        }
        e.setColours(Cell{' ', eraseAttr});
        append(out, "\x1b[2J");
        e.erased = e.blankInForce();
        if (shown) std::fill_n(shown, size_t(cols) * rows, e.erased);
    }
    for (uint32_t r = 0; r < rows; r++) {
        if (!repaint && !erase && rowSame(r)) continue;
        e.wantRow = want + r * stride;
        e.shownRow = shown ? shown + size_t(r) * cols : nullptr;
        encodeRow(e, r);
    }
    e.wantRow = nullptr;
    e.shownRow = nullptr;
    e.moveTo(cx, cy);
    if (repaint || st.visible != cursorVisible)
        append(out, std::string_view(cursorVisible ? "\x1b[?25h" : "\x1b[?25l"));
    st.col = cx;
    st.row = cy;
    st.visible = cursorVisible;
}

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
            append(out, kClearAll);
            append(out, kTooSmall.substr(0, termCols));
            append(out, "\x1b[?25l");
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
    encodeDiff(shownValid ? shown : nullptr, known, want, gc, cols, rows, cx, cy,
               displayCursorVisible(), cols == termCols, out, termState);
}
}  // namespace

void terminalEncodeDiff(Cell* shownCells, const Cell* want, uint32_t cols, uint32_t rows,
                        uint32_t cx, uint32_t cy, bool cursorVisible, std::string& out,
                        TermState* state) {
    TermState fresh{cx, cy, cursorVisible};
    encodeDiff(shownCells, shownCells != nullptr, want, cols, cols, rows, cx, cy, cursorVisible, true,
               out, state ? *state : fresh);
}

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

    // The Linux console and GNU screen (without altscreen) have no alternate screen.
    const char* term = std::getenv("TERM");
    std::string_view t = term ? term : "";
    bool gnuScreen = std::getenv("STY") && !std::getenv("TMUX") && t.substr(0, 6) == "screen";
    clearOnLeave = t == "linux" || t.substr(0, 6) == "linux-" || gnuScreen;
    std::string leave(kResetModes);
    leave += clearOnLeave ? std::string(kClearAll) : std::string(kLeaveAlt);
    asyncLeaveLen = std::min(leave.size(), sizeof asyncLeave);
    std::memcpy(asyncLeave, leave.data(), asyncLeaveLen);

    if (!opened) installSignals();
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
        asyncRaw = 0;
    }
}

void terminalEnterScreen() {
    if (!opened) return;
    ensureRaw();
    writeAll(outFd, kEnterModes.data(), kEnterModes.size());
    onScreen = true;
    asyncScreen = 1;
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
        std::string leave(kResetModes);
        leave += clearOnLeave ? kClearAll : kLeaveAlt;
        writeAll(outFd, leave.data(), leave.size());
        onScreen = false;
        asyncScreen = 0;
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

int terminalEndSignal() { return int(sigEnd); }

void terminalEndBySignal(int s) { endBySignal(s); }

void terminalSetCrashHook(void (*hook)(int signal)) { crashHook = hook; }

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
        if (events || sigWinch) return false;
        if (decoderQueued(decoder)) return true;
        readInput(waitTimeout());
        checkTimeouts();
    }
}

uint32_t terminalQueuedKeys() { return decoderQueued(decoder); }

bool terminalFitGrid() {
    uint32_t c, r;
    if (opened && gridSizeFor(&c, &r) && (c != displayCols() || r != displayRows()))
        return displayResize(c, r);
    return true;
}

uint32_t terminalTakeEvents() {
    if (!opened) return 0;
    actOnSignals(false);
    if (sigWinch) {
        sigWinch = 0;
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
    sigTstp = 0;
    // Raw before the editor's own handlers come back: a Ctl-C typed as the program ends is then
    // the program's (ignored here), never an end of the editor.
    if (wasRaw) setRawNow();
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    shownValid = false;
    if (status < 0) errno = runError;
    return status;
}

void resetTerminal() {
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
    .flush = terminalFlush,
    .invalidate = terminalInvalidate,
    .fitGrid = terminalFitGrid,
    .setRows = [](uint32_t) { return true; },   // the terminal's size belongs to the user
    .rawMode = terminalRaw,
    .leaveScreen = terminalLeaveScreen,
    .onEditorScreen = terminalOnScreen,
    .holdNormalScreen = terminalHoldNormalScreen,
    .promptField = terminalPromptField,
    .promptEnds = terminalPromptEnds,
    .writeNormal = terminalWriteNormal,
    .writeNormalName = terminalWriteNormalName,
    .ownsNormalScreen = true,
    .followsLocale = true,
    .bell = terminalBell,
    .now = localNow,
    .runProgram = terminalRunProgram,
    .endSignal = terminalEndSignal,
    .endBySignal = terminalEndBySignal,
    .writeCrashText = writeStandardOutput,
    .exit = terminalExit,
};
