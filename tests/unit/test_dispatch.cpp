// The dispatcher's frame.
#include <cstdio>
#include <string>
#include <vector>

#include "console/layout.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/memory.h"
#include "platform/headless.h"
#include "text/linestore.h"
#include "scenario.h"

TEST_F(Scenario, UnknownCodesSayKeyNotDefined) {
    openText({"x"});
    for (uint32_t code : {uint32_t(KeyNotBound), 0x0FFFu, 0x8000u, 0x0100u}) {
        putString(0, 24, "                    ", 0x07);
        uint32_t bells = headlessBells();
        EXPECT_EQ(command(code), ResultDone);
        EXPECT_EQ(row(24).substr(0, 17), "Key not defined. ") << std::hex << code;
        EXPECT_EQ(headlessBells(), bells + 1);
    }
    putString(0, 24, "                    ", 0x07);
    EXPECT_EQ(command(NullCmd), ResultDone);
    EXPECT_EQ(row(24).substr(0, 4), "    ");
}

TEST_F(Scenario, ScreenSwitchKeepsTheNewWindowRepresentative) {
    Window* a = openText({"a"});
    // Screen B with two windows; b2 is the one in use.
    Window* b1 = newWindow(a->file);
    *b1 = *a;
    b1->nextScreen = b1->prevScreen = b1->nextInScreen = b1->prevInScreen = b1;
    linkScreenAfter(a, b1);
    Window* b2 = newWindow(b1->file);
    *b2 = *b1;
    b1->windowCount = 2;
    linkWindowAfter(b1, b2);
    splitArea(b1, b2, true);
    reanchorScreens(b1);
    command(NextScreen);
    EXPECT_EQ(currentWindow, b1);
    currentWindow = b2;   // as if moved there: the console cursor stands at its cursor
    setCursor(b2->cursorX, b2->cursorY);
    command(PrevScreen);
    EXPECT_EQ(currentWindow, a);
    command(NextScreen);
    EXPECT_EQ(currentWindow, b2);
    expectInvariants();
}

// Keys that arrive before the idle moment that reads a screen's file go to that file once read.

TEST_F(Scenario, CommandsForAFileNotReadYetReadItFirst) {
    writeFile("a.c", "aaa\n");
    writeFile("b.c", "bbb\nccc\n");
    for (uint32_t k : {uint32_t(KeyF10), uint32_t(KeyDown), uint32_t('x'), uint32_t(KeyDel),
                       uint32_t(KeyEnd), uint32_t(KeyBackspace)})
        headlessQueueKey(k, true);   // typeahead: no idle refresh between them
    EXPECT_EQ(start({"a.c", "b.c"}), -1);
    EXPECT_FALSE(currentWindow->file->flags & FileNotLoaded);
    EXPECT_EQ(lines(), (std::vector<std::string>{"bbb", "xc", ""}));
    EXPECT_EQ(currentWindow->lineNo, 2u);
    expectInvariants();
}

TEST_F(Scenario, ScreensWalkedPastQuicklyAreNotReadOnTheWay) {
    writeFile("a.c", "aaa\n");
    writeFile("b.c", "bbb\n");
    writeFile("c.c", "ccc\nddd\n");
    for (uint32_t k : {uint32_t(KeyF10), uint32_t(KeyF10), uint32_t(KeyDown)})
        headlessQueueKey(k, true);
    EXPECT_EQ(start({"a.c", "b.c", "c.c"}), -1);
    EXPECT_EQ(currentWindow->lineNo, 2u);
    EXPECT_TRUE(currentWindow->prevScreen->file->flags & FileNotLoaded);
    expectInvariants();
}

TEST_F(Scenario, ACommandForAFileThatCannotBeReadYetTouchesNoLines) {
    writeFile("b.c", "bbb\n");
    Window* a = openText({"a"});
    Window* b = newWindow();
    std::snprintf(b->file->name, kNameMax, "%s", path("b.c").c_str());
    b->file->id = nextFileId++;
    b->file->flags |= FileNotLoaded;
    linkScreenAfter(a, b);
    currentWindow = b;
    for (uint32_t code : {uint32_t(CsrDn), uint32_t('x'), uint32_t(DelLine), uint32_t(NextWord),
                          uint32_t(TabFwd), uint32_t(InsLine), uint32_t(DispValues),
                          uint32_t(InsFile)}) {
        memFailAfter(0, true);   // not even an empty line can be had
        EXPECT_EQ(command(code), ResultNoMemory) << std::hex << code;
        memFailNever();
        EXPECT_TRUE(b->file->flags & FileNotLoaded);
        EXPECT_EQ(b->curLine, nullptr);
    }
    EXPECT_EQ(command(CsrDn), ResultDone);   // memory is back: read, then moved
    EXPECT_FALSE(b->file->flags & FileNotLoaded);
    EXPECT_EQ(b->lineNo, 2u);
    expectInvariants();
}

TEST_F(Scenario, KeyTypedAheadOfTheIdleRefreshReachesALoadedFile) {
    // F10 then a key already waiting: the idle refresh that reads the new screen's file does not
    // run before the key, so the command itself must find the file read.
    writeFile("a.c", "int a;\n");
    writeFile("b.c", "int b;\n");
    ASSERT_EQ(start({"a.c", "b.c"}), -1);
    headlessQueueKey(KeyF10);
    headlessQueueKey('x', true);
    headlessQueueKey(KeyDown, true);
    run();
    EXPECT_FALSE(currentWindow->file->flags & FileNotLoaded);
    EXPECT_EQ(lineText(1), "xint b;");
    EXPECT_EQ(currentWindow->lineNo, 2u);
    expectInvariants();
}

TEST_F(Scenario, NoMemoryForADeferredFileDropsTheCommand) {
    writeFile("a.c", "int a;\n");
    writeFile("b.c", "int b;\n");
    ASSERT_EQ(start({"a.c", "b.c"}), -1);
    command(NextScreen);   // no idle refresh in between: b.c is not read yet
    ASSERT_TRUE(currentWindow->file->flags & FileNotLoaded);
    keys({'x'});
    memFailAfter(0, true);
    run();
    memFailNever();
    EXPECT_TRUE(currentWindow->file->flags & FileNotLoaded);
    EXPECT_EQ(currentWindow->file->firstLine, nullptr);
    EXPECT_EQ(row(24).substr(0, 25), "*** Not Enough Memory ***");
    keys({'x'});
    run();
    EXPECT_EQ(lineText(1), "xint b;");
    expectInvariants();
}

namespace {
std::vector<std::string> reports;
void collect(const char* what) { reports.push_back(what); }
}  // namespace

TEST_F(Scenario, EveryTopLevelCommandEndsWithTheInvariants) {
    if (!kCheckedBuild) GTEST_SKIP() << "only the checked build checks by itself";
    Window* w = openText({"abc", "def"});
    reports.clear();
    setCheckFailureHook(collect);
    command(TabFwd);   // eight spaces, each a command of its own: one check, at the end
    EXPECT_TRUE(reports.empty());
    w->file->lineCount = 5;
    command(TabFwd);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("lineCount"), std::string::npos) << reports[0];
    w->file->lineCount = 2;
    reports.clear();
    command(CsrDn);
    EXPECT_TRUE(reports.empty());
}

// On a large text, whose check walks every line, the check comes after every n-th command only,
// n growing with the lines, so that a long run stays quick; but it comes.
TEST_F(Scenario, OnALargeTextTheInvariantsAreCheckedLessOftenButStill) {
    if (!kCheckedBuild) GTEST_SKIP() << "only the checked build checks by itself";
    Window* w = openText(std::vector<std::string>(2 * kPacedLines + 1, "x"));
    reports.clear();
    setCheckFailureHook(collect);
    command(CsrRight);   // checked: from now on after every third command
    EXPECT_TRUE(reports.empty());
    w->file->lineCount++;
    std::vector<size_t> seen;
    for (int i = 0; i < 6; i++) {
        command(CsrRight);
        seen.push_back(reports.size());
    }
    EXPECT_EQ(seen, (std::vector<size_t>{0, 0, 1, 1, 1, 2}));
    w->file->lineCount--;
}
