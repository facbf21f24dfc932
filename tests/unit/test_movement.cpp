// Cursor movement: moveTo's view rules, the group's commands, word motions, places and marks.
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "edit/movement.h"
#include "text/lineindex.h"
#include "text/linestore.h"
#include "scenario.h"
#include "keys/bindings.h"
#include "platform/headless.h"

namespace {
std::vector<std::string> numbered(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; i++) v.push_back("line " + std::to_string(i));
    return v;
}
}  // namespace

TEST_F(Edit, CommandsStopAtTheFileAndLineLimits) {
    struct Case {
        const char* what;
        uint32_t lines, lineNo, column, rowY, code;
        uint32_t wantLine, wantColumn;
        bool recordsPlace;
    } cases[] = {
        {"CsrLeft in column 1", 3, 2, 1, 1, CsrLeft, 2, 1, true},
        {"CsrUp on line 1", 3, 1, 4, 0, CsrUp, 1, 4, false},
        {"CsrDn on the last line", 3, 3, 2, 2, CsrDn, 3, 2, false},
        {"PageUp on line 1", 30, 1, 1, 0, PageUp, 1, 1, false},
        {"PageDn in a file no longer than the window", 24, 3, 1, 2, PageDn, 3, 1, false},
        {"CsrRight past the end", 3, 1, 7, 0, CsrRight, 1, 8, true},
        {"CsrRight far into blank space", 3, 1, 40, 0, CsrRight, 1, 41, true},
        {"EndOfLine", 3, 2, 1, 1, EndOfLine, 2, 7, true},
        {"StartOfLine", 3, 2, 5, 1, StartOfLine, 2, 1, true},
        {"PageDn", 60, 1, 3, 0, PageDn, 25, 3, false},
        {"PageDn near the end stops at the last line", 30, 20, 1, 0, PageDn, 30, 1, false},
        {"PageUp", 60, 40, 2, 10, PageUp, 16, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Window* w = openText(numbered(int(c.lines)));
        place(w, c.lineNo, c.column, c.rowY);
        command(c.code);
        EXPECT_EQ(w->lineNo, c.wantLine);
        EXPECT_EQ(w->column, c.wantColumn);
        EXPECT_EQ(w->places[1].lineNo, c.recordsPlace ? c.wantLine : 0u);
        expectInvariants();
    }
}

TEST_F(Edit, EndOfLineOnAnEmptyLineIsColumnOne) {
    Window* w = openText({"", "x"});
    place(w, 1, 9, 0);
    command(EndOfLine);
    EXPECT_EQ(w->column, 1u);
    EXPECT_EQ(w->cursorX, 0u);
}

TEST_F(Edit, OnScreenMovesOnlyMoveTheCursorRow) {
    Window* w = openText(numbered(40));
    place(w, 12, 1, 11);
    settle();
    putString(0, 3, "marker", 0x07);   // a full redraw would paint over it
    moveTo(w, lineAt(w, 9), -3, 1);
    EXPECT_EQ(w->cursorY, 8u);
    moveTo(w, lineAt(w, 14), 5, 1);
    EXPECT_EQ(w->cursorY, 13u);
    EXPECT_FALSE(w->flags & WinRedraw);
    redrawPendingWindows();
    EXPECT_EQ(row(3).substr(0, 6), "marker");
    expectInvariants();
}

TEST_F(Edit, FarMovesUpKeepLineOneOnTheTopRow) {
    Window* w = openText(numbered(60));
    place(w, 30, 1, 20);   // the top row shows line 10
    command(PageUp);       // to line 6: fewer lines above it than rows above the cursor
    EXPECT_EQ(w->lineNo, 6u);
    EXPECT_EQ(w->cursorY, 5u);
    EXPECT_TRUE(w->flags & WinRedraw);
    settle();
    EXPECT_EQ(row(0).substr(0, 6), "line 1");
    EXPECT_EQ(row(5).substr(0, 6), "line 6");
    expectInvariants();
}

TEST_F(Edit, FarMovesDownKeepTheCursorRow) {
    Window* w = openText(numbered(80));
    place(w, 5, 1, 4);
    command(PageDn);
    EXPECT_EQ(w->lineNo, 29u);
    EXPECT_EQ(w->cursorY, 4u);
    EXPECT_TRUE(w->flags & WinRedraw);
    expectInvariants();
}

TEST_F(Edit, EdgeMovesScrollOneLine) {
    Window* w = openText(numbered(40));
    place(w, 24, 1, 23);   // bottom row
    settle();
    command(CsrDn);
    EXPECT_EQ(w->lineNo, 25u);
    EXPECT_EQ(w->cursorY, 23u);
    EXPECT_FALSE(w->flags & WinRedraw);   // scrolled and one row drawn, not redrawn
    EXPECT_EQ(row(0).substr(0, 7), "line 2 ");
    EXPECT_EQ(row(23).substr(0, 7), "line 25");
    place(w, 2, 1, 0);   // now the top row shows line 2
    command(CsrUp);
    EXPECT_EQ(w->lineNo, 1u);
    EXPECT_EQ(w->cursorY, 0u);
    EXPECT_EQ(row(0).substr(0, 7), "line 1 ");
    EXPECT_EQ(row(1).substr(0, 7), "line 2 ");
    expectInvariants();
}

TEST_F(Edit, SidewaysScrollPinsTheCursorToTheEdge) {
    Window* w = openText({std::string(100, 'x') + "END", "short"});
    command(EndOfLine);
    EXPECT_EQ(w->column, 104u);
    EXPECT_EQ(w->cursorX, 79u);
    EXPECT_TRUE(w->flags & WinRedraw);
    settle();
    EXPECT_EQ(row(0).substr(76, 4), "END ");
    w->flags &= ~uint32_t(WinRedraw);
    command(CsrLeft);   // inside the window: no redraw
    EXPECT_EQ(w->cursorX, 78u);
    EXPECT_FALSE(w->flags & WinRedraw);
    command(StartOfLine);
    EXPECT_EQ(w->cursorX, 0u);
    EXPECT_TRUE(w->flags & WinRedraw);
    expectInvariants();
}

TEST_F(Edit, EndOfFileInAWindowBelowTheTop) {
    Window* w = openText({"a", "b", "c"});
    w->top = 5;
    w->height = w->bottom - w->top + 1;
    w->cursorY = 5;
    tileAround(w);
    command(EndOfFile);
    EXPECT_EQ(w->lineNo, 3u);
    EXPECT_EQ(w->cursorY, 7u);   // top + lineCount - 1
    EXPECT_TRUE(w->flags & WinRedraw);
    command(StartOfFile);
    EXPECT_EQ(w->lineNo, 1u);
    EXPECT_EQ(w->cursorY, 5u);
    expectInvariants();
}

TEST_F(Edit, EndOfFileInALongFileUsesTheBottomRow) {
    Window* w = openText(numbered(100));
    command(EndOfFile);
    EXPECT_EQ(w->lineNo, 100u);
    EXPECT_EQ(w->cursorY, 23u);
    command(MakeTopLine);
    EXPECT_EQ(w->cursorY, 0u);
    expectInvariants();
}

TEST_F(Edit, StartAndEndOfWindow) {
    Window* w = openText(numbered(60));
    place(w, 20, 3, 10);
    command(StartOfWindow);
    EXPECT_EQ(w->lineNo, 10u);
    EXPECT_EQ(w->cursorY, 0u);
    command(EndOfWindow);
    EXPECT_EQ(w->lineNo, 33u);
    EXPECT_EQ(w->cursorY, 23u);
    EXPECT_EQ(w->column, 3u);
    expectInvariants();
}

TEST_F(Edit, EveryMoveOfABurstIsCarriedOut) {
    struct Case {
        const char* what;
        uint32_t lineNo, rowY, key, count;
        uint32_t wantLine, wantRow;
    } cases[] = {
        {"Down on the bottom row", 24, 23, KeyDown, 4, 28, 23},
        {"Down from the top", 1, 0, KeyDown, 10, 11, 10},
        {"Down across the bottom edge", 20, 19, KeyDown, 10, 30, 23},
        {"Up on the top row", 30, 0, KeyUp, 5, 25, 0},
        {"Down at the end of the file", 38, 23, KeyDown, 6, 40, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Window* w = openText(numbered(40));
        ASSERT_TRUE(buildDefaultBindings());
        place(w, c.lineNo, 1, c.rowY);
        for (uint32_t i = 0; i < c.count; i++) headlessQueueKey(c.key, true);   // keys keep coming
        EXPECT_EQ(run(), -1);
        EXPECT_EQ(w->lineNo, c.wantLine);
        EXPECT_EQ(w->cursorY, c.wantRow);
        // Shown once the keys stop: the cursor row holds the cursor's line.
        std::string want = lineText(c.wantLine);
        EXPECT_EQ(row(c.wantRow).substr(0, want.size()), want);
        expectInvariants();
    }
}

TEST_F(Edit, ABurstIsShownOnlyWhenItEndsOrEveryFiftyMilliseconds) {
    struct {
        uint32_t msPerKey;
        uint32_t shownDuringBurst;   // flushes before the wait at the end
    } cases[] = {
        {0, 0},      // a burst that takes no time: shown once, when it ends
        {10, 7},     // 40 keys in 400 ms: every fifth key
        {60, 39},    // slow keys: every one of them but the last, which the end shows
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.msPerKey);
        TearDown();
        SetUp();
        openText(std::vector<std::string>(60, "x"));
        ASSERT_TRUE(buildDefaultBindings());
        headlessSetKeyTime(c.msPerKey);
        for (int i = 0; i < 40; i++) headlessQueueKey(KeyDown, true);
        uint32_t before = headlessFlushes();
        EXPECT_EQ(run(), -1);
        EXPECT_EQ(currentWindow->lineNo, 41u);   // every key carried out
        EXPECT_EQ(headlessFlushes() - before - 1, c.shownDuringBurst);
    }
}

TEST_F(Edit, AnotherKeyWaitingEndsTheRepeat) {
    Window* w = openText(numbered(40));
    ASSERT_TRUE(buildDefaultBindings());
    place(w, 24, 1, 23);
    for (uint32_t k : {uint32_t(KeyDown), uint32_t('x')}) headlessQueueKey(k, true);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(w->lineNo, 25u);   // the Down was not dropped: the x lands where the keys point
    EXPECT_EQ(lineText(25).substr(0, 1), "x");
}

TEST_F(Edit, MovesInsideOtherCommandsAreNeverDropped) {
    Window* w = openText(std::vector<std::string>(30, ""));
    place(w, 24, 1, 23);
    for (int i = 0; i < 20; i++) headlessQueueKey(KeyDown, true);
    for (int i = 0; i < 4; i++) command(NewLine);
    EXPECT_EQ(w->lineNo, 28u);
    EXPECT_EQ(w->file->lineCount, 34u);
    // In a one-row window InsLine's own CsrUp, which it dispatches, is an edge move too.
    w->top = w->bottom = w->cursorY;
    w->height = 1;
    tileAround(w);
    for (int i = 0; i < 4; i++) command(InsLine);
    EXPECT_EQ(w->lineNo, 28u);
    EXPECT_EQ(w->file->lineCount, 38u);
    expectInvariants();
}

TEST_F(Edit, TypeaheadBurstPutsEveryCharacterOnItsOwnLine) {
    Window* w = openText(std::vector<std::string>(30, ""));
    ASSERT_TRUE(buildDefaultBindings());   // Enter is NewLine
    place(w, 24, 1, 23);
    for (uint32_t k : {uint32_t('a'), uint32_t(KeyEnter), uint32_t('b'), uint32_t(KeyEnter),
                       uint32_t('c')})
        headlessQueueKey(k, true);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(lineText(24), "a");
    EXPECT_EQ(lineText(25), "b");
    EXPECT_EQ(lineText(26), "c");
    EXPECT_EQ(w->lineNo, 26u);
    EXPECT_EQ(row(23).substr(0, 2), "c ");
    expectInvariants();
}

TEST_F(Edit, NextWord) {
    struct Case {
        std::vector<std::string> text;
        uint32_t lineNo, column;
        uint32_t wantLine, wantColumn;
    } cases[] = {
        {{"foo_bar"}, 1, 1, 1, 5},            // the underscore is no word character
        {{"foo bar baz"}, 1, 5, 1, 9},
        {{"foo  ", "", "  bar"}, 1, 2, 3, 3},  // across an empty line to the next word
        {{"foo bar"}, 1, 5, 1, 5},            // the last word of the file: no move
        {{"foo bar  "}, 1, 6, 1, 6},          // trailing blanks after the last word
        {{"x", "  "}, 2, 1, 2, 1},            // blank last line
        {{"a\xe9" "b"}, 1, 1, 1, 3},          // bytes from 128 up separate words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text[0]);
        TearDown();
        SetUp();
        Window* w = openText(c.text);
        place(w, c.lineNo, c.column, c.lineNo - 1);
        command(NextWord);
        EXPECT_EQ(w->lineNo, c.wantLine);
        EXPECT_EQ(w->column, c.wantColumn);
        EXPECT_EQ(w->places[1].column, c.wantColumn);
        expectInvariants();
    }
}

TEST_F(Edit, PrevWord) {
    struct Case {
        std::vector<std::string> text;
        uint32_t lineNo, column;
        uint32_t wantLine, wantColumn;
    } cases[] = {
        {{" foo"}, 1, 4, 1, 2},                // inside a word that starts in column 2
        {{"foo bar"}, 1, 6, 1, 5},             // inside a word: its first character
        {{"foo bar"}, 1, 5, 1, 1},             // on a first character: the word before
        {{"foo bar"}, 1, 1, 1, 1},             // the first word of line 1: no move
        {{"  foo"}, 1, 3, 1, 3},               // nothing before the first word
        {{"ab cd", "", "  x"}, 3, 3, 1, 4},    // back over blank lines to the last word
        {{"ab", "cd"}, 2, 1, 1, 1},            // from column 1 to the word ending the line above
        {{"foo bar"}, 1, 12, 1, 5},            // from blank space past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text[0] + " from column " + std::to_string(c.column));
        TearDown();
        SetUp();
        Window* w = openText(c.text);
        place(w, c.lineNo, c.column, c.lineNo - 1);
        command(PrevWord);
        EXPECT_EQ(w->lineNo, c.wantLine);
        EXPECT_EQ(w->column, c.wantColumn);
        expectInvariants();
    }
}

TEST_F(Edit, MarksAndTheLastPlace) {
    Window* w = openText(numbered(50));
    command(GoMark1 + 2);   // mark 3 not dropped yet: nothing happens
    EXPECT_EQ(w->lineNo, 1u);
    EXPECT_FALSE(w->flags & WinRedraw);
    place(w, 30, 4, 10);
    command(DropMark5);
    EXPECT_TRUE(messageIs("Location Marked"));
    for (int k = 0; k < 6; k++) EXPECT_EQ(w->places[k].lineNo, 0u) << k;
    command(CsrRight);   // records the last place
    command(StartOfFile);
    command(GoMark5);
    EXPECT_EQ(w->lineNo, 30u);
    EXPECT_EQ(w->column, 4u);
    EXPECT_EQ(w->cursorY, 10u);
    EXPECT_TRUE(w->flags & WinRedraw);
    command(LastPlace);
    EXPECT_EQ(w->column, 5u);
    EXPECT_EQ(w->lineNo, 30u);
    expectInvariants();
}

TEST_F(Edit, PlacesAreBroughtBackIntoTheFileAndTheWindow) {
    Window* w = openText(numbered(50));
    place(w, 45, 70, 20, 10);
    command(DropMark1);
    // Lines go and the window shrinks to rows 0..9 and columns 0..39.
    place(w, 1, 1, 0);
    for (int i = 0; i < 40; i++) command(DelLine);
    w->bottom = 9;
    w->height = 10;
    w->right = 39;
    w->width = 40;
    tileAround(w);
    command(GoMark1);
    EXPECT_EQ(w->lineNo, 10u);
    EXPECT_EQ(w->curLine, w->file->lastLine);
    EXPECT_EQ(w->column, 70u);
    EXPECT_LE(w->cursorY, 9u);
    EXPECT_LE(w->cursorX, 39u);
    expectInvariants();
    // A place on line 2 stored low in a tall window cannot show rows above line 1.
    w->places[3] = SavedPlace{3, 2, 2, 9, 2};
    command(GoMark1 + 1);
    EXPECT_EQ(w->lineNo, 2u);
    EXPECT_EQ(w->cursorY, 1u);
    expectInvariants();
}

TEST_F(Edit, SkipMovesUseTheTabWidth) {
    Window* w = openText({"some text"}, "notes.txt");   // no setting for .txt: width 8
    command(SkipRight);
    EXPECT_EQ(w->column, 9u);
    command(SkipRight);
    EXPECT_EQ(w->column, 17u);
    command(CsrLeft);
    command(SkipLeft);
    EXPECT_EQ(w->column, 8u);
    command(SkipLeft);
    EXPECT_EQ(w->column, 1u);   // stops at column 1
    EXPECT_EQ(w->places[1].column, 1u);
}

TEST_F(Edit, GotoLine) {
    struct Case {
        const char* typed;
        uint32_t wantLine;
        const char* message;
    } cases[] = {
        {"7\r", 7, ""},
        {"0\r", 3, "Bad line number"},
        {"99\r", 3, "Bad line number"},
        {"\r", 3, "Bad line number"},
        {"5\x1b", 3, ""},   // Abort leaves the cursor alone
        // Up to ten digits count, leading zeros too; an eleventh is not taken.
        {"0000007\r", 7, ""},
        {"0000000012\r", 12, ""},
        {"00000000123\r", 12, ""},
        {"4294967297\r", 3, "Bad line number"},   // past every line, not wrapped round to 1
        {"9999999999\r", 3, "Bad line number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TearDown();
        SetUp();
        Window* w = openText(numbered(20));
        ASSERT_TRUE(buildDefaultBindings());   // Enter and Esc end the field
        place(w, 3, 2, 2);
        text(c.typed);
        command(GotoLine);
        EXPECT_EQ(w->lineNo, c.wantLine);
        EXPECT_EQ(w->column, 2u);
        if (*c.message) {
            EXPECT_TRUE(messageIs(c.message)) << message();
        }
        expectInvariants();
    }
}

TEST_F(Edit, GotoLineOffersThePreviousEntry) {
    Window* w = openText(numbered(20));
    ASSERT_TRUE(buildDefaultBindings());
    text("12\r");
    command(GotoLine);
    EXPECT_EQ(w->lineNo, 12u);
    command(StartOfFile);
    text("\r");   // the field still holds 12
    command(GotoLine);
    EXPECT_EQ(w->lineNo, 12u);
    EXPECT_EQ(row(24).substr(0, 6), "Line #");
}

TEST_F(Edit, HelpToggleHandsTheMessageLineToTheViewer) {
    openText({"x"});
    displayFlags |= DispTextOnly | DispMsgLock;
    command(HelpToggle);
    EXPECT_TRUE(displayFlags & DispTextOnly);
    EXPECT_TRUE(displayFlags & DispMsgLock);
    displayFlags &= ~uint32_t(DispTextOnly | DispMsgLock);
    command(HelpToggle);
    EXPECT_FALSE(displayFlags & (DispTextOnly | DispMsgLock));
}

TEST_F(Edit, ReplaceIsRefusedInAReadOnlyWindow) {
    Window* w = openText({"x"});
    Window* s = sibling(w);
    w->flags |= WinReadOnly;
    s->flags &= ~uint32_t(WinRedraw);
    command(ReplaceFwd);   // nothing at all, not even the sibling sync
    EXPECT_FALSE(s->flags & WinRedraw);
    ASSERT_TRUE(buildDefaultBindings());
    text("x\r");
    command(SearchFwd);    // searching is fine, and siblings follow
    EXPECT_TRUE(s->flags & WinRedraw);
}
