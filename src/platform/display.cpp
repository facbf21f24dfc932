// The console grid shared by both back ends.
#include "platform/display.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/terminal.h"

Backend activeBackend = Backend::None;

namespace {
std::vector<Cell> grid;
uint32_t cols = 0, rows = 0;
uint32_t cursorCol = 0, cursorRow = 0;
bool cursorShown = true;
}  // namespace

void displayResize(uint32_t c, uint32_t r) {
    cols = c;
    rows = r;
    grid.assign(size_t(c) * r, Cell{' ', 0x07});
    cursorCol = std::min(cursorCol, c ? c - 1 : 0);
    cursorRow = std::min(cursorRow, r ? r - 1 : 0);
    displayInvalidate();
}

uint32_t displayCols() { return cols; }
uint32_t displayRows() { return rows; }
Cell* displayRow(uint32_t row) { return grid.data() + size_t(row) * cols; }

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
    grid.clear();
    cols = rows = 0;
    cursorCol = cursorRow = 0;
    cursorShown = true;
    resetTerminal();
}
