// Console output layer on the headless grid.
#include <vector>

#include "console/keyboard.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "scenario.h"

// Checks console drawing, saving, scrolling, cursor and key reading by calling them on an
// in-memory grid of 25 rows by 80 columns and reading the cells back with row(), ch() and attr().
// Positions are column first and count from 0, whereas drawBox() and fillRect() take their sizes
// as rows, then columns. Keys go the other way: a test queues raw values and looks at what
// readKey() makes of them.
TEST_F(Scenario, WritesContinueOnTheNextRowAndAreCutAtTheEnd) {
    putString(78, 0, "abcd", 0x17);
    EXPECT_EQ(row(0).substr(78), "ab");
    EXPECT_EQ(row(1).substr(0, 2), "cd");
    EXPECT_EQ(attr(1, 1), 0x17);
    // Row 24 is the last one, so the z has no next row to go to and is dropped.
    putString(78, 24, "xyz", 0x1E);
    EXPECT_EQ(row(24).substr(78), "xy");
    putCharsKeepAttr(0, 1, "QQ", 2);
    EXPECT_EQ(row(1).substr(0, 2), "QQ");
    EXPECT_EQ(attr(0, 1), 0x17);
    putAttrs(0, 1, 1, 0x70);
    EXPECT_EQ(attr(0, 1), 0x70);
    EXPECT_EQ(ch(0, 1), 'Q');
}

TEST_F(Scenario, DrawBoxShortFrames) {
    drawBox(0, 0, 4, 5, FrameSingle, 0x1C);
    EXPECT_EQ(row(0).substr(0, 5), "\xDA\xC4\xC4\xC4\xBF");
    EXPECT_EQ(row(1).substr(0, 5), "\xB3   \xB3");
    EXPECT_EQ(row(3).substr(0, 5), "\xC0\xC4\xC4\xC4\xD9");
    drawBox(10, 0, 2, 3, FrameDouble, 0x1C);   // only top and bottom rows
    EXPECT_EQ(row(0).substr(10, 3), "\xC9\xCD\xBB");
    EXPECT_EQ(row(1).substr(10, 3), "\xC8\xCD\xBC");
    drawBox(20, 5, 1, 3, FrameDouble, 0x1C);   // the top row overwrites the bottom row
    EXPECT_EQ(row(5).substr(20, 3), "\xC9\xCD\xBB");
}

TEST_F(Scenario, SaveAndRestoreGiveBackEveryCell) {
    for (uint32_t r = 0; r < 25; r++)
        for (uint32_t c = 0; c < 80; c++) {
            // Characters repeat only after 256 cells and the attribute changes with row and
            // column, so a restore that shifts cells or loses colours shows up.
            char x = char((r * 80 + c) & 0xFF);
            putChars(c, r, &x, 1, uint8_t(r * 7 + c));
        }
    std::vector<Cell> before(displayRow(0), displayRow(0) + 2000);
    std::vector<uint8_t> buf(screenCellBytes());
    saveScreenCells(buf.data(), uint32_t(buf.size()));
    fillRect(0, 0, 25, 80, ' ', 0x07);
    restoreScreenCells(buf.data(), uint32_t(buf.size()));
    for (size_t i = 0; i < 2000; i++) {
        EXPECT_EQ(displayRow(0)[i].ch, before[i].ch);
        EXPECT_EQ(displayRow(0)[i].attr, before[i].attr);
    }
}

TEST_F(Scenario, ScrollRegionMovesOneRowAndFills) {
    putString(0, 2, "two", 0x17);
    putString(0, 3, "three", 0x17);
    // Both corners belong to the region. With true the text moves up, so row 3 lands on row 2 and
    // the freed row 3 is blanked in 0x1E; false moves it down.
    scrollRegion(0, 2, 79, 3, true, 0x1E);
    EXPECT_EQ(row(2).substr(0, 5), "three");
    EXPECT_EQ(row(3).substr(0, 5), "     ");
    EXPECT_EQ(attr(0, 3), 0x1E);
    scrollRegion(0, 2, 79, 2, true, 0x1E);   // one row: nothing moves
    EXPECT_EQ(row(2).substr(0, 5), "three");
    scrollRegion(0, 2, 79, 3, false, 0x17);
    EXPECT_EQ(row(3).substr(0, 5), "three");
}

TEST_F(Scenario, CursorIsLeftAloneWhileNoCursorIsSet) {
    setCursor(5, 6);
    // The flag holds back the position only: hiding and showing still work while it is set.
    displayFlags |= DispNoCursor;
    setCursor(1, 1);
    uint32_t c, r;
    getCursor(&c, &r);
    EXPECT_EQ(c, 5u);
    EXPECT_EQ(r, 6u);
    hideCursor();
    EXPECT_FALSE(displayCursorVisible());
    showCursor();
    EXPECT_TRUE(displayCursorVisible());
}

TEST_F(Scenario, DrawingTakesNoKeysTypedAhead) {
    Window* w = openText({"a", "b", "c"});
    for (int i = 0; i < 3; i++) headlessQueueKey(KeyDown, true);
    for (int i = 0; i < 2; i++) {
        scrollRegion(0, 0, 79, 22, true, 0x07);
        repaintBlockHighlight(w, 0, 0, 5, 1);
        drawWindowText(w);
    }
    EXPECT_EQ(headlessQueuedKeys(), 3u);
}

TEST_F(Scenario, KeyCodesFromRawValues) {
    headlessQueueKey(0x48E0);   // grey Up: 0xE0 character
    headlessQueueKey(0x4800);   // keypad Up
    headlessQueueKey(0x2E03);   // Ctrl-C arrives as a key
    headlessQueueKey(0xE0);     // a typed 0xE0 byte (a UTF-8 lead byte) stays text
    headlessQueueKey(0xE0 | CodePasted);
    // A low byte of 0xE0 is dropped only when the high byte is set, so both Up keys give 0x4800.
    // Any other character loses its high byte: 0x2E03 becomes 0x03.
    EXPECT_EQ(readKey(), 0x4800u);
    EXPECT_EQ(readKey(), 0x4800u);
    EXPECT_EQ(readKey(), 0x03u);
    EXPECT_EQ(readKey(), 0xE0u);
    EXPECT_EQ(readKey(), 0xE0u | CodePasted);
    EXPECT_EQ(peekKey(), 0u);   // script keys are not typeahead
}

namespace {
// The hook receives nothing but the text, so the list lives outside the test and is cleared before
// use.
std::vector<std::string> holdReports;
void noteReport(const char* what) { holdReports.push_back(what); }
}  // namespace

TEST_F(Scenario, ScreenBufferHasOneHolderAtATime) {
    openText({"x"});
    holdReports.clear();
    setCheckFailureHook(noteReport);
    {
        // The inner block matters: the buffer is given back when first goes out of scope, which
        // lets the later hold succeed.
        ScreenBufferHold first("the picker");
        EXPECT_TRUE(first.held());
        EXPECT_FALSE(reserveScreenBuffer(screenBufferBytes + 1));   // never moved under a holder
        ScreenBufferHold second("window composition");
        EXPECT_FALSE(second.held());   // refused: it takes its way around the buffer
        if (kCheckedBuild) {
            ASSERT_EQ(holdReports.size(), 1u);
            EXPECT_EQ(holdReports[0],
                      "screenBuffer held by the picker is wanted by window composition");
        }
    }
    ScreenBufferHold again("window composition");
    EXPECT_TRUE(again.held());
    // The refusal happens in every build, the report only in a checked one.
    EXPECT_EQ(holdReports.size(), kCheckedBuild ? 1u : 0u);
}
