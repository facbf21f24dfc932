// The terminal's signal handling: recorders, the wake pipe, and the crash path.
#include "platform/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace {
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t sigEnd = 0, sigWinch = 0, sigCont = 0, sigTstp = 0;
void (*crashHook)(int) = nullptr;
volatile sig_atomic_t crashSaving = 0;   // the crash hook runs (a fault inside it skips it)
// The crash path may only read these and the precomputed bytes.
volatile sig_atomic_t asyncRaw = 0, asyncScreen = 0;
struct termios cookedTios;
char asyncLeave[64];
size_t asyncLeaveLen = 0;

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
struct sigaction prevCrash[std::size(kCrashSignals)];
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
alignas(16) char altStack[64 * 1024];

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
            ssize_t w = write(1, p, n);
            if (w <= 0) break;
            p += w;
            n -= size_t(w);
        }
    }
    if (asyncRaw) {
        asyncRaw = 0;
        tcsetattr(0, TCSANOW, &cookedTios);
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

volatile sig_atomic_t& flagOf(Pending what) {
    switch (what) {
    case Pending::Resize: return sigWinch;
    case Pending::Stop: return sigTstp;
    case Pending::Continue: break;
    }
    return sigCont;
}
}  // namespace

void signalsInstall() {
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

void signalsSetRestore(const struct termios& cooked, std::string_view leaveScreen) {
    cookedTios = cooked;
    asyncLeaveLen = std::min(leaveScreen.size(), sizeof asyncLeave);
    std::memcpy(asyncLeave, leaveScreen.data(), asyncLeaveLen);
}

void signalsNoteRaw(bool raw) { asyncRaw = raw; }
void signalsNoteScreen(bool shown) { asyncScreen = shown; }
void signalsSetCrashHook(void (*hook)(int signal)) { crashHook = hook; }

int signalWakeFd() { return wakePipe[0]; }

void signalsDrainWake() {
    if (wakePipe[0] < 0) return;
    char buf[64];
    while (read(wakePipe[0], buf, sizeof buf) > 0) {
    }
}

int signalEnd() { return int(sigEnd); }

void signalRecordHangUp() {
    if (!sigEnd) sigEnd = SIGHUP;
}

bool signalPending(Pending what) { return flagOf(what) != 0; }

bool signalTake(Pending what) {
    volatile sig_atomic_t& flag = flagOf(what);
    if (!flag) return false;
    flag = 0;
    return true;
}

void signalMark(Pending what) { flagOf(what) = 1; }

void signalDefaultAndRaise(int s) { setDefaultAndRaise(s); }
