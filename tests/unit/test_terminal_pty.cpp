// The terminal layer on a pseudo-terminal, in a child process: a crash gives the terminal back
// (out of the alternate screen, the saved cooked mode again) whether the sanitizers or the
// default action end the process; a program runs in cooked mode and the editor survives it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/keydecode.h"
#include "platform/terminal.h"

namespace {

enum class Crash { WildStore, NullStore, Abort, Term };

[[noreturn]] void crash(Crash how) {
    volatile uintptr_t wild = 16;
    switch (how) {
    case Crash::WildStore: *reinterpret_cast<volatile int*>(wild) = 1; break;
    case Crash::NullStore: *reinterpret_cast<volatile int*>(wild - 16) = 1; break;
    case Crash::Abort: std::abort();
    case Crash::Term:
        kill(getpid(), SIGTERM);
        // A recorded signal is acted on where the editor reads its keys (a peek only looks).
        terminalPeekKey();
        terminalReadKey();
        break;
    }
    _exit(99);
}

// What the child wrote to the terminal, its wait status, and the terminal's modes afterwards.
struct Outcome {
    std::string bytes;
    int status = 0;
    struct termios after {};
};

// Runs body in a child whose standard input and output are a fresh pseudo-terminal in cooked
// mode, with the terminal layer opened for TERM=term, raw and on its screen.
Outcome runInPty(const std::function<void()>& body, const char* term = "xterm-256color") {
    Outcome o;
    int master = -1, slave = -1;
    struct termios cooked {};
    cfmakeraw(&cooked);
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_iflag |= ICRNL;
    if (openpty(&master, &slave, nullptr, &cooked, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return o;
    }
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(devnull, 2);   // the sanitizer's report is not this test's output
        setenv("TERM", term, 1);
        if (!terminalOpen()) _exit(98);
        terminalRaw(true);
        terminalEnterScreen();
        body();
        _exit(97);
    }
    waitpid(pid, &o.status, 0);
    char buf[4096];
    for (;;) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        o.bytes.append(buf, size_t(n));
    }
    tcgetattr(slave, &o.after);
    close(master);
    close(slave);
    return o;
}

}  // namespace

TEST(TerminalCrash, EveryWayOfDyingRestoresTheTerminal) {
    struct Case {
        Crash how;
        const char* what;
    };
    const Case cases[] = {
        {Crash::WildStore, "a fault (the sanitizer's handler or the default action)"},
        {Crash::NullStore, "a null store (the sanitizer's own exit, or a fault)"},
        {Crash::Abort, "abort"},
        {Crash::Term, "SIGTERM"},
    };
    for (const Case& c : cases) {
        Outcome o = runInPty([&] { crash(c.how); });
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(WIFEXITED(o.status) && WEXITSTATUS(o.status) >= 98) << WEXITSTATUS(o.status);
        EXPECT_TRUE(WIFSIGNALED(o.status) || (WIFEXITED(o.status) && WEXITSTATUS(o.status) != 0));
        size_t entered = o.bytes.find("\x1b[?1049h");
        ASSERT_NE(entered, std::string::npos);
        EXPECT_NE(o.bytes.find("\x1b[?1049l", entered), std::string::npos);
        EXPECT_NE(o.bytes.find("\x1b[?25h", entered), std::string::npos);
        EXPECT_TRUE(o.after.c_lflag & ICANON);
        EXPECT_TRUE(o.after.c_lflag & ECHO);
        EXPECT_TRUE(o.after.c_lflag & ISIG);
        EXPECT_TRUE(o.after.c_iflag & ICRNL);
    }
}

// The alternate screen is entered and left with the entry's own pair, or not at all where the
// entry has none; leaving clears the screen first, so no editor screen stays behind on a
// terminal that ignores its alternate screen.
TEST(TerminalScreen, EntersAndLeavesAsTheEntrySays) {
    struct Case {
        const char* term;
        const char *enter, *leave;
    } cases[] = {
        {"xterm-256color", "\x1b[?1049h\x1b[22;0;0t", "\x1b[2J\x1b[?1049l\x1b[23;0;0t"},
        {"tmux-256color", "\x1b[?1049h", "\x1b[2J\x1b[?1049l"},
        {"linux", nullptr, "\x1b[H\x1b[2J"},
        {"no-such-terminal", "\x1b[?1049h", "\x1b[2J\x1b[?1049l"},   // the xterm set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        Outcome o = runInPty([] {
            terminalLeaveScreen();
            _exit(0);
        }, c.term);
        ASSERT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0) << o.status;
        size_t left = o.bytes.rfind(c.leave);
        ASSERT_NE(left, std::string::npos) << testing::PrintToString(o.bytes);
        EXPECT_EQ(left + std::strlen(c.leave), o.bytes.size()) << testing::PrintToString(o.bytes);
        if (c.enter) {
            EXPECT_EQ(o.bytes.find(c.enter), 0u) << testing::PrintToString(o.bytes);
        } else {
            EXPECT_EQ(o.bytes.find("\x1b[?1049"), std::string::npos) << testing::PrintToString(o.bytes);
            EXPECT_EQ(o.bytes.find("\x1b[?47"), std::string::npos);
        }
    }
}

TEST(TerminalProgram, RunsInCookedModeAndComesBack) {
    Outcome o = runInPty([] {
        // Cooked mode with echo while the child runs.
        const char* const stty[] = {
            "sh", "-c", "case \"$(stty -a)\" in *-icanon*|*-echo\\ *) exit 1;; esac; exit 7", nullptr};
        if (terminalRunProgram(stty) != 7) _exit(1);
        if (terminalOnScreen()) _exit(2);   // the next flush enters the screen again
        struct termios t;
        tcgetattr(0, &t);
        if (t.c_lflag & (ICANON | ECHO)) _exit(3);   // raw again afterwards
        // SIGINT reaches the child at its default; the editor ignores it meanwhile.
        const char* const interrupt[] = {"sh", "-c", "kill -INT $PPID; kill -INT $$; exit 0", nullptr};
        if (terminalRunProgram(interrupt) != 128 + SIGINT) _exit(4);
        const char* const missing[] = {"/nonexistent/program", nullptr};
        if (terminalRunProgram(missing) != -1) _exit(5);
        const char* const none[] = {nullptr};
        if (terminalRunProgram(none) != -1) _exit(6);
        _exit(0);
    });
    ASSERT_TRUE(WIFEXITED(o.status)) << o.status;
    EXPECT_EQ(WEXITSTATUS(o.status), 0);
    // Each run left the alternate screen first.
    EXPECT_NE(o.bytes.find("\x1b[?1049l"), std::string::npos);
}

TEST(TerminalProgram, TheNormalScreenHeldForTheEditorKeepsItsKeysRaw) {
    // The shell screen and the questions at exit show the normal screen while the editor reads
    // keys: a Ctl-C typed there must arrive as a key, not end the editor as SIGINT, nor echo.
    // A program run from there gets the cooked mode and leaves it raw again.
    Outcome o = runInPty([] {
        auto keysRaw = [] {
            struct termios t;
            tcgetattr(0, &t);
            return !(t.c_lflag & (ISIG | ICANON | ECHO));
        };
        terminalHoldNormalScreen(true);
        if (terminalOnScreen()) _exit(1);
        if (!keysRaw()) _exit(2);
        const char* const cooked[] = {"sh", "-c", "case \"$(stty -a)\" in *-isig*) exit 1;; esac; exit 0", nullptr};
        if (terminalRunProgram(cooked) != 0) _exit(3);
        if (!keysRaw()) _exit(4);
        terminalHoldNormalScreen(false);
        _exit(keysRaw() ? 0 : 5);
    });
    ASSERT_TRUE(WIFEXITED(o.status)) << o.status;
    EXPECT_EQ(WEXITSTATUS(o.status), 0);
}

namespace {
// The key layer on a pseudo-terminal in a child, with `input` written to it by the parent as
// fast as the child reads, in pieces of `input`, each after its pause in milliseconds. The
// child's exit status is the result of body (128 + the signal that ended it; -4 when it did not
// end within 20 seconds). With goAway the parent then closes its end: the terminal is gone.
int withInput(const std::vector<std::pair<int, std::string>>& input, const std::function<int()>& body,
              bool goAway = false) {
    int master = -1, slave = -1;
    struct termios raw {};
    cfmakeraw(&raw);   // no line editing may drop or change bytes before the child is ready
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(devnull, 2);
        if (!terminalOpen()) _exit(98);
        terminalRaw(true);
        if (write(1, "R", 1) != 1) _exit(96);   // ready: the parent may type
        _exit(body());
    }
    close(slave);
    char sink[4096];
    struct pollfd ready = {master, POLLIN, 0};
    if (poll(&ready, 1, 5000) != 1 || read(master, sink, 1) != 1) return -3;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    for (const auto& [pause, bytes] : input) {
        usleep(useconds_t(pause) * 1000);
        size_t at = 0;
        while (at < bytes.size()) {
            struct pollfd p = {master, POLLOUT | POLLIN, 0};
            poll(&p, 1, 100);
            if (p.revents & POLLIN) while (read(master, sink, sizeof sink) > 0) {}
            ssize_t n = write(master, bytes.data() + at, bytes.size() - at);
            if (n > 0) at += size_t(n);
            if (waitpid(pid, nullptr, WNOHANG) == pid) return -2;
        }
    }
    if (goAway) {
        close(master);
        master = -1;
    }
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) != pid; waited++) {
        if (master >= 0) while (read(master, sink, sizeof sink) > 0) {}
        if (waited == 20000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -4;
        }
        usleep(1000);
    }
    if (master >= 0) close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
}  // namespace

TEST(TerminalInput, APasteLargerThanTheQueueWaitsInTheKernel) {
    std::string text;
    for (uint32_t i = 0; i < 4 * kKeyQueue; i++) text += char('a' + i % 26);
    int r = withInput({{0, "\x1b[200~" + text + "\x1b[201~x"}}, [&] {
        // Nothing is taken for a while: the queue fills to its bound and no further.
        uint32_t most = 0;
        for (int i = 0; i < 3000 && most < kKeyQueue / 2; i++) {
            terminalPeekKey();
            most = std::max(most, terminalQueuedKeys());
            usleep(1000);
        }
        for (int i = 0; i < 100; i++) {
            terminalPeekKey();
            if (terminalQueuedKeys() > kKeyQueue) return 1;
            usleep(1000);
        }
        if (most < kKeyQueue / 2) return 2;   // it did fill
        // Then every byte arrives, in order, as pasted text; the key after the paste is a key.
        for (char c : text)
            if (terminalReadKey() != (uint32_t(uint8_t(c)) | CodePasted)) return 3;
        return terminalReadKey() == 'x' ? 0 : 4;
    });
    EXPECT_EQ(r, 0);
}

TEST(TerminalInput, APasteWhoseEndMarkerNeverCameEndsAfterAQuietSecond) {
    int r = withInput({{0, "\x1b[200~ab"}, {2000, "x"}}, [] {
        if (terminalReadKey() != ('a' | CodePasted)) return 1;
        if (terminalReadKey() != ('b' | CodePasted)) return 2;
        return terminalReadKey() == 'x' ? 0 : 3;   // a key again, not pasted text
    });
    EXPECT_EQ(r, 0);
}

TEST(TerminalInput, ATerminalThatGoesAwayEndsTheEditorAsAHangup) {
    // The other end closes without any SIGHUP (the pty is not the child's controlling terminal):
    // reading fails, and the editor ends as a hang-up would end it instead of reading on.
    int r = withInput({{0, "a"}}, [] {
        for (int i = 0; i < 1000; i++) terminalReadKey();
        return 97;
    }, true);
    EXPECT_EQ(r, 128 + SIGHUP);
}

TEST(TerminalModes, MouseReportsWhileOnScreenAndTheClipboardInOneSequence) {
    Outcome o = runInPty([] {
        terminalClipboard("two t", 5, false);   // pieces of any length make one sequence
        terminalClipboard("wo\nfo", 5, false);
        terminalClipboard("ur\n", 3, true);
        terminalLeaveScreen();
        terminalClipboard("not sent", 8, true);   // off the editor's screen nothing goes out
        _exit(0);
    });
    ASSERT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0) << o.status;
    size_t on = o.bytes.find("\x1b[?1002h\x1b[?1006h");
    ASSERT_NE(on, std::string::npos);
    size_t osc = o.bytes.find("\x1b]52;c;");
    ASSERT_NE(osc, std::string::npos);
    EXPECT_EQ(o.bytes.substr(osc), std::string("\x1b]52;c;dHdvIHR3bwpmb3VyCg==\x07") +
                                       o.bytes.substr(o.bytes.find("\x07", osc) + 1));
    EXPECT_EQ(o.bytes.find("\x1b]52;", osc + 1), std::string::npos);   // exactly one
    EXPECT_NE(o.bytes.find("\x1b[?1002l\x1b[?1006l", osc), std::string::npos);
}
