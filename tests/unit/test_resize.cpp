// A terminal resize lays the screens out again.
#include <cstring>

#include "config/settings.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "core/codes.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "scenario.h"
#include "console/layout.h"
#include "console/render.h"
#include "core/memory.h"

namespace {
// Splits w vertically at column 40 the way ReadVert does, the new window sharing w's file.
Window* splitAt40(Window* w) {
    Window* n = newWindow();
    *n = *w;
    w->windowCount++;
    linkWindowAfter(w, n);
    n->left = n->cursorX = 41;
    w->right = 39;
    w->width = 40;
    n->width = 39;
    reanchorScreens(w);
    return n;
}
}  // namespace

TEST_F(Scenario, ResizeFollowsTheRightAndBottomEdges) {
    Window* w = openText({"one", "two", "three"});
    Window* n = splitAt40(w);
    n->cursorX = 79;
    n->column = n->textIndex + 1 + 38;
    n->textIndex = n->column - 1;
    w->cursorY = 2;
    w->curLine = w->curLine->next->next;
    w->lineNo = 3;
    expectInvariants();

    headlessResize(100, 30);
    handleConsoleEvents(inputTakeEvents());
    EXPECT_EQ(lastCol, 99u);
    EXPECT_EQ(w->right, 39u);          // inside: left where it is
    EXPECT_EQ(n->right, 99u);          // on the right edge: follows it
    EXPECT_EQ(n->width, 59u);
    EXPECT_EQ(w->bottom, 28u);
    expectInvariants();

    headlessResize(60, 8);             // smaller than the window's cursor row and column
    handleConsoleEvents(inputTakeEvents());
    EXPECT_EQ(n->right, 59u);
    EXPECT_EQ(n->width, 19u);
    EXPECT_EQ(w->bottom, 6u);
    EXPECT_LE(n->cursorX, 59u);
    EXPECT_EQ(w->cursorY, 2u);
    expectInvariants();

    // Every window is drawn again at the next refresh, separators included.
    idleRefresh();
    EXPECT_EQ(row(0).substr(0, 3), "one");
    EXPECT_EQ(uint8_t(ch(40, 0)), 186);
}

TEST_F(Scenario, ResizeWhileTheMessageRowIsHeldIsLaidOutAtOnce) {
    // Whoever holds the message row (DispMsgLock: a prompt, a key sequence) keeps its text: it
    // moves to the new last row, over windows drawn for the new size.
    Window* w = openText({"one", "two"});
    // What the command reader does with a wait that returns without a key.
    auto waitIdle = [] {
        uint32_t events;
        bool key = waitForKey(&events);
        applyConsoleEvents(events);
        return key;
    };
    displayFlags |= DispMsgLock;
    putString(0, 24, "Held: a question (Y/N)", settings.statusColour);
    headlessResize(100, 30);
    EXPECT_FALSE(waitIdle());
    EXPECT_EQ(lastRow, 29u);
    EXPECT_EQ(w->bottom, 28u);
    EXPECT_EQ(row(29).substr(0, 23), "Held: a question (Y/N) ");
    EXPECT_EQ(row(1).substr(0, 3), "two");
    headlessResize(90, 28);
    EXPECT_FALSE(waitIdle());
    EXPECT_EQ(lastCol, 89u);
    EXPECT_EQ(lastRow, 27u);
    EXPECT_EQ(w->bottom, 26u);
    EXPECT_EQ(w->right, 89u);
    EXPECT_EQ(row(27).substr(0, 22), "Held: a question (Y/N)");
    expectInvariants();
    displayFlags &= ~DispMsgLock;
    displayFlags |= DispStatusDirty;
    idleRefresh();
    drawStatusLine();
    EXPECT_EQ(row(27).substr(0, std::strlen(w->fileName)), w->fileName);
}

TEST_F(Scenario, ResizeWithoutMemoryKeepsTheLayoutAndSaysSo) {
    Window* w = openText({"one", "two"});
    headlessResize(100, 30);
    memFailAfter(0, true);   // no new grid can be had
    handleConsoleEvents(inputTakeEvents());
    memFailNever();
    EXPECT_EQ(displayCols(), 80u);
    EXPECT_EQ(lastCol, 79u);
    EXPECT_EQ(w->right, 79u);
    EXPECT_EQ(row(24).substr(0, 25), "*** Not Enough Memory ***");
    expectInvariants();
    headlessResize(100, 30);   // memory is back: the next resize takes
    handleConsoleEvents(inputTakeEvents());
    EXPECT_EQ(lastCol, 99u);
    EXPECT_EQ(w->right, 99u);
    expectInvariants();
}

namespace {
// Splits w's area as ReadHorz and ReadVert do; the new window shares w's file.
Window* splitOff(Window* w, bool sideBySide) {
    Window* n = newWindow();
    *n = *w;
    w->windowCount++;
    linkWindowAfter(w, n);
    splitArea(w, n, sideBySide);
    reanchorScreens(w);
    return n;
}
}  // namespace

TEST_F(Scenario, ShrinkingKeepsTheWindowsTiled) {
    // The windows on the far edges follow it; those the smaller console no longer holds move in,
    // each keeping a row or a column at least, so that the screen still tiles.
    struct Case {
        const char* what;
        uint32_t cols, rows, toCols, toRows;
        bool sideBySide;
        int splits;
    } cases[] = {
        {"two above each other, 25 rows to 14", 80, 25, 80, 14, false, 1},
        {"three above each other, 25 rows to 8", 80, 25, 80, 8, false, 2},
        {"three side by side, 160 columns to 50", 160, 25, 50, 25, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        headlessStart(c.cols, c.rows);
        Window* w = openText({"one", "two", "three"});
        Window* last = w;
        for (int i = 0; i < c.splits; i++) last = splitOff(last, c.sideBySide);
        expectInvariants();
        uint32_t windows = w->windowCount;
        headlessResize(c.toCols, c.toRows);
        handleConsoleEvents(inputTakeEvents());
        EXPECT_EQ(w->windowCount, windows);
        expectInvariants();
        headlessResize(c.cols, c.rows);   // and back: the far windows take the room again
        handleConsoleEvents(inputTakeEvents());
        EXPECT_EQ(c.sideBySide ? last->right : last->bottom, c.sideBySide ? lastCol : lastRow - 1);
        expectInvariants();
    }
}

TEST_F(Scenario, WindowsTheConsoleCannotHoldGetScreensOfTheirOwn) {
    // Five windows one above the other need nine rows; a console of eight (seven for text) shows
    // each in a screen of its own rather than drop any.
    headlessStart(80, 50);
    Window* w = openText({"one", "two"});
    Window* last = w;
    for (int i = 0; i < 4; i++) last = splitOff(last, false);
    ASSERT_EQ(w->windowCount, 5u);
    headlessResize(80, 8);
    handleConsoleEvents(inputTakeEvents());
    EXPECT_EQ(w->windowCount, 1u);
    EXPECT_EQ(currentWindow, w);
    expectInvariants();
    uint32_t screens = 1;
    for (Window* q = w->nextScreen; q != w && screens < 10; q = q->nextScreen) screens++;
    EXPECT_EQ(screens, 5u);
}
