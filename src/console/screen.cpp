// Console output layer over the platform grid.
#include "console/screen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "console/render.h"
#include "core/codes.h"
#include "core/memory.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/display.h"
#include "platform/system.h"
#include "platform/utf8.h"

// Writes text, attributes, boxes and saved screens into one grid of cells, whose rows lie end to
// end in memory reached through displayRow. A drawing call turns a column and row into an index,
// cuts the range at the grid and reports it through displayKeepPairs or displayTouch. Text that
// may hold wide characters is composed into cell values first and then written by putCells. The
// code also keeps screenBuffer, a shared block that grows on request and has one ScreenBufferHold
// at a time; it must be reserved before a window can be composed in it.
const uint8_t frameStyles[8][6] = {
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0}, {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2}, {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
    {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE}, {0xDC, 0xDC, 0xDC, 0xDB, 0xDB, 0xDB},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC}, {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},
};

// Pointer and size change together, in reserveScreenBuffer and resetScreen, so a null pointer goes
// with size 0.
uint8_t* screenBuffer = nullptr;
uint32_t screenBufferBytes = 0;

namespace {
const char* screenBufferHolder = nullptr;   // who holds screenBuffer now

// Calls f(cell) for `count` cells from (col, row), continuing on the next rows, cut at the end.
// A write of characters (`chars`) keeps the wide characters at its ends whole.
template <class F> void forCells(uint32_t col, uint32_t row, uint32_t count, F f, bool chars = true) {
    uint32_t cols = displayCols(), rows = displayRows();
    if (col >= cols || row >= rows) return;
    size_t start = size_t(row) * cols + col;
    // On an 80 by 25 grid, 5 cells from column 78 of row 24 start at 1998 and would end at 2003;
    // the cut at 2000 leaves two.
    size_t end = std::min(start + count, size_t(rows) * cols);
    Cell* base = displayRow(0);
    for (size_t i = start; i < end; i++) f(base[i], i - start);
    if (chars) displayKeepPairs(start, end);
    else displayTouch(start, end);
}
// A cell as the four bytes it is stored in (ch in the low 24 bits, attr in the top 8), written
// whole: the drawing loops then cost a store a cell.
inline void setCell(Cell& c, uint32_t ch, uint8_t attr) {
    // ch must fit in 24 bits, or its upper bits would mix with the attribute. 'A' (0x41) in
    // attribute 0x07 is stored as 0x07000041.
    uint32_t v = ch | uint32_t(attr) << 24;
    std::memcpy(static_cast<void*>(&c), &v, sizeof v);
}

}  // namespace

void putString(uint32_t col, uint32_t row, const char* text, uint8_t attr) {
    putChars(col, row, text, uint32_t(std::strlen(text)), attr);
}

void putChars(uint32_t col, uint32_t row, const char* chars, uint32_t count, uint8_t attr) {
    uint32_t cols = displayCols(), rows = displayRows();
    if (col >= cols || row >= rows) return;
    size_t start = size_t(row) * cols + col;
    size_t end = std::min(start + count, size_t(rows) * cols);
    Cell* base = displayRow(0) + start;
    // Read as unsigned, because a signed 0xE9 would widen to 0xFFFFFFE9 and its high bits would
    // spoil the attribute in setCell.
    const auto* bytes = reinterpret_cast<const unsigned char*>(chars);
    for (size_t i = 0, n = end - start; i < n; i++) setCell(base[i], bytes[i], attr);
    displayKeepPairs(start, end);
}

void putCharsKeepAttr(uint32_t col, uint32_t row, const char* chars, uint32_t count) {
    forCells(col, row, count, [&](Cell& c, size_t i) { c.ch = uint8_t(chars[i]); });
}

// Stays on its row, unlike putChars: the width is cut at the right edge and the text at the width.
// bytes may be null when n is 0, as writeRow passes it for a blank row, since no loop reads it
// then.
void putByteRow(uint32_t col, uint32_t row, const char* bytes, uint32_t n, uint32_t width, uint8_t attr,
                bool keepAttr) {
    uint32_t cols = displayCols();
    if (col >= cols || row >= displayRows()) return;
    if (width > cols - col) width = cols - col;
    if (n > width) n = width;
    Cell* c = displayRow(row) + col;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    if (keepAttr) {
        for (uint32_t i = 0; i < n; i++) c[i].ch = p[i];
        for (uint32_t i = n; i < width; i++) c[i].ch = ' ';
    } else {
        for (uint32_t i = 0; i < n; i++) setCell(c[i], p[i], attr);
        for (uint32_t i = n; i < width; i++) setCell(c[i], ' ', attr);
    }
    size_t start = size_t(row) * cols + col;
    displayKeepPairs(start, start + width);
}

void putRepeated(uint32_t col, uint32_t row, char c, uint32_t count, uint8_t attr) {
    uint32_t cols = displayCols(), rows = displayRows();
    if (col >= cols || row >= rows) return;
    size_t start = size_t(row) * cols + col;
    size_t end = std::min(start + count, size_t(rows) * cols);
    Cell* base = displayRow(0);
    for (size_t i = start; i < end; i++) setCell(base[i], static_cast<unsigned char>(c), attr);
    displayKeepPairs(start, end);
}

void putCells(uint32_t col, uint32_t row, const uint32_t* chars, uint32_t count, uint8_t attr,
              bool keepAttr) {
    // With keepAttr only ch is assigned; otherwise the value is masked to 24 bits so that it
    // cannot reach the attribute's byte.
    if (keepAttr) forCells(col, row, count, [&](Cell& c, size_t i) { c.ch = chars[i]; });
    else forCells(col, row, count, [&](Cell& c, size_t i) { setCell(c, chars[i] & 0xFFFFFF, attr); });
}

uint32_t cellOfText(const char* p, CharSpan c) {
    if (c.bytes == 1) return static_cast<unsigned char>(p[0]);   // ASCII, or a byte of its own
    uint32_t cp;
    uint32_t k = decodeUtf8(p, c.bytes, &cp);
    return displayCharacter(p, c.bytes, c.cells, k && charWidth(cp) == 0);
}

// Returns the cells the text took, before any cut at the grid's end. The rest of the width is left
// as it was, which is why drawStatusLine blanks the row first.
uint32_t putText(uint32_t col, uint32_t row, const char* text, size_t n, uint32_t width, uint8_t attr) {
    if (!utf8Display() || allAscii(text, n)) {
        uint32_t k = uint32_t(std::min<size_t>(n, width));
        putChars(col, row, text, k, attr);
        return k;
    }
    uint32_t cells[512];
    uint32_t k = composeText(cells, text, n, std::min(width, 512u));
    putCells(col, row, cells, k, attr, false);
    return k;
}

uint32_t composeText(uint32_t* out, const char* text, size_t n, uint32_t width) {
    uint32_t k = 0;
    for (size_t i = 0; i < n && k < width;) {
        CharSpan c = charAt(text + i, n - i, true);
        // A wide character that would cross the edge becomes one blank and ends the text. With
        // width 5 and three wide characters, two fill cells 0-3, the third gives a blank in cell
        // 4, and 5 is returned.
        if (k + c.cells > width) {
            out[k++] = ' ';
            break;
        }
        out[k++] = cellOfText(text + i, c);
        if (c.cells == 2) out[k++] = kCellWideTail;
        i += c.bytes;
    }
    return k;
}

uint32_t textCells(const char* text, size_t n) {
    if (!utf8Display()) return uint32_t(n);
    uint32_t cells = 0;
    for (size_t i = 0; i < n;) {
        CharSpan c = charAt(text + i, n - i, true);
        cells += c.cells;
        i += c.bytes;
    }
    return cells;
}

// Returns the byte offset from which the rest of the text fits in `cells`, dropping whole
// characters from the front. Three wide characters take 6 cells; for room 5 one is dropped, so the
// tail fills only 4.
size_t textTail(const char* text, size_t n, uint32_t cells) {
    if (!utf8Display()) return n > cells ? n - cells : 0;
    uint32_t total = textCells(text, n), dropped = 0;
    size_t i = 0;
    while (i < n && total - dropped > cells) {
        CharSpan c = charAt(text + i, n - i, true);
        dropped += c.cells;
        i += c.bytes;
    }
    return i;
}

void putBlanks(uint32_t col, uint32_t row, uint32_t count, uint8_t attr) {
    putRepeated(col, row, ' ', count, attr);
}

void putAttrs(uint32_t col, uint32_t row, uint32_t count, uint8_t attr) {
    // The false selects displayTouch: no character changes, so no wide pair can be broken.
    forCells(col, row, count, [&](Cell& c, size_t) { c.attr = attr; }, false);
}

// Class 0 cells are skipped and keep the attribute the text was written with, so the text must be
// drawn first. Classes 0 0 3 3 1 leave two cells alone, then write attrs[3] twice and attrs[1]
// once.
void putAttrsByClass(uint32_t col, uint32_t row, const uint8_t* classes, uint32_t count,
                     const uint8_t* attrs) {
    uint32_t cols = displayCols();
    if (col >= cols || row >= displayRows()) return;
    if (count > cols - col) count = cols - col;
    Cell* c = displayRow(row) + col;
    bool wrote = false;
    for (uint32_t i = 0; i < count;) {
        // Most cells are plain text: passed eight at a time.
        for (uint64_t eight; i + 8 <= count && (std::memcpy(&eight, classes + i, 8), eight == 0);) i += 8;
        while (i < count && classes[i] == 0) i++;
        if (i == count) break;
        // The row is touched once, and only if some cell is coloured. An all-plain row thus keeps
        // its stamp, and the picture render.cpp took of it before colouring still holds.
        if (!wrote) {
            wrote = true;
            displayTouch(size_t(row) * cols, size_t(row + 1) * cols);
        }
        uint8_t k = classes[i], a = attrs[k];
        do c[i++].attr = a;   // a run of one class
        while (i < count && classes[i] == k);
    }
}

void paintAttrRect(uint32_t left, uint32_t top, uint32_t rightPlus1, uint32_t bottom, uint8_t attr) {
    // Without this test an empty rectangle would make the unsigned rightPlus1 - left wrap to a
    // huge count.
    if (top > bottom || rightPlus1 <= left) return;
    for (uint32_t r = top; r <= bottom; r++) putAttrs(left, r, rightPlus1 - left, attr);
}

// The rectangle must fit the grid's width, since putRepeated carries cells past the right edge on
// to the next row.
void fillRect(uint32_t left, uint32_t top, uint32_t height, uint32_t width, char fill, uint8_t attr) {
    for (uint32_t i = 0; i < height; i++) putRepeated(left, top + i, fill, width, attr);
}

void drawBox(uint32_t left, uint32_t top, uint32_t height, uint32_t width, int style, uint8_t attr) {
    if (width == 0 || height == 0) return;
    // The mask keeps any style within the eight rows. Each row holds top left, horizontal, top
    // right, vertical, bottom left, bottom right.
    const uint8_t* s = frameStyles[style & 7];
    char vertical = char(s[3]);
    for (uint32_t i = 1; i + 1 < height; i++) {
        putRepeated(left, top + i, vertical, 1, attr);
        putRepeated(left + width - 1, top + i, vertical, 1, attr);
    }
    // Bottom, then top: corner, the line between, corner (a box one wide is its right corners).
    const uint32_t rows[2] = {top + height - 1, top};
    const int corners[2][2] = {{4, 5}, {0, 2}};
    // In a box one row high both passes write the same row, so the top corners, drawn last, are
    // the ones seen.
    for (int k = 0; k < 2; k++) {
        char first = char(s[corners[k][0]]), last = char(s[corners[k][1]]);
        putRepeated(left, rows[k], first, 1, attr);
        if (width > 2) putRepeated(left + 1, rows[k], char(s[1]), width - 2, attr);
        putRepeated(left + width - 1, rows[k], last, 1, attr);
    }
}

// A region of a single row is left as it is, not blanked.
void scrollRegion(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, bool up, uint8_t attr) {
    if (top < bottom) displayScroll(left, top, right, bottom, up, attr);
}

// Gives only the low byte of the character; a cell to be put back unchanged goes through cellAt
// and putCell.
void readCell(uint32_t col, uint32_t row, uint8_t* ch, uint8_t* attr) {
    Cell c = cellAt(col, row);
    *ch = uint8_t(c.ch);
    *attr = c.attr;
}

Cell cellAt(uint32_t col, uint32_t row) {
    if (col >= displayCols() || row >= displayRows()) return Cell{' ', 0x07};
    return displayRow(row)[col];
}

void putCell(uint32_t col, uint32_t row, Cell cell) {
    forCells(col, row, 1, [&](Cell& c, size_t) { c = cell; });
}

void setCursor(uint32_t col, uint32_t row) {
    if (displayFlags & DispNoCursor) return;
    displaySetCursor(col, row);
}

void getCursor(uint32_t* col, uint32_t* row) { displayGetCursor(col, row); }
void showCursor() { displaySetCursorVisible(true); }
void hideCursor() { displaySetCursorVisible(false); }

void queryScreenSize(uint32_t* lastColOut, uint32_t* lastRowOut) {
    *lastColOut = displayCols() - 1;
    *lastRowOut = displayRows() - 1;
}

bool setScreenRows(uint32_t rows) {
    return platformSetConsoleRows(rows);
}

uint32_t screenCellBytes() { return uint32_t(std::max<size_t>(size_t(displayCols()) * displayRows() * sizeof(Cell), 4)); }

void saveScreenCells(uint8_t* buffer, uint32_t bytes) {
    // Limited by both the buffer and the grid, in whole cells. No width is stored, so the rows
    // line up again only on a screen as wide as the saved one.
    size_t cells = std::min<size_t>(bytes / sizeof(Cell), size_t(displayCols()) * displayRows());
    std::memcpy(buffer, displayRow(0), cells * sizeof(Cell));
}

void restoreScreenCells(const uint8_t* buffer, uint32_t bytes) {
    size_t cells = std::min<size_t>(bytes / sizeof(Cell), size_t(displayCols()) * displayRows());
    std::memcpy(static_cast<void*>(displayRow(0)), buffer, cells * sizeof(Cell));
    // The copy goes past the drawing calls, so the cells have to be reported here.
    displayTouch(0, cells);
}

// Paints the block, then probes one cell beyond each side; if it still has the block colour, the
// whole band out to the window's edge is restored. A block shrinking from rows 5-9 to 5-7 finds
// row 8 coloured and restores from row 8 down. The bands above and below span the window's width,
// those beside only the block's rows, so none covers the block.
void repaintBlockHighlight(Window* w, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    uint8_t block = settings.blockColour, ch, attr;
    paintAttrRect(left, top, right + 1, bottom, block);
    // A band the highlight leaves gets the text's colours back (its syntax colours too).
    if (w->top < top) {
        readCell(left, top - 1, &ch, &attr);
        if (attr == block) paintTextColours(w, w->left, w->top, w->right + 1, top - 1);
    }
    if (bottom < w->bottom) {
        readCell(left, bottom + 1, &ch, &attr);
        if (attr == block) paintTextColours(w, w->left, bottom + 1, w->right + 1, w->bottom);
    }
    if (w->left < left) {
        readCell(left - 1, top, &ch, &attr);
        if (attr == block) paintTextColours(w, w->left, top, left, bottom);
    }
    if (right < w->right) {
        readCell(right + 1, top, &ch, &attr);
        if (attr == block) paintTextColours(w, right + 1, top, w->right + 1, bottom);
    }
}

void showShellScreen() { platformHoldNormalScreen(true); }

void hideShellScreen() { platformHoldNormalScreen(false); }

bool reserveScreenBuffer(uint32_t bytes) {
    if (bytes < 50000) bytes = 50000;
    // Tested before the holder, so a request that already fits succeeds even while the buffer is
    // held. The buffer never shrinks here.
    if (screenBuffer && screenBufferBytes >= bytes) return true;
    // Growing moves the buffer: never under a holder.
    if (screenBufferHolder) return false;
    uint8_t* grown = static_cast<uint8_t*>(memRealloc(screenBuffer, bytes));
    if (!grown) return false;
    screenBuffer = grown;
    screenBufferBytes = bytes;
    return true;
}

bool reserveConsoleBuffers() {
    // Under a holder the buffer cannot move: it grows at the next change of size, and until then
    // a window too large for it is drawn row by row.
    if (screenBufferHolder) return true;
    // A full-width window is composed in screenBuffer (a cell's character each), and a saved
    // screen fits in it.
    uint64_t cells = uint64_t(displayCols()) * displayRows();
    uint64_t want = std::max<uint64_t>(cells * sizeof(Cell), saveBytes);
    // The size is computed in 64 bits and checked before it is narrowed, so a huge grid fails
    // instead of reserving too little.
    return want <= UINT32_MAX && reserveScreenBuffer(uint32_t(want));
}

bool screenBufferHeld() { return screenBufferHolder != nullptr; }

ScreenBufferHold::ScreenBufferHold(const char* who) : who_(who) {
    if (screenBufferHolder) {
        // Two users at once would write over each other's bytes.
        if (kCheckedBuild) {
            std::string what = std::string("screenBuffer held by ") + screenBufferHolder +
                               " is wanted by " + who;
            checkFailed(what.c_str());
        }
        // A null who_ marks a hold that was refused, so its destructor leaves the first holder's
        // claim in place.
        who_ = nullptr;
        return;
    }
    screenBufferHolder = who;
}

ScreenBufferHold::~ScreenBufferHold() {
    if (who_) screenBufferHolder = nullptr;
}

void resetScreen() {
    screenBufferHolder = nullptr;
    memFree(screenBuffer);
    screenBuffer = nullptr;
    screenBufferBytes = 0;
}
