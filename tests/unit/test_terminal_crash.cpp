// A crash gives the terminal back: run in a child on a pseudo-terminal, the editor's terminal
// layer is set up, the child crashes, and the terminal must be out of the alternate screen and in
// its saved cooked mode again, whether the sanitizers or the default action end the process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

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
        // A recorded signal is acted on where the editor reads its keys.
        terminalPeekKey();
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

Outcome runCrashing(Crash how) {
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
        if (!terminalOpen()) _exit(98);
        terminalRaw(true);
        terminalEnterScreen();
        crash(how);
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
        Outcome o = runCrashing(c.how);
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
