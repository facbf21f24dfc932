// The shell screen: the prompt written on entering and erased on leaving, command lines run by
// the user's shell, the history, and the way back to the editor.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/codes.h"
#include "core/memory.h"
#include "keys/bindings.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "scenario.h"

namespace {
const uint32_t kAltT = altLetterKey('T');   // DOSToggle
std::vector<std::vector<std::string>> ran;   // what the shell screen ran
int runnerResult = 0;

int recordRun(const char* const argv[]) {
    std::vector<std::string> args;
    for (const char* const* a = argv; *a; a++) args.push_back(*a);
    ran.push_back(args);
    if (runnerResult < 0) errno = ENOENT;
    return runnerResult;
}

class Shell : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        ASSERT_TRUE(buildDefaultBindings());
        ran.clear();
        runnerResult = 0;
        headlessSetProgramRunner(recordRun);
    }
    std::string prompt() const { return "(Vorla 2.6) " + dir + "> "; }
    // The console rows that show a prompt of the shell screen.
    std::vector<uint32_t> promptRows() const {
        std::vector<uint32_t> out;
        for (uint32_t r = 0; r < displayRows(); r++)
            if (row(r).find("(Vorla 2.6) ") != std::string::npos) out.push_back(r);
        return out;
    }
    // Enters the shell screen and stops while it waits for the command line: the console then
    // shows the shell screen as the user sees it.
    void enterAndWait() { EXPECT_EQ(command(DOSToggle), -1); }
    std::string field() const {
        uint32_t col, r;
        displayGetCursor(&col, &r);
        return row(r);
    }
};
}  // namespace

TEST_F(Shell, ThePromptComesWithTheShellScreenAndGoesWithIt) {
    openText({"one", "two"});
    settle();
    std::vector<std::string> editor;
    for (uint32_t r = 0; r < 24; r++) editor.push_back(row(r));
    EXPECT_EQ(normalScreen().find("(Vorla 2.6)"), std::string::npos);

    keys({KeyEsc});
    EXPECT_EQ(command(DOSToggle), ResultDone);
    EXPECT_EQ(normalScreen(), "\r\n" + prompt());
    EXPECT_EQ(currentWindow, returnWindow);
    settle();
    for (uint32_t r = 0; r < 24; r++) EXPECT_EQ(row(r), editor[r]) << "row " << r;

    // Back on the shell screen: one prompt, the one just written; the last is gone.
    enterAndWait();
    EXPECT_EQ(promptRows().size(), 1u);
    EXPECT_EQ(field().substr(0, prompt().size()), prompt());
}

TEST_F(Shell, CommandLinesRunByTheShellWithTheirHistory) {
    ScopedEnv shell("SHELL", std::string("/bin/bash"));
    openText({"x"});
    text("echo hi");
    keys({KeyEnter});
    text("true");
    keys({KeyEnter, KeyUp, KeyUp, KeyEnter});   // "echo hi" again
    keys({KeyEnter});                             // an empty line runs too
    for (int i = 0; i < 10; i++) keys({KeyUp});  // round the ten entries to the empty one
    text("ls");
    keys({kAltT});
    EXPECT_EQ(command(DOSToggle), ResultDone);
    std::vector<std::vector<std::string>> want{{"/bin/bash", "-c", "echo hi"},
                                               {"/bin/bash", "-c", "true"},
                                               {"/bin/bash", "-c", "echo hi"},
                                               {"/bin/bash", "-c", ""}};
    EXPECT_EQ(ran, want);
    // A prompt before each line and after each command, each on a line of its own.
    std::string log = normalScreen();
    std::string each = "\r\n" + prompt();
    EXPECT_EQ(log, each + "\r\n" + each + "\r\n" + each + "\r\n" + each + "\r\n" + each);

    // DOSToggle kept the half-typed line: it is offered again, after the earlier lines.
    enterAndWait();
    EXPECT_EQ(field(), prompt() + "ls" + std::string(80 - prompt().size() - 2, ' '));
    std::vector<uint32_t> rows = promptRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(row(rows[0]).substr(prompt().size(), 7), "echo hi");
    EXPECT_EQ(row(rows[1]).substr(prompt().size(), 4), "true");
    EXPECT_EQ(row(rows[2]).substr(prompt().size(), 7), "echo hi");
}

TEST_F(Shell, AbortDropsTheLineAndDOSToggleKeepsIt) {
    openText({"x"});
    text("half");
    keys({KeyEsc});
    command(DOSToggle);
    enterAndWait();
    EXPECT_EQ(field().substr(prompt().size(), 4), "    ");
    TearDown();
    SetUp();
    openText({"x"});
    text("half");
    keys({kAltT});
    command(DOSToggle);
    enterAndWait();
    EXPECT_EQ(field().substr(prompt().size(), 4), "half");
    EXPECT_TRUE(ran.empty());
}

TEST_F(Shell, ACommandThatCannotStartSaysWhy) {
    ScopedEnv shell("SHELL", std::nullopt);
    openText({"x"});
    runnerResult = -1;
    text("make");
    keys({KeyEnter, KeyEsc});
    command(DOSToggle);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0][0], "/bin/sh");
    EXPECT_NE(normalScreen().find("\r\nCannot run /bin/sh: " + std::string(strerror(ENOENT)) +
                                  "\r\n" + prompt()),
              std::string::npos)
        << normalScreen();
}

TEST_F(Shell, ALongDirectoryPutsTheLineBelowThePromptAndAResizeKeepsIt) {
    // The prompt ends in column 77: too little room after it.
    std::string deep = makeDeepDirectory(40);
    ASSERT_EQ(chdir(deep.c_str()), 0);
    openText({"x"});
    text("abc");
    headlessResize(60, 15);   // seen once the keys are used up, while the line waits
    enterAndWait();
    uint32_t col, r;
    displayGetCursor(&col, &r);
    EXPECT_EQ(displayCols(), 60u);
    EXPECT_LT(r, 15u);
    EXPECT_EQ(col, 3u);
    EXPECT_EQ(row(r).substr(0, 4), "abc ");
    EXPECT_EQ(chdir(dir.c_str()), 0);
}

TEST_F(Shell, AResizeThatCouldNotGrowTheShellScreenBufferKeepsItInBounds) {
    // The console grows but memory runs out on the way (from each allocation on in turn): the
    // shell screen is shown and left from a buffer smaller than the new console needs.
    for (long n = 0; n < 12; n++) {
        SCOPED_TRACE(n);
        resetEditor();
        headlessStart(80, 25);
        ASSERT_TRUE(buildDefaultBindings());
        openText({"text"});
        headlessResize(160, 60);
        memFailAfter(n, true);
        keys({KeyRight});
        run();
        memFailNever();
        keys({kAltT, KeyEsc});
        run();
        expectInvariants();
    }
}

TEST_F(Shell, AShellScreenLeftOnALargerConsoleWritesInsideASmallerOne) {
    // Its cursor was kept on a row of a 132 x 43 console just below what the console keeps when
    // it shrinks to 80 x 25.
    resetEditor();
    headlessStart(132, 43);
    ASSERT_TRUE(buildDefaultBindings());
    openText({"text"});
    shellWindow->cursorX = 0;
    shellWindow->cursorY = 25;
    headlessResize(80, 25);
    keys({KeyRight});
    run();   // the resize is laid out when the script has no key left
    keys({kAltT, 'e', 'c', 'h', 'o', KeyEnter, KeyEsc});
    run();
    uint32_t col, r;
    displayGetCursor(&col, &r);
    EXPECT_LT(r, 25u);
    EXPECT_LT(col, 80u);
    expectInvariants();
}
