// Window rendering and the status line.
#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "config/settings.h"
#include "console/layout.h"
#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/memory.h"
#include "platform/headless.h"
#include "allocations.h"
#include "scenario.h"
#include "scripted.h"
TEST_F(Scenario, WindowShowsTextFromItsView) {
    Window* w = openText({"first", "a 12-char ln", "short", "x"});
    place(w, 2, 11, 1, 10);   // line 2 on row 1, scrolled 10 columns to the right
    drawWindowText(w);
    EXPECT_EQ(row(0).substr(0, 3), "   ");   // "first" is shorter than the offset
    EXPECT_EQ(row(1).substr(0, 3), "ln ");   // a 12-character line shows its last 2
    EXPECT_EQ(row(4), std::string(80, ' '));  // rows past the end are blank
    EXPECT_EQ(attr(0, 23), settings.textColour);
    EXPECT_FALSE(w->flags & WinRedraw);
    expectInvariants();
}

TEST_F(Scenario, FirstLineStaysOnTheTopRow) {
    Window* w = openText({"one", "two"});
    w->cursorY = 5;   // more rows above the cursor than lines: the file starts on top
    drawWindowText(w);
    EXPECT_EQ(row(0).substr(0, 3), "one");
    EXPECT_EQ(row(1).substr(0, 3), "two");
}

TEST_F(Scenario, TextOnlyRedrawKeepsAttributes) {
    Window* w = openText({"abc"});
    paintAttrRect(0, 0, 80, 23, 0xCF);
    displayFlags |= DispTextOnly;
    drawWindowText(w);
    EXPECT_EQ(row(0).substr(0, 3), "abc");
    EXPECT_EQ(attr(1, 0), 0xCF);
    displayFlags &= ~DispTextOnly;
    drawWindowRow(w, 0);   // the row path always writes attributes
    EXPECT_EQ(attr(1, 0), settings.textColour);
}

TEST_F(Scenario, RowRedrawStopsAtTheEndOfTheFile) {
    Window* w = openText({"abc", "def"});
    putString(0, 5, "stale", 0x07);
    drawWindowRow(w, 5);
    EXPECT_EQ(row(5).substr(0, 5), "stale");
    putString(0, 1, "XXXXXXX", 0x07);
    drawWindowRow(w, 1);
    EXPECT_EQ(row(1).substr(0, 7), "def    ");
}

TEST_F(Scenario, NothingIsDrawnWhileOutputIsNotLive) {
    Window* w = openText({"abc"});
    displayFlags &= ~DispLive;
    w->flags |= WinRedraw;
    drawWindowText(w);
    EXPECT_EQ(row(0).substr(0, 3), "   ");
    EXPECT_TRUE(w->flags & WinRedraw);
}

TEST_F(Scenario, NarrowWindowOnAWideConsole) {
    TearDown();
    SetUp();
    headlessStart(300, 40);
    std::string longLine(250, 'q');
    longLine += "END";
    Window* w = openText({longLine});
    w->left = 20;
    w->right = 279;   // 260 columns, narrower than the console
    w->width = 260;
    w->cursorX = 20;
    drawWindowText(w);
    EXPECT_EQ(row(0).substr(20 + 250, 3), "END");
    EXPECT_EQ(row(0).substr(0, 20), std::string(20, ' '));
    EXPECT_EQ(row(0).substr(20 + 253, 7), std::string(7, ' '));
}

TEST_F(Scenario, StatusLineLayout) {
    Window* w = openText({"x"});
    snprintf(w->file->name, kNameMax, "/home/user/projects/vorla/src/core/state.c");   // 42 chars
    w->flags |= WinReadOnly;
    w->column = 7;
    w->lineNo = 123;
    w->file->changeState = 1;
    displayFlags |= DispStatusDirty;
    drawStatusLine();
    std::string s = row(24);
    // Too long for its 30 columns: its last 30 characters.
    EXPECT_EQ(s.substr(0, 30), std::string("/home/user/projects/vorla/src/core/state.c").substr(12));
    EXPECT_EQ(s.substr(41, 11), "RdOnly Text");
    EXPECT_EQ(s.substr(54, 6), "[...i]");
    EXPECT_EQ(s.substr(62, 2), "Ch");
    EXPECT_EQ(s.substr(66, 7), "C\x10" "7    ");
    EXPECT_EQ(s.substr(73, 7), "R\x10" "123  ");
    EXPECT_EQ(attr(0, 24), settings.statusColour);
    EXPECT_FALSE(displayFlags & DispStatusDirty);
    // A six-digit column takes two columns more (a blank before the line marker): the fields
    // move left into the blank space.
    w->column = 123456;
    w->flags = WinBinary;
    w->file->changeState = 2;
    displayFlags |= DispStatusDirty;
    drawStatusLine();
    s = row(24);
    EXPECT_EQ(s.substr(39, 11), "       Bin ");
    EXPECT_EQ(s.substr(52, 6), "[....]");
    EXPECT_EQ(s.substr(60, 2), "Sv");
    EXPECT_EQ(s.substr(64, 16), "C\x10" "123456 R\x10" "123  ");
}

TEST_F(Scenario, StatusFieldsKeepTheirColumnsUpToFiveDigits) {
    // Each field by its column: up to five digits in both numbers the 80-column layout holds
    // (Sv 62-63, C 66-67, the column 68-72, R 73-74, the line 75-79), on wider consoles moved
    // right with the last column; a sixth digit grows its field leftwards, the column's with a
    // blank before the line marker. `at` is where the words start at 80 columns.
    struct Case {
        uint32_t column, lineNo, at;
        const char* tail;   // from the words to the end of the row
    } cases[] = {
        {1, 1, 41, "       Text  [...i]  Sv  C\x10" "1    R\x10" "1    "},
        {30006, 1, 41, "       Text  [...i]  Sv  C\x10" "30006R\x10" "1    "},
        {123456, 1, 39, "       Text  [...i]  Sv  C\x10" "123456 R\x10" "1    "},
        {1, 30006, 41, "       Text  [...i]  Sv  C\x10" "1    R\x10" "30006"},
        {99999, 99999, 41, "       Text  [...i]  Sv  C\x10" "99999R\x10" "99999"},
        {123456, 30006, 39, "       Text  [...i]  Sv  C\x10" "123456 R\x10" "30006"},
        {1, 123456, 40, "       Text  [...i]  Sv  C\x10" "1    R\x10" "123456"},
        {30006, 123456, 40, "       Text  [...i]  Sv  C\x10" "30006R\x10" "123456"},
        {123456, 123456, 38, "       Text  [...i]  Sv  C\x10" "123456 R\x10" "123456"},
    };
    for (uint32_t cols : {80u, 120u}) {
        TearDown();
        SetUp();
        headlessStart(cols, 25);
        Window* w = openText({"x"});
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << cols << " columns, C " << c.column << " R " << c.lineNo);
            w->column = c.column;
            w->lineNo = c.lineNo;
            displayFlags |= DispStatusDirty;
            drawStatusLine();
            std::string s = row(24);
            uint32_t at = c.at + cols - 80;
            EXPECT_EQ(s.substr(at), c.tail) << s;
            EXPECT_EQ(s.substr(at - 1, 1), " ") << s;
        }
    }
}

TEST_F(Scenario, StatusLineShowsTheEndOfALongName) {
    // The name has the columns left of the last 50, and where that is none (50 columns) what
    // the fields leave it; a longer name shows as much of its end as that holds, no marker.
    const std::string name = "/srv/projects/vorla/tests/e2e/longname.c";   // 40 characters
    ASSERT_EQ(name.size(), 40u);
    struct Case {
        uint32_t cols, shown;
    } cases[] = {{80, 30}, {120, 40}, {60, 10}, {55, 5}, {50, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << " columns");
        TearDown();
        SetUp();
        headlessStart(c.cols, 25);
        Window* w = openText({"x"});
        std::snprintf(w->file->name, kNameMax, "%s", name.c_str());
        displayFlags |= DispStatusDirty;
        drawStatusLine();
        std::string s = row(24);
        EXPECT_EQ(s.substr(0, c.shown), name.substr(name.size() - c.shown)) << s;
        EXPECT_EQ(s.substr(c.shown, 1), " ") << s;
        EXPECT_NE(s.find("Text"), std::string::npos) << s;
    }
}

TEST_F(Scenario, StatusLineShowsWholeNumbersAndTheNameAtEveryWidth) {
    // Every width from the smallest up, long and short names and numbers of 1 to 10 digits: the
    // fields stay apart (blank-separated, in their order), the numbers are whole and the name
    // shows at least its end.
    const std::string longName = "/home/user/some/deep/project/directory/src/module/file_name.c";
    const uint32_t columns[] = {1, 9999, 70004, 123456, 4294967295u};
    const uint32_t lineNos[] = {1, 99999, 169430, 4294967295u};
    for (uint32_t cols = 50; cols <= 130; cols++) {
        headlessStart(cols, 25);
        Window* w = openText({"x"});
        for (const std::string& name : {std::string("/a/b.c"), longName})
            for (uint32_t flags : {0u, uint32_t(WinReadOnly | WinBinary)})
                for (uint32_t column : columns)
                    for (uint32_t lineNo : lineNos) {
                        std::snprintf(w->file->name, kNameMax, "%s", name.c_str());
                        w->flags = flags | WinInsert;
                        w->column = column;
                        w->lineNo = lineNo;
                        displayFlags |= DispStatusDirty;
                        drawStatusLine();
                        std::string s = row(24);
                        SCOPED_TRACE(testing::Message() << cols << " columns: " << s);
                        // A five-digit column fills its field up to the line marker.
                        size_t mark = s.rfind("R\x10");
                        if (mark != std::string::npos && mark > 0 && s[mark - 1] != ' ') {
                            EXPECT_EQ(std::to_string(column).size(), 5u);
                            s.insert(mark, " ");
                        }
                        std::vector<std::string> t;
                        for (size_t i = 0; i < s.size();) {
                            size_t j = s.find(' ', i);
                            if (j == std::string::npos) j = s.size();
                            if (j > i) t.push_back(s.substr(i, j - i));
                            i = j + 1;
                        }
                        ASSERT_GE(t.size(), 5u);
                        EXPECT_EQ(t[t.size() - 1], "R\x10" + std::to_string(lineNo));
                        EXPECT_EQ(t[t.size() - 2], "C\x10" + std::to_string(column));
                        EXPECT_EQ(t[t.size() - 3], "Sv");
                        size_t k = t.size() - 4;
                        if (t[k] == "[...i]") k--;
                        EXPECT_EQ(t[k], flags ? "Bin" : "Text");
                        if (flags) {
                            EXPECT_EQ(t[--k], "RdOnly");
                        }
                        ASSERT_EQ(k, 1u);
                        const std::string& shown = t[0];
                        if (shown != name) {   // its end, no marker
                            ASSERT_GE(shown.size(), std::min<size_t>(cols > 50 ? cols - 50 : 8, 8));
                            EXPECT_EQ(name.substr(name.size() - shown.size()), shown);
                        }
                        if (cols > 50 && column < 100000 && lineNo < 100000) {
                            EXPECT_EQ(shown.size(), std::min<size_t>(name.size(), cols - 50));
                        }
                    }
        TearDown();
        SetUp();
    }
}

TEST_F(Scenario, StatusLineFollowsANumberThatGrowsADigit) {
    Window* w = openText({"x"});
    w->lineNo = 99999;
    displayFlags |= DispStatusDirty;
    drawStatusLine();
    EXPECT_EQ(row(24).substr(73, 7), "R\x10" "99999");
    w->lineNo = 100000;   // the cursor moved on: only the position field is asked for
    drawPositionField();
    std::string s = row(24);
    EXPECT_EQ(s.substr(72, 8), "R\x10" "100000");
    EXPECT_EQ(s.substr(65, 7), "C\x10" "1    ");
    EXPECT_EQ(s.substr(61, 2), "Sv");
    EXPECT_EQ(s.substr(53, 6), "[...i]");
    EXPECT_EQ(s.substr(40, 11), "       Text");
    // The character value of a binary window has its own room at every width.
    for (uint32_t cols : {50u, 80u}) {
        TearDown();
        SetUp();
        headlessStart(cols, 25);
        w = openText({"A"});
        w->flags = WinBinary | WinReadOnly;
        displayFlags |= DispStatusDirty;
        drawStatusLine();
        command(DispValues);
        s = row(24);
        size_t at = s.find("65D 41H");
        ASSERT_NE(at, std::string::npos) << s;
        EXPECT_EQ(at, cols == 80 ? 32u : at);
        EXPECT_EQ(s.substr(at - 1, 1), " ") << s;
        EXPECT_EQ(s.substr(at + 8, 1), " ") << s;
        EXPECT_NE(s.find("RdOnly Bin"), std::string::npos) << s;
        // The name keeps its end.
        std::string name = w->file->name, shown = s.substr(0, s.find(' '));
        ASSERT_GE(shown.size(), 8u) << s;
        EXPECT_EQ(name.substr(name.size() - shown.size()), shown) << s;
    }
}

TEST_F(Scenario, StatusLineScalesWithTheConsole) {
    TearDown();
    SetUp();
    headlessStart(120, 30);
    Window* w = openText({"x"});
    displayFlags |= DispStatusDirty;
    drawStatusLine();
    std::string s = row(29);
    EXPECT_EQ(s.substr(81, 11), "       Text");
    EXPECT_EQ(s.substr(94, 6), "[...i]");
    EXPECT_EQ(s.substr(102, 2), "Sv");
    EXPECT_EQ(s.substr(106, 3), "C\x10" "1");
    EXPECT_EQ(s.substr(113, 3), "R\x10" "1");
    EXPECT_EQ(s.substr(0, std::strlen(w->file->name)), w->file->name);
}

TEST_F(Scenario, StatusFieldsRedrawOnlyOnChange) {
    Window* w = openText({"x"});
    displayFlags |= DispStatusDirty;
    drawStatusLine();
    putString(62, 24, "zz", 0x07);
    drawPositionField();   // nothing changed, nothing dirty: left alone
    EXPECT_EQ(row(24).substr(62, 2), "zz");
    w->file->changeState = 1;
    drawPositionField();
    EXPECT_EQ(row(24).substr(62, 2), "Ch");
    displayFlags |= DispMsgLock | DispStatusDirty;
    w->file->changeState = 2;
    drawStatusLine();   // the message line is held
    EXPECT_EQ(row(24).substr(62, 2), "Ch");
}

TEST_F(Scenario, IdleRefreshDrawsPendingWindowsAndSkipsTheShell) {
    Window* w = openText({"hello"});
    w->flags |= WinRedraw;
    currentWindow = shellWindow;
    idleRefresh();
    EXPECT_EQ(row(0).substr(0, 5), "     ");
    currentWindow = w;
    idleRefresh();
    EXPECT_EQ(row(0).substr(0, 5), "hello");
}

TEST_F(Scenario, IdleRefreshStripsTrailingBlanksWhenAsked) {
    Window* w = openText({"abc   "});
    settings.stripTrailing = 1;
    idleRefresh();
    EXPECT_EQ(w->curLine->length, 3u);
}

TEST_F(Scenario, KeyStateFieldRedrawsOnlyWhenWhatItShowsChanges) {
    Window* w = openText({"x"});
    displayFlags |= DispStatusDirty;
    drawStatusLine();
    putString(54, 24, "File: ", 0x07);   // a prompt's text on the row
    w->flags |= WinRedraw;
    drawKeyStateField();
    EXPECT_EQ(row(24).substr(54, 6), "File: ");
    w->flags &= ~WinInsert;
    drawKeyStateField();
    EXPECT_EQ(row(24).substr(54, 6), "[....]");
}

TEST_F(Scenario, IdleRefreshKeepsTheBlanksOfABinaryRecord) {
    // A binary file is saved byte for byte: blanks at the end of a record are data.
    Window* w = openText({"rec   "});
    w->flags |= WinBinary;
    settings.stripTrailing = 1;
    idleRefresh();
    EXPECT_EQ(w->curLine->length, 6u);
    expectInvariants();
}

TEST_F(Scenario, DeferredLoadKeepsItsReadErrorOnTheMessageLine) {
    writeFile("a.c", "x\n");
    writeFile("b.c", "y\n");
    writeFile("c.c", "z\n");
    EXPECT_EQ(start({"a.c", "b.c", "c.c"}), -1);
    // b.c turned into a directory before its screen was first shown.
    ASSERT_EQ(unlink(path("b.c").c_str()), 0);
    ASSERT_EQ(mkdir(path("b.c").c_str(), 0755), 0);
    keys({KeyF10});
    run();
    std::string msg = "Cannot read " + path("b.c") + ": Is a directory";
    EXPECT_EQ(row(24).substr(0, msg.size()), msg);
    EXPECT_TRUE(currentWindow->flags & WinReadOnly);
    expectInvariants();
    // A deferred load that reads its file puts the status line over its announcement.
    keys({KeyF10});
    run();
    std::string name = path("c.c");
    EXPECT_EQ(row(24).substr(0, name.size()), name);
    EXPECT_EQ(row(0).substr(0, 2), "z ");
}

TEST_F(Scenario, IdleStripLeavesAnUnchangedFileUnchanged) {
    // A save strips these blanks too: removing them changes nothing the file will hold.
    Window* w = openText({"abc   ", "next"});
    Window* s = sibling(w);
    settings.stripTrailing = 1;
    idleRefresh();
    EXPECT_EQ(lineText(1), "abc");
    EXPECT_EQ(w->file->changeState, 2);
    EXPECT_EQ(s->file->changeState, 2);
    EXPECT_EQ(s->curLine->length, 3u);
    EXPECT_TRUE(s->flags & WinRedraw);
    // A changed file stays changed.
    command(EndOfLine);
    command(' ');
    EXPECT_EQ(w->file->changeState, 1);
    idleRefresh();
    EXPECT_EQ(lineText(1), "abc");
    EXPECT_EQ(s->file->changeState, 1);
    expectInvariants();
}

TEST_F(Scenario, DrawingNeedsNoAllocation) {
    // Everything drawing needs was sized with the console: with no memory left at all the
    // windows, the status line, a message and a prompt draw as ever, and nothing is asked for,
    // neither through the allocation seam nor from the C++ runtime.
    Window* w = openText({"first line", "second line"});
    long before = memFailuresInjected();
    auto drawStarved = [&](Window* q) {
        scriptCommands({'x', NewLine});
        char buffer[20] = "";
        long runtime = runtimeAllocations();
        memFailAfter(0, true);
        q->flags |= WinRedraw;
        redrawPendingWindows();
        drawWindowRow(q, 1);
        displayFlags |= DispStatusDirty;
        drawStatusLine();
        showMessage("a message");
        drawBox(2, 2, 3, 10, FrameDouble, 0x1C);
        long drawn = runtimeAllocations();
        editLine(7, lastRow, buffer, sizeof buffer, 10, 0, 0x1E);
        memFailNever();
        EXPECT_EQ(drawn, runtime);
        EXPECT_EQ(memFailuresInjected(), before);
    };
    drawStarved(w);   // as wide as the screen: composed in screenBuffer
    EXPECT_EQ(row(0), "first line" + std::string(70, ' '));
    EXPECT_EQ(row(24).substr(0, 10), "a messax  ");   // the field over the message
    Window* n = newWindow(w->file);
    *n = *w;
    w->windowCount++;
    linkWindowAfter(w, n);
    splitArea(w, n, true);
    reanchorScreens(w);
    currentWindow = n;
    drawStarved(n);   // narrower: row by row
    EXPECT_EQ(row(1).substr(41, 12), "second line ");
    expectInvariants();
}

// A window drawn in full writes again only the rows whose picture may have changed (the line's
// bytes, the view, the colours, a write into the row by anything else): after each of these
// steps the grid is what a drawing that remembers nothing gives, cell for cell.
TEST_F(Scenario, RowsPassedOverInAFullDrawAreThoseThatWouldNotChange) {
    std::vector<std::string> text;
    for (int i = 1; i <= 60; i++) text.push_back("line " + std::to_string(i) + " of the window\tend");
    Window* w = openText(text);
    settle();
    auto fresh = [&](const char* what) {
        SCOPED_TRACE(what);
        settle();
        std::vector<Cell> drawn(displayRow(0), displayRow(0) + displayCols() * displayRows());
        resetRender();
        displayFlags |= DispStatusDirty;
        redrawScreen();
        settle();
        for (uint32_t r = 0; r + 1 < displayRows(); r++)
            ASSERT_EQ(std::memcmp(&drawn[size_t(r) * displayCols()], displayRow(r), displayCols() * sizeof(Cell)), 0)
                << "row " << r << ": " << row(r);
    };
    // Each step: something done to the editor first (or nothing), then commands (bytes type).
    struct Step {
        const char* what;
        void (*before)(Window* w);
        std::vector<uint32_t> codes;
    } steps[] = {
        {"typed, then deleted back (the screen drawn in full)", nullptr, {'x', 'y', DelLastChar}},
        {"overwritten in place: the same length", nullptr, {ToggleIns, 'A', 'B', 'C', ToggleIns, DelCurChar}},
        {"a line joined and split", nullptr, {StartOfLine, DelLastChar, NewLine, DelLine}},
        {"the view moved down", nullptr, {CsrDn, CsrDn, PageDn, CsrDn, DelLastChar}},
        {"the view moved sideways",
         [](Window* w) {
             place(w, w->lineNo, 25, w->cursorY - w->top, 12);
             w->flags |= WinRedraw;
         },
         {'z', DelLastChar, StartOfLine, DelCurChar}},
        {"another colour for the text", [](Window*) { settings.textColour = 0x1F; }, {DelLastChar}},
        {"a box over the rows, then gone", [](Window*) { drawBox(10, 3, 6, 30, FrameDouble, 0x4F); },
         {DelLastChar}},
        {"other tab stops", [](Window* w) { w->file->tabWidth = 3; }, {DelCurChar}},
        {"undone", nullptr, {UNDO, UNDO, UNDO, UNDO, UNDO, UNDO}},
        {"split one above the other, typed in one of them", nullptr, {SplitHorz, 'q', DelLastChar}},
    };
    for (const Step& step : steps) {
        if (step.before) step.before(w);
        for (uint32_t code : step.codes) command(code);
        w = currentWindow;
        fresh(step.what);
        if (HasFailure()) return;
    }
    expectInvariants();
}
