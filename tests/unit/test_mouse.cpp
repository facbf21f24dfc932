// The mouse through the key reader: a click places the cursor and picks the window, the wheel
// scrolls the window under the pointer, a drag marks a block whose keys then act, and a copy
// reaches the terminal's clipboard.
#include <string>
#include <vector>

#include "core/codes.h"
#include "config/settings.h"
#include "core/settings.h"
#include "edit/blocks.h"
#include "platform/headless.h"
#include "platform/utf8.h"
#include "scenario.h"

namespace {
using Lines = std::vector<std::string>;

// Columns and rows of the mouse count from 0, while lines and columns of the text count from 1.
uint32_t press(uint32_t col, uint32_t row, bool alt = false) { return mouseCode(MouseKind::Press, alt, col, row); }
uint32_t drag(uint32_t col, uint32_t row, bool alt = false) { return mouseCode(MouseKind::Drag, alt, col, row); }
// A release carries no Alt, so a column block has to get its kind from the press and the drags.
uint32_t release(uint32_t col, uint32_t row) { return mouseCode(MouseKind::Release, false, col, row); }
uint32_t wheel(bool down, uint32_t col, uint32_t row) {
    return mouseCode(down ? MouseKind::WheelDown : MouseKind::WheelUp, false, col, row);
}

Lines numbered(int n) {
    Lines out;
    for (int i = 1; i <= n; i++) out.push_back("line " + std::to_string(i));
    return out;
}

void queue(std::initializer_list<uint32_t> keys) {
    for (uint32_t k : keys) headlessQueueKey(k);
}

// The walk ends at pasteBuffer.last and does not rely on its next pointer being null. An empty
// buffer gives an empty list.
Lines pasted() {
    Lines out;
    for (const LineNode* p = pasteBuffer.first; p; p = p == pasteBuffer.last ? nullptr : p->next)
        out.emplace_back(p->text(), p->length);
    return out;
}
}  // namespace

// Adds nothing to KeyedEdit; it gives these tests a suite name of their own.
class Mouse : public KeyedEdit {};

TEST_F(Mouse, AClickPutsTheCursorOnTheCellClicked) {
    struct Case {
        const char* what;
        Lines text;
        uint32_t col, row;
        uint32_t wantLine, wantColumn;
    } cases[] = {
        {"on text", {"alpha", "beta gamma"}, 6, 1, 2, 7},
        {"past a line's end: the column clicked", {"ab", "cd"}, 20, 0, 1, 21},
        {"below the last line: the last line", {"ab", "cd"}, 3, 15, 2, 4},
        {"on the right half of a wide character: its start", {"a\xE6\x97\xA5" "b"}, 2, 0, 1, 2},
        {"on the status line: nothing", {"ab", "cd"}, 5, 24, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = restart(c.text);
        setTextDisplay(TextDisplay::Utf8);
        runKeys({press(c.col, c.row), release(c.col, c.row)});
        EXPECT_EQ(w->lineNo, c.wantLine);
        EXPECT_EQ(w->column, c.wantColumn);
        // A click past the end of a line must not pad it with blanks.
        EXPECT_EQ(lines(), c.text);
        expectInvariants();
    }
}

TEST_F(Mouse, AClickInAnotherWindowMakesItCurrent) {
    Window* top = restart(numbered(40));
    command(SplitHorz);   // the new window, below, is current
    Window* below = currentWindow;
    ASSERT_NE(below, top);
    // The row just below the upper window's last one belongs to neither window.
    uint32_t separator = top->bottom + 1;
    runKeys({press(2, separator), release(2, separator)});   // a separator: nothing happens
    EXPECT_EQ(currentWindow, below);
    runKeys({press(4, top->top + 2), release(4, top->top + 2)});
    EXPECT_EQ(currentWindow, top);
    EXPECT_EQ(top->lineNo, 3u);
    EXPECT_EQ(top->column, 5u);
    expectInvariants();
}

TEST_F(Mouse, TheWheelScrollsTheWindowUnderThePointer) {
    Window* w = restart(numbered(100));
    runKeys({wheel(true, 5, 5)});
    EXPECT_EQ(w->lineNo, 4u);   // the cursor's line left the view: it stays on the top row
    EXPECT_EQ(w->cursorY, w->top);
    settle();
    EXPECT_EQ(row(0).substr(0, 6), "line 4");
    // Two notches would go back six lines, but only three are hidden above the view.
    runKeys({wheel(false, 5, 5), wheel(false, 5, 5)});   // back up, stopping at the first line
    settle();
    EXPECT_EQ(row(0).substr(0, 7), "line 1 ");
    EXPECT_EQ(w->lineNo, 4u);   // still in view: the cursor keeps its line
    expectInvariants();
}

TEST_F(Mouse, ADragMarksABlockThatTheBlockingKeysActOn) {
    Window* w = restart({"one", "two two", "three three", "four", "five"});
    runKeys({press(0, 1), drag(0, 2), drag(0, 3), release(0, 3), 'c'});
    EXPECT_EQ(pasted(), (Lines{"two two", "three three", "four"}));
    EXPECT_EQ(pasteBuffer.kind, BlockOfLines);
    EXPECT_EQ(headlessClipboard(), "two two\nthree three\nfour\n");
    EXPECT_EQ(w->file->changeState, 2);

    w = restart({"abcdef", "ghijkl", "mnopqr"});
    // With Alt held the drag marks a rectangle. Cells 1 to 3 are taken with both ends included, so
    // u cuts "bcd" from "abcdef" and leaves "aef".
    runKeys({press(1, 0, true), drag(2, 1, true), drag(3, 2, true), release(3, 2), 'u'});
    EXPECT_EQ(pasteBuffer.kind, BlockOfColumns);
    EXPECT_EQ(lines(), (Lines{"aef", "gkl", "mqr"}));
    EXPECT_EQ(headlessClipboard(), "bcd\nhij\nnop\n");
    expectInvariants();
}

TEST_F(Mouse, TheTextSettingsTurnTheMouseAndTheClipboardOff) {
    // mkdir makes one level at a time, so the parent comes first. The settings file must be in
    // place before start reads it.
    mkdir(path(".config").c_str(), 0755);
    mkdir(path(".config/vorla").c_str(), 0755);
    writeFile(".config/vorla/vorla.conf", "mouse = off\nclipboard = off\n");
    writeFile("x.c", "one\ntwo\n");
    ASSERT_EQ(start({"x.c"}), -1);
    EXPECT_FALSE(headlessMouseReporting());
    // Queued before the command, because BlockingLine itself reads the key that says what to do
    // with the block.
    queue({'c'});
    command(BlockingLine);
    EXPECT_EQ(pasted(), (Lines{"one"}));
    EXPECT_EQ(headlessClipboard(), "");   // the paste buffer only
}
