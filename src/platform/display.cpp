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
    cursorCol = col;
    cursorRow = row;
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
    resetTerminal();
}
