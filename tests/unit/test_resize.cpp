// A terminal resize lays the screens out again.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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
#include "keys/bindings.h"

namespace {
// Splits w vertically at column 40 the way ReadVert does, the new window sharing w's file.
Window* splitAt40(Window* w) {
    Window* n = newWindow(w->file);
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

TEST_F(Scenario, ResizeKeepsEachWindowsColumnsAndRows) {
    Window* w = openText({"one", "two", "three"});
    Window* n = splitAt40(w);
    n->cursorX = 79;
    n->column = n->textIndex + 1 + 38;
    n->textIndex = n->column - 1;
    w->cursorY = 2;
    w->curLine = w->curLine->next->next;
    w->lineNo = 3;
    expectInvariants();

    // The left window keeps its 40 columns; the right one, on the console's edge, follows it.
    headlessResize(120, 30);
    handleConsoleEvents(inputTakeEvents());
    EXPECT_EQ(lastCol, 119u);
    EXPECT_EQ(w->right, 39u);
    EXPECT_EQ(w->width, 40u);
    EXPECT_EQ(n->left, 41u);
    EXPECT_EQ(n->right, 119u);
    EXPECT_EQ(n->cursorX, 79u);        // over the same text column
    EXPECT_EQ(w->bottom, 28u);
    expectInvariants();

    headlessResize(60, 8);             // smaller than the window's cursor row and column
    handleConsoleEvents(inputTakeEvents());
    EXPECT_EQ(w->right, 39u);
    EXPECT_EQ(n->left, 41u);
    EXPECT_EQ(n->right, 59u);
    EXPECT_EQ(w->bottom, 6u);
    EXPECT_EQ(n->cursorX, 59u);
    EXPECT_EQ(w->cursorY, 2u);
    expectInvariants();

    // Every window is drawn again at the next refresh, separators included.
    idleRefresh();
    EXPECT_EQ(row(0).substr(0, 3), "one");
    EXPECT_EQ(uint8_t(ch(40, 0)), 186);

    // At 50 columns the right window would keep 9: the windows share the columns in proportion.
    headlessResize(50, 8);
    handleConsoleEvents(inputTakeEvents());
    EXPECT_EQ(w->right, 24u);
    EXPECT_EQ(n->left, 26u);
    EXPECT_EQ(n->right, 49u);
    expectInvariants();

    // Back at 80 x 25 the layout is the one the split made, to the column.
    headlessResize(80, 25);
    handleConsoleEvents(inputTakeEvents());
    EXPECT_EQ(w->right, 39u);
    EXPECT_EQ(n->left, 41u);
    EXPECT_EQ(w->bottom, 23u);
    expectInvariants();
}

TEST_F(Scenario, ResizeKeepsTheRowsOfWindowsAboveTheBottomOne) {
    // Two stacked windows at 80 x 25 (rows 0-11 and 13-23): the upper keeps its rows, the lower
    // follows the bottom edge; where that would leave it no row, the rows go in proportion.
    struct Step {
        uint32_t rows, upperBottom, lowerTop, lowerBottom;
    } steps[] = {{40, 11, 13, 38}, {16, 11, 13, 14}, {15, 11, 13, 13}, {10, 3, 5, 8}, {25, 11, 13, 23}};
    Window* w = openText({"one", "two", "three"});
    Window* n = newWindow(w->file);
    *n = *w;
    w->windowCount++;
    linkWindowAfter(w, n);
    splitArea(w, n, false);
    reanchorScreens(w);
    expectInvariants();
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.rows << " rows");
        headlessResize(80, s.rows);
        handleConsoleEvents(inputTakeEvents());
        EXPECT_EQ(w->top, 0u);
        EXPECT_EQ(w->bottom, s.upperBottom);
        EXPECT_EQ(n->top, s.lowerTop);
        EXPECT_EQ(n->bottom, s.lowerBottom);
        EXPECT_EQ(n->bottom, lastRow - 1);
        expectInvariants();
    }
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
    EXPECT_EQ(row(27).substr(0, std::strlen(w->file->name)), w->file->name);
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
    Window* n = newWindow(w->file);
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

TEST_F(Scenario, WindowsTheConsoleCannotHoldGetScreensOfTheirOwnUntilItGrows) {
    // Five windows one above the other need nine rows; a console of eight (seven for text) keeps
    // four of them and shows the smallest in a screen of its own rather than drop it.
    headlessStart(80, 50);
    Window* w = openText({"one", "two"});
    std::vector<Window*> all{w};
    for (int i = 0; i < 4; i++) all.push_back(splitOff(all.back(), false));
    ASSERT_EQ(w->windowCount, 5u);
    std::vector<uint32_t> heights;
    for (Window* q : all) heights.push_back(q->height);
    displayFlags |= DispStatusDirty;
    headlessResize(80, 8);
    handleConsoleEvents(inputTakeEvents());
    EXPECT_EQ(w->windowCount, 4u);
    EXPECT_EQ(currentWindow, w);
    EXPECT_TRUE(messageIs("1 window in a new screen")) << message();
    Window* out = all.back();
    EXPECT_EQ(out->windowCount, 1u);
    EXPECT_TRUE(inSameScreen(w->nextScreen, out));
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(all[i]->height, 1u);
    expectInvariants();

    // Grown again, the window is back in its place and every share is what the splits made.
    headlessResize(80, 50);
    handleConsoleEvents(inputTakeEvents());
    EXPECT_EQ(w->windowCount, 5u);
    EXPECT_EQ(w->nextScreen, w);
    for (size_t i = 0; i < all.size(); i++) EXPECT_EQ(all[i]->height, heights[i]) << i;
    expectInvariants();
}

namespace {
// Every window of every screen, from the current screen round the ring.
std::vector<Window*> everyWindow() {
    std::vector<Window*> out;
    forEachFileWindow(currentWindow, [&](Window* q) { out.push_back(q); });
    return out;
}

uint32_t screenCount() {
    uint32_t n = 1;
    for (Window* s = currentWindow->nextScreen; !inSameScreen(s, currentWindow) && n < 100;
         s = s->nextScreen)
        n++;
    return n;
}

using Edges = std::vector<uint32_t>;
Edges edgesOf(const std::vector<Window*>& windows) {
    Edges e;
    for (Window* q : windows) e.insert(e.end(), {q->left, q->top, q->right, q->bottom});
    return e;
}
}  // namespace

TEST_F(Scenario, EveryWindowStaysReachableThroughEverySize) {
    // Four windows on a screen and a second screen, through the sizes a user drags a terminal to.
    struct Case {
        const char* what;
        std::vector<std::pair<int, bool>> splits;   // window to split, side by side
    } cases[] = {
        {"a 2 x 2 grid", {{0, false}, {0, true}, {1, true}}},
        {"four side by side", {{0, true}, {0, true}, {1, true}}},
        {"four one above the other", {{0, false}, {0, false}, {1, false}}},
    };
    const std::pair<uint32_t, uint32_t> sizes[] = {{120, 40}, {60, 15}, {50, 8}, {120, 40}, {80, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Window* w = openText({"one", "two", "three"});
        Window* other = sibling(w);
        std::vector<Window*> screen{w};
        for (auto [which, sideBySide] : c.splits) screen.push_back(splitOff(screen[which], sideBySide));
        // The current window is one that moves with each size, its cursor with it.
        currentWindow = screen.back();
        reanchorScreens(currentWindow);
        setCursor(currentWindow->cursorX, currentWindow->cursorY);
        expectInvariants();
        Edges made = edgesOf(screen);
        for (auto [cols, rows] : sizes) {
            SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
            headlessResize(cols, rows);
            handleConsoleEvents(inputTakeEvents());
            // Every window is reached by walking the screens with NextScreen.
            std::vector<Window*> all;
            for (uint32_t s = screenCount(); s > 0; s--) {
                Window* q = currentWindow;
                for (uint32_t i = 0; i < q->windowCount; i++, q = q->nextInScreen) all.push_back(q);
                command(NextScreen);
                idleRefresh();
            }
            EXPECT_EQ(all.size(), 5u);
            EXPECT_NE(std::find(all.begin(), all.end(), other), all.end());
            for (Window* q : all) {
                EXPECT_GE(q->width, minSplitWidth / 2);
                EXPECT_GE(q->height, 1u);
            }
            expectInvariants();
        }
        EXPECT_EQ(edgesOf(screen), made);
        EXPECT_EQ(currentWindow, screen.back());
        EXPECT_EQ(w->windowCount, 4u);
        EXPECT_EQ(screenCount(), 2u);
    }
}

TEST_F(Scenario, ALayoutChangedWhileWindowsAreOutKeepsThemReachable) {
    // Four side by side do not fit in 50 columns: one is out. Then the layout changes, and when
    // the console grows the window that was out stays in its own screen, reachable.
    struct Case {
        const char* what;
        uint32_t code;   // carried out at 50 columns
        bool onTheOneOut;
    } cases[] = {
        {"a split in the screen", SplitHorz, false},
        {"the window that is out deleted", DelWindow, true},
        {"a window of the screen deleted", DelWindow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Window* w = openText({"one", "two"});
        std::vector<Window*> screen{w};
        for (auto [which, sideBySide] : {std::pair{0, true}, {0, true}, {1, true}})
            screen.push_back(splitOff(screen[which], sideBySide));
        headlessResize(50, 25);
        handleConsoleEvents(inputTakeEvents());
        ASSERT_EQ(w->windowCount, 3u);
        ASSERT_EQ(screenCount(), 2u);
        Window* out = w->nextScreen;
        currentWindow = c.onTheOneOut ? out : w;
        setCursor(currentWindow->cursorX, currentWindow->cursorY);
        command(c.code);
        expectInvariants();
        size_t windows = everyWindow().size();
        headlessResize(80, 25);
        handleConsoleEvents(inputTakeEvents());
        EXPECT_EQ(everyWindow().size(), windows);
        expectInvariants();
        headlessResize(50, 8);
        handleConsoleEvents(inputTakeEvents());
        EXPECT_EQ(everyWindow().size(), windows);
        expectInvariants();
    }
}

TEST_F(Scenario, ResizeWithoutMemoryForTheLayoutKeepsEveryWindow) {
    headlessStart(80, 25);
    Window* w = openText({"one", "two"});
    Window* n = splitOff(w, true);
    splitOff(n, false);
    headlessResize(100, 30);
    memFailAfter(1, true);   // the new grid, and nothing after it
    handleConsoleEvents(inputTakeEvents());
    memFailNever();
    EXPECT_EQ(everyWindow().size(), 3u);
    EXPECT_TRUE(messageIs("*** Not Enough Memory ***"));
    expectInvariants();
    headlessResize(80, 25);   // with memory the screens are laid out as they are now
    handleConsoleEvents(inputTakeEvents());
    EXPECT_EQ(everyWindow().size(), 3u);
    expectInvariants();
}

TEST_F(Scenario, AResizeStormWhileTypingLeavesTheTextIntact) {
    Window* w = openText({""});
    sibling(w);
    Window* n = splitOff(w, true);
    splitOff(n, false);
    splitOff(w, false);
    std::vector<std::string> want{""};
    uint32_t seed = 12345;
    auto next = [&](uint32_t range) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) % range;
    };
    for (int i = 0; i < 400; i++) {
        headlessResize(50 + next(110), 8 + next(52));
        handleConsoleEvents(inputTakeEvents());
        if (i % 40 == 39) {
            command(NewLine);
            want.push_back("");
        } else {
            char c = char('a' + i % 26);
            command(uint32_t(c));
            want.back() += c;
        }
        if (i % 50 == 0) idleRefresh();
    }
    expectInvariants();
    EXPECT_EQ(currentWindow, w);
    EXPECT_EQ(lines(), want);
    EXPECT_EQ(everyWindow().size(), 5u);
}

TEST_F(Scenario, KeysChangeNothingWhileTheTerminalIsTooSmallButTheExitCommands) {
    openText({"hello"});
    ASSERT_TRUE(buildDefaultBindings());
    // Typing, deleting, a new line, a block, a paste, a macro, the shell screen, a split: each
    // refused with a beep, the file and the view as they were.
    const std::vector<uint32_t> refused = {'Q', 'Q', 'Q', KeyEnter, KeyDel, ctlKey('Y'), KeyDown,
                                           altLetterKey('L'), altLetterKey('I'), KeyF5,
                                           altLetterKey('T'), altLetterKey('C'), 'Q' | CodePasted,
                                           ctlKey('Q'), 'x'};
    for (auto [cols, rows] : {std::pair{40u, 12u}, {80u, 7u}, {49u, 25u}}) {
        SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
        headlessClearKeys();
        headlessQueueResize(cols, rows);
        for (uint32_t k : refused) headlessQueueKey(k);
        uint32_t bells = headlessBells();
        EXPECT_EQ(run(), -1);
        EXPECT_EQ(lines(), (std::vector<std::string>{"hello"}));
        EXPECT_EQ(currentWindow->file->changeState, 2);
        EXPECT_EQ(currentWindow->lineNo, 1u);
        EXPECT_EQ(currentWindow->windowCount, 1u);
        EXPECT_FALSE(currentWindow->flags & WinShell);
        EXPECT_EQ(headlessBells(), bells + refused.size() - 1);   // (Ctl-Q quotes the x: one beep)
    }
    // Large enough again, keys edit; shrunk, the exit commands and their questions still work.
    headlessClearKeys();
    headlessQueueResize(50, 8);
    keys({'Q'});
    headlessQueueResize(40, 12);
    keys({altLetterKey('X'), 'Q', 'y'});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(readFile("text.c"), "Qhello");
}

TEST_F(Scenario, APromptOpenWhenTheTerminalShrinksTakesNoKeysUntilItGrows) {
    openText({"one", "two", "three"});
    ASSERT_TRUE(buildDefaultBindings());
    settings.regexSearch = 0;
    // The search prompt waits; the terminal shrinks; "th" and Enter are refused, then it grows:
    // Esc ends the prompt, nothing was searched.
    keys({KeyF3});
    headlessQueueResize(40, 12);
    keys({'t', 'h', KeyEnter});
    headlessQueueResize(80, 25);
    keys({KeyEsc});
    uint32_t bells = headlessBells();
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(headlessBells(), bells + 3);
    EXPECT_EQ(currentWindow->lineNo, 1u);
    EXPECT_TRUE(messageIs("Command aborted")) << message();
    // Grown before Enter, the search is made.
    keys({KeyF3});
    headlessQueueResize(40, 12);
    keys({'t'});
    headlessQueueResize(80, 25);
    keys({'h', 'r', KeyEnter});
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(currentWindow->lineNo, 3u);
}
