// Tabs kept in the text: each is one byte, shown as the blanks up to the next stop of the file's
// tab width, a character the cursor steps over whole. Cursor stops on lines mixing tabs, ASCII,
// wide characters and marks in both displays; typing, deletion, the tab moves, column blocks and
// undo around tabs; another window's column as the text moves; drawing, scrolling, searching; a
// new tab width.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config/filestyle.h"
#include "console/render.h"
#include "core/codes.h"
#include "edit/blocks.h"
#include "edit/movement.h"
#include "files/loading.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/utf8.h"
#include "scenario.h"
#include "text/lineindex.h"

namespace {
using Lines = std::vector<std::string>;
using Keys = std::vector<uint32_t>;
using Stops = std::vector<std::pair<uint32_t, uint32_t>>;   // column, byte offset

// The raw keys that type the text: a character of several bytes is one key.
Keys keysOf(const std::string& s) {
    Keys out;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp, n = decodeUtf8(s.data() + i, s.size() - i, &cp);
        out.push_back(n ? charCode(cp) : uint32_t(static_cast<unsigned char>(s[i])));
        i += n ? n : 1;
    }
    return out;
}

std::string glyph(const Cell& c) {
    char buf[kGlyphMax];
    return std::string(buf, cellGlyph(c.ch, buf));
}
std::string cp(uint8_t byte) { return glyph(Cell{byte, 0x07}); }
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const uint32_t kAltB = altLetterKey('B'), kAltI = altLetterKey('I');
constexpr uint32_t kUndoKey = 0x15;    // Ctl-U
constexpr uint32_t kQuoteKey = 0x11;   // Ctl-Q: the next key as it is
constexpr uint32_t kTabKey = KeyTab;   // TabFwd

// Files named t.c have tabs of 4 (".c=4" in the default "Tabs" setting).
class Tabs : public KeyedEdit {
protected:
    void SetUp() override {
        KeyedEdit::SetUp();
        setTextDisplay(TextDisplay::Utf8);
    }
    // A fresh editor on the lines, the cursor on (line, column), in the display asked for.
    Window* open(const Lines& text, uint32_t line = 1, uint32_t column = 1, bool utf8 = true,
                 const std::string& name = "t.c") {
        TearDown();
        SetUp();
        if (!utf8) setTextDisplay(TextDisplay::CodePage);
        Window* w = openText(text, name);
        place(w, line, 1, line - 1);
        moveTo(w, w->curLine, 0, column);
        return w;
    }
    void press(const Keys& raw) {
        for (uint32_t k : raw) headlessQueueKey(k);
        run();
    }
    std::vector<std::string> cells(uint32_t r, uint32_t from, uint32_t n) const {
        std::vector<std::string> out;
        for (uint32_t c = from; c < from + n; c++) out.push_back(glyph(displayRow(r)[c]));
        return out;
    }
    // The cursor's stops stepping right from where it is to the end of the line.
    Stops walkRight(Window* w) {
        Stops out{{w->column, w->textIndex}};
        for (int guard = 0; guard < 40 && w->textIndex < w->curLine->length; guard++) {
            command(CsrRight);
            out.emplace_back(w->column, w->textIndex);
        }
        return out;
    }
};

// The cells a row shows, as glyphs (a wide character's right half is "").
std::vector<std::string> glyphs(std::initializer_list<std::string> parts) { return parts; }
}  // namespace

// Each line: the cells it draws and every cursor stop (column and byte offset) stepping right
// from column 1; stepping left gives them back in reverse, End goes to the last, and the status
// line shows the cell column. In UTF-8 text and in the code-page display alike.
TEST_F(Tabs, TheCursorStopsOnEveryCharacterBothWays) {
    struct Case {
        const char* what;
        std::string text;
        bool utf8;
        std::vector<std::string> cells;
        Stops stops;
    };
    const std::string b = " ";
    const Case cases[] = {
        {"a leading tab", "\tx", true, {b, b, b, b, "x"}, {{1, 0}, {5, 1}, {6, 2}}},
        {"tabs around a wide character", "a\t日\tb", true, {"a", b, b, b, "日", "", b, b, "b"},
         {{1, 0}, {2, 1}, {5, 2}, {7, 5}, {9, 6}, {10, 7}}},
        {"a letter with its mark, then two tabs", "e\xcc\x81\t\t|", true,
         {"e\xcc\x81", b, b, b, b, b, b, b, "|"}, {{1, 0}, {2, 3}, {5, 4}, {9, 5}, {10, 6}}},
        {"a mark after a tab stands alone", "\t\xcc\x81x", true, {b, b, b, b, " \xcc\x81", "x"},
         {{1, 0}, {5, 1}, {6, 3}, {7, 4}}},
        {"a tab on a stop takes a whole width", "abcd\t日x", true,
         {"a", "b", "c", "d", b, b, b, b, "日", "", "x"},
         {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {9, 5}, {11, 8}, {12, 9}}},
        {"code page: a byte a cell, tabs to the stops", "a\t日\tb", false,
         {"a", b, b, b, cp(0xE6), cp(0x97), cp(0xA5), b, "b"},
         {{1, 0}, {2, 1}, {5, 2}, {6, 3}, {7, 4}, {8, 5}, {9, 6}, {10, 7}}},
        {"code page: a mark's bytes after a letter", "e\xcc\x81\t\t|", false,
         {"e", cp(0xCC), cp(0x81), b, b, b, b, b, "|"},
         {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {9, 5}, {10, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = open({c.text}, 1, 1, c.utf8);
        settle();
        EXPECT_EQ(cells(0, 0, uint32_t(c.cells.size())), c.cells);
        for (uint32_t k = 0; k < c.cells.size(); k++)
            EXPECT_EQ(displayRow(0)[k].attr, settings.textColour) << "cell " << k;
        EXPECT_EQ(walkRight(w), c.stops);
        Stops back{{w->column, w->textIndex}};
        while (w->column > 1) {
            command(CsrLeft);
            back.emplace_back(w->column, w->textIndex);
        }
        EXPECT_EQ(Stops(back.rbegin(), back.rend()), c.stops);
        command(EndOfLine);
        EXPECT_EQ(w->column, c.stops.back().first);
        displayFlags |= DispStatusDirty;
        drawStatusLine();
        EXPECT_NE(message().find("C\x10" + std::to_string(w->column) + " "), std::string::npos);
        // Every cell inside a character maps to its start, in both directions.
        for (size_t s = 0; s + 1 < c.stops.size(); s++)
            for (uint32_t col = c.stops[s].first; col < c.stops[s + 1].first; col++) {
                TextPlace t = placeOfColumn(w, w->curLine, col - 1);
                EXPECT_EQ(t.column0 + 1, c.stops[s].first) << "column " << col;
                EXPECT_EQ(t.offset, c.stops[s].second) << "column " << col;
                EXPECT_EQ(t.cells, c.stops[s + 1].first - c.stops[s].first) << "column " << col;
            }
        expectInvariants();
    }
}

// Up and down onto a line whose column lies inside a tab: the cursor stands on the tab.
TEST_F(Tabs, UpAndDownNeverStandInsideATab) {
    Window* w = open({"abcdefgh", "ab\tx", "abcdefgh"}, 1, 4);
    command(CsrDn);
    EXPECT_EQ(w->column, 3u);   // the tab's first cell
    EXPECT_EQ(w->textIndex, 2u);
    EXPECT_EQ(w->cursorX, 2u);
    command(CsrDn);
    EXPECT_EQ(w->column, 3u);
    command(EndOfLine);
    command(CsrUp);
    EXPECT_EQ(w->column, 9u);   // past the end of "ab\tx": a blank of a byte a column
    EXPECT_EQ(w->textIndex, 7u);
    expectInvariants();
}

// Typing before a tab moves it to its next stop when the text reaches it; a tab can be typed
// (Ctl-Q Tab); overwriting replaces it; typing past the end pads with spaces; NewLine indents
// with the tabs the line starts with.
TEST_F(Tabs, TypingAroundTabs) {
    struct Case {
        const char* what;
        Lines text;
        uint32_t column;
        Keys keys;
        Lines after;
        uint32_t lineNo, columnAfter, cells;   // where the cursor is; the cells of line 1
    };
    const Case cases[] = {
        {"before a tab that keeps its stop", {"a\tb"}, 1, keysOf("x"), {"xa\tb"}, 1, 2, 5},
        {"before a tab that moves to the next stop", {"abc\tb"}, 1, keysOf("x"), {"xabc\tb"}, 1, 2, 9},
        {"on a tab, inserting", {"\tx"}, 1, keysOf("y"), {"y\tx"}, 1, 2, 5},
        {"on a tab, overwriting", {"\tx"}, 1, Keys{KeyIns} + keysOf("y"), {"yx"}, 1, 2, 2},
        {"a tab quoted in", {"ab"}, 2, {kQuoteKey, KeyTab}, {"a\tb"}, 1, 5, 5},
        {"past the end of a tabbed line", {"\t"}, 7, keysOf("z"), {"\t  z"}, 1, 8, 7},
        {"NewLine keeps the indentation's tabs", {"\tfoo"}, 8, {KeyEnter}, {"\tfoo", "\t"}, 2, 5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = open(c.text, 1, c.column);
        press(c.keys);
        EXPECT_EQ(lines(), c.after);
        EXPECT_EQ(w->lineNo, c.lineNo);
        EXPECT_EQ(w->column, c.columnAfter);
        EXPECT_EQ(lineColumns(w, w->file->firstLine), c.cells);
        expectInvariants();
    }
}

// Del and Backspace take a whole tab, however many cells it had; a tab after the deletion goes
// back to its stop.
TEST_F(Tabs, DeletionTakesAWholeTab) {
    struct Case {
        const char* what;
        Lines text;
        uint32_t lineNo, column;
        uint32_t key;
        Lines after;
        uint32_t columnAfter, cells;
    };
    const Case cases[] = {
        {"Del on a tab", {"a\tb"}, 1, 2, KeyDel, {"ab"}, 2, 2},
        {"Backspace after a tab", {"a\tb"}, 1, 5, KeyBackspace, {"ab"}, 2, 2},
        {"Backspace after the second of two tabs", {"\t\tx"}, 1, 9, KeyBackspace, {"\tx"}, 5, 5},
        {"Del before a tab that then reaches less far", {"abcd\tx"}, 1, 1, KeyDel, {"bcd\tx"}, 1, 5},
        {"Del at the end joins a tabbed line", {"a", "\tb"}, 1, 2, KeyDel, {"a\tb"}, 2, 5},
        {"Backspace at column 1 joins after the tabs above", {"\t", "x"}, 2, 1, KeyBackspace,
         {"\tx"}, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = open(c.text, c.lineNo, c.column);
        press({c.key});
        EXPECT_EQ(lines(), c.after);
        EXPECT_EQ(w->column, c.columnAfter);
        EXPECT_EQ(lineColumns(w, w->curLine), c.cells);
        expectInvariants();
    }
}

// TabFwd and TabBackward go from stop to stop over tabs (overwrite mode moves, insert mode types
// blanks or deletes back); the skip moves land on a character's start.
TEST_F(Tabs, TabAndSkipMovesGoByStops) {
    struct Step {
        uint32_t code;
        uint32_t column, offset;
    };
    const Step steps[] = {
        {TabFwd, 5, 1},       // over the tab to its stop
        {TabFwd, 9, 4},       // a, b, then the second tab ends on the stop at 8
        {TabBackward, 5, 1},  // back over that tab and b and a
        {TabBackward, 1, 0},
        {SkipRight, 5, 1},
        {SkipRight, 9, 4},
        {SkipLeft, 5, 1},
    };
    Window* w = open({"\tab\tc"});
    w->flags &= ~uint32_t(WinInsert);
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << "after " << std::hex << st.code);
        command(st.code);
        EXPECT_EQ(w->column, st.column);
        EXPECT_EQ(w->textIndex, st.offset);
        expectInvariants();
    }
    EXPECT_EQ(lines(), Lines{"\tab\tc"});

    // Inserting: TabFwd types blanks to the stop, TabBackward takes back to the one before.
    w = open({"\tx"}, 1, 5);
    press({kTabKey});
    EXPECT_EQ(lines(), Lines{"\t    x"});
    EXPECT_EQ(w->column, 9u);
    w = open({"\tx"}, 1, 5);
    press({KeyBackTab});
    EXPECT_EQ(lines(), Lines{"x"});
    EXPECT_EQ(w->column, 1u);
    // A skip into the middle of a tab stands on the tab.
    w = open({"a\t\tb"}, 1, 2);
    command(SkipRight);
    EXPECT_EQ(w->column, 5u);
    EXPECT_EQ(w->textIndex, 2u);
    expectInvariants();
}

// A column block takes the tabs that start inside it, not one that starts before its left edge;
// undo gives the lines back. Pasted where the tabs reach the same stops they stay tabs; elsewhere
// each becomes the blanks it showed as, so the block stays the rectangle it was.
TEST_F(Tabs, ColumnBlocksTakeTheTabsThatStartInsideThem) {
    const Lines text = {"ab\tc", "abcdefgh"};
    Window* w = open(text, 2, 4);
    press({kAltB, KeyLeft, KeyUp, 'd'});   // columns 3 and 4: the tab, and c d
    EXPECT_EQ(lines(), (Lines{"abc", "abefgh"}));
    press({kUndoKey, kUndoKey});
    EXPECT_EQ(lines(), text);
    expectInvariants();

    const Lines cut = {"a\tbc", "0123456"};
    w = open(cut, 2, 3);
    press({kAltB, KeyRight, KeyRight, KeyUp, 'd'});   // columns 3 to 5: the tab starts at 2
    EXPECT_EQ(lines(), (Lines{"a\tc", "0156"}));
    EXPECT_EQ(lineColumns(w, w->file->firstLine), 5u);   // c moved left onto the tab's stop
    press({kUndoKey, kUndoKey});   // the block's corner lies inside the tab: the tab's column
    EXPECT_EQ(lines(), cut);

    // Copied, then pasted on the same stops and one column off them.
    const Lines room = {"ab\tc", "abcdefgh", "xxxx", "xxxx", "xxxx", "xxxx", "end"};
    w = open(room, 2, 4);
    press({kAltB, KeyLeft, KeyUp, 'c'});
    EXPECT_EQ(pasteBuffer.startOffset, 2u);
    EXPECT_EQ(pasteBuffer.endOffset, 4u);
    moveTo(w, lineAt(w, 3), int32_t(3 - w->lineNo), 3);
    press({kAltI});
    EXPECT_EQ(lineText(3), "xx\txx");
    EXPECT_EQ(lineText(4), "xxcdxx");
    moveTo(w, lineAt(w, 5), int32_t(5 - w->lineNo), 2);
    press({kAltI});
    EXPECT_EQ(lineText(5), "x  xxx");
    EXPECT_EQ(lineText(6), "xcdxxx");
    undoAll(w);
    EXPECT_EQ(lines(), room);
    expectInvariants();
}

// Undo takes every edit around tabs back exactly.
TEST_F(Tabs, UndoGivesTheTabsBack) {
    struct Case {
        const char* what;
        std::string text;
        uint32_t column;
        Keys keys;
        std::string edited;
    };
    const Case cases[] = {
        {"a quoted tab", "ab", 2, {kQuoteKey, KeyTab}, "a\tb"},
        {"typed before a tab", "a\tb", 1, keysOf("xyz"), "xyza\tb"},
        {"typed over a tab", "\tb", 1, Keys{KeyIns} + keysOf("x"), "xb"},
        {"Del of a tab", "a\tb", 2, {KeyDel}, "ab"},
        {"Backspace of two tabs", "\t\tx", 9, {KeyBackspace, KeyBackspace}, "x"},
        {"TabFwd's blanks", "\tx", 5, {kTabKey}, "\t    x"},
        {"TabBackward over a tab", "a\tb", 5, {KeyBackTab}, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = open({c.text}, 1, c.column);
        press(c.keys);
        EXPECT_EQ(lines(), Lines{c.edited});
        undoAll(w);
        EXPECT_EQ(lines(), Lines{c.text});
        expectInvariants();
    }
}

// Another window on the line keeps its column as the text changes before it; where that column
// now lies inside a tab, it stands on the tab.
TEST_F(Tabs, AnotherWindowStandsOnATabThatMovedUnderIt) {
    Window* w = open({"ab\tcdef"}, 1, 1);
    Window* other = sibling(w);
    moveTo(other, other->curLine, 0, 7);   // on e
    press(keysOf("x"));                    // the tab still ends at 4: e stays in column 7
    EXPECT_EQ(other->column, 7u);
    EXPECT_EQ(other->textIndex, 6u);
    uint32_t x = other->cursorX;
    press({KeyLeft});
    press(keysOf("y"));   // "yxab\tcdef": the tab now covers columns 5 to 8
    EXPECT_EQ(lines(), Lines{"yxab\tcdef"});
    EXPECT_EQ(other->column, 5u);
    EXPECT_EQ(other->textIndex, 4u);
    EXPECT_EQ(other->cursorX, x - 2);
    expectInvariants();
}

// A text window draws a tab as blanks to its stop (cut by the left edge: the rest of them); a
// binary window shows its glyph. On a tab at the right edge the view goes far enough to show it
// whole.
TEST_F(Tabs, DrawingAndScrolling) {
    Window* w = open({"\txyz"}, 1, 6);   // on y
    w->cursorX = 3;                      // the window's first column shows cell 2: inside the tab
    w->flags |= WinRedraw;
    redrawPendingWindows();
    EXPECT_EQ(cells(0, 0, 5), glyphs({" ", " ", "x", "y", "z"}));

    w = open({"\tx"});
    w->flags |= WinBinary;
    w->flags |= WinRedraw;
    redrawPendingWindows();
    EXPECT_EQ(cells(0, 0, 2), glyphs({cp(0x09), "x"}));
    command(CsrRight);
    EXPECT_EQ(w->column, 2u);   // a byte a column

    // Tabs of 8 in notes.txt; the line scrolled by 20: its tab at cell 100 reaches 104.
    w = open({std::string(100, 'a') + "\tx"}, 1, 1, true, "notes.txt");
    moveTo(w, w->curLine, 0, 100);
    EXPECT_EQ(w->cursorX, 79u);
    command(CsrRight);
    EXPECT_EQ(w->column, 101u);
    EXPECT_EQ(w->cursorX, 76u);   // the tab's four cells are the window's last four
    settle();
    EXPECT_EQ(cells(0, 72, 8), glyphs({"a", "a", "a", "a", " ", " ", " ", " "}));
    command(CsrRight);
    EXPECT_EQ(w->column, 105u);
    expectInvariants();
}

// Searching sees the tab byte; a replacement that takes the tabs out leaves the cursor after it.
TEST_F(Tabs, SearchAndReplaceSeeTheTabByte) {
    Window* w = open({"a\tb\tc"});
    settings.regexSearch = 1;
    text("\\t\r, \rA");   // all of them
    command(ReplaceFwd);
    EXPECT_EQ(lines(), Lines{"a, b, c"});
    expectInvariants();
    w = open({"x\ty"});
    text("y\r");
    command(SearchFwd);
    EXPECT_EQ(w->column, 6u);   // just past y, which stands in column 5
    EXPECT_EQ(w->textIndex, 3u);
}

// A new width for the file's tabs (another "Tabs" setting): windows keep their byte offsets,
// their columns follow.
TEST_F(Tabs, ANewTabWidthMovesTheColumns) {
    Window* w = open({"\tx", "ab"}, 1, 5);   // on x
    Window* other = sibling(w);
    moveTo(other, other->curLine->next, 1, 2);   // on b, a line without tabs
    std::strcpy(settings.tabSettings, ".c=8");
    refreshAllTabWidths();
    EXPECT_EQ(w->column, 9u);
    EXPECT_EQ(w->textIndex, 1u);
    EXPECT_EQ(other->column, 2u);
    EXPECT_TRUE(w->flags & WinRedraw);
    command(CsrLeft);   // the next command looks the width up too
    EXPECT_EQ(w->column, 1u);
    std::strcpy(settings.tabSettings, ".c=2");
    command(EndOfLine);
    EXPECT_EQ(w->column, 4u);
    expectInvariants();
}

// The text expanded on load lines up as the kept tabs showed it: spaces to each stop, counted in
// the cells of UTF-8 text.
TEST_F(Tabs, ExpansionOnLoadGoesToTheStopsInCells) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\xc3\xa9\tx", "\xc3\xa9   x"},          // é is one cell
        {"日\tx", "日  x"},                       // a wide character two
        {"e\xcc\x81\t|", "e\xcc\x81   |"},        // a mark none
        {"a\t\xcc\x81", "a   \xcc\x81"},
    };
    for (const Case& c : cases) {
        char out[64];
        uint32_t n = expandTabs(out, c.in.data(), uint32_t(c.in.size()), 4, true);
        EXPECT_EQ(std::string(out, n), c.out) << testing::PrintToString(c.in);
    }
}
