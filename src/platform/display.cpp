// The console grid shared by both back ends.
#include "platform/display.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "platform/terminal.h"

Backend activeBackend = Backend::None;

namespace {
Cell* grid = nullptr;   // cols x rows cells, row by row
uint32_t cols = 0, rows = 0;
uint32_t cursorCol = 0, cursorRow = 0;
bool cursorShown = true;

// The teletype: a glyph in the last column leaves the cursor there, the wrap pending until the
// next glyph (as terminals do), unless the cursor was moved meanwhile.
uint32_t teletypeLines = 0;
bool wrapPending = false;
uint32_t pendingCol = 0, pendingRow = 0;

void teletypeLineFeed() {
    if (cursorRow + 1 < rows) cursorRow++;
    else displayScroll(0, 0, cols - 1, rows - 1, true, 0x07);
    teletypeLines++;
}

// A new grid of c x r cells, the rows of the old one kept where keep is set (cut to the new
// size), every other cell blank; false when out of memory (the old grid stays).
bool replaceGrid(uint32_t c, uint32_t r, bool keep) {
    size_t cells = size_t(c) * r;
    Cell* fresh = static_cast<Cell*>(memAlloc(cells * sizeof(Cell)));
    if (!fresh) return false;
    std::fill_n(fresh, cells, Cell{' ', 0x07});
    if (keep && grid) {
        uint32_t w = std::min(c, cols);
        for (uint32_t y = 0; y < std::min(r, rows); y++)
            std::memcpy(fresh + size_t(y) * c, grid + size_t(y) * cols, w * sizeof(Cell));
    }
    memFree(grid);
    grid = fresh;
    cols = c;
    rows = r;
    cursorCol = std::min(cursorCol, c ? c - 1 : 0);
    cursorRow = std::min(cursorRow, r ? r - 1 : 0);
    displayInvalidate();
    return true;
}
}  // namespace

bool displayResize(uint32_t c, uint32_t r) { return replaceGrid(c, r, false); }
bool displayResizeKeep(uint32_t c, uint32_t r) { return replaceGrid(c, r, true); }

uint32_t displayCols() { return cols; }
uint32_t displayRows() { return rows; }
Cell* displayRow(uint32_t row) { return grid + size_t(row) * cols; }

void displaySetCursor(uint32_t col, uint32_t row) {
    // Inside the grid: a position kept from a larger console (the shell screen's) must not send
    // the teletype's next glyph past the grid's end.
    cursorCol = std::min(col, cols ? cols - 1 : 0);
    cursorRow = std::min(row, rows ? rows - 1 : 0);
}

void displayGetCursor(uint32_t* col, uint32_t* row) {
    *col = cursorCol;
    *row = cursorRow;
}

void displaySetCursorVisible(bool visible) { cursorShown = visible; }
bool displayCursorVisible() { return cursorShown; }

void displayScroll(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, bool up,
                   uint8_t fillAttr) {
    if (cols == 0 || rows == 0 || left >= cols || top >= rows) return;
    right = std::min(right, cols - 1);
    bottom = std::min(bottom, rows - 1);
    if (left > right || top >= bottom) return;
    size_t width = right - left + 1;
    if (up) {
        for (uint32_t r = top; r < bottom; r++)
            std::memcpy(displayRow(r) + left, displayRow(r + 1) + left, width * sizeof(Cell));
        std::fill_n(displayRow(bottom) + left, width, Cell{' ', fillAttr});
    } else {
        for (uint32_t r = bottom; r > top; r--)
            std::memcpy(displayRow(r) + left, displayRow(r - 1) + left, width * sizeof(Cell));
        std::fill_n(displayRow(top) + left, width, Cell{' ', fillAttr});
    }
}

void displayTeletype(const char* bytes, size_t n, bool controls) {
    if (!grid || cols == 0 || rows == 0) return;
    bool pending = wrapPending && cursorCol == pendingCol && cursorRow == pendingRow;
    for (size_t i = 0; i < n; i++) {
        uint8_t c = uint8_t(bytes[i]);
        if (controls && (c == '\r' || c == '\n' || c == '\t' || c == '\b' || c == '\a')) {
            if (c == '\r') cursorCol = 0;
            if (c == '\n') teletypeLineFeed();
            if (c == '\t') cursorCol = std::min(cols - 1, (cursorCol / 8 + 1) * 8);
            if (c == '\b' && cursorCol > 0) cursorCol--;
            if (c != '\a') pending = false;
            continue;
        }
        if (pending) {
            cursorCol = 0;
            teletypeLineFeed();
            pending = false;
        }
        displayRow(cursorRow)[cursorCol] = Cell{c, 0x07};
        if (cursorCol + 1 < cols) cursorCol++;
        else pending = true;
    }
    wrapPending = pending;
    pendingCol = cursorCol;
    pendingRow = cursorRow;
}

uint32_t displayTeletypeLines() { return teletypeLines; }

void displayTeletypeErase(uint32_t up) {
    if (!grid) return;
    uint32_t top = cursorRow >= up ? cursorRow - up : 0;
    for (uint32_t r = top; r < rows; r++) std::fill_n(displayRow(r), cols, Cell{' ', 0x07});
    cursorCol = 0;
    cursorRow = top > 0 ? top - 1 : 0;
    wrapPending = false;
}

void displayInvalidate() {
    if (activeBackend == Backend::Terminal) terminalInvalidate();
}

void displayFlush() {
    if (activeBackend == Backend::Terminal) terminalFlush();
}

void resetDisplay() {
    memFree(grid);
    grid = nullptr;
    cols = rows = 0;
    cursorCol = cursorRow = 0;
    cursorShown = true;
    teletypeLines = 0;
    wrapPending = false;
    resetTerminal();
}
