// The found match's highlight (console/highlight.h).
#include "console/highlight.h"

#include "console/screen.h"
#include "platform/display.h"

namespace {
constexpr uint32_t kMaxCells = 512;   // a match wider than this shows its first cells only
uint32_t shownCol = 0, shownRow = 0, shownCells = 0;
uint8_t shownAttr = 0;
uint8_t before[kMaxCells];
}  // namespace

void showMatchCells(uint32_t col, uint32_t row, uint32_t cells, uint8_t attr) {
    endMatchCells();
    if (row >= displayRows() || col >= displayCols()) return;
    if (cells > displayCols() - col) cells = displayCols() - col;
    if (cells > kMaxCells) cells = kMaxCells;
    for (uint32_t i = 0; i < cells; i++) before[i] = cellAt(col + i, row).attr;
    shownCol = col;
    shownRow = row;
    shownCells = cells;
    shownAttr = attr;
    putAttrs(col, row, cells, attr);
}

void endMatchCells() {
    if (!shownCells) return;
    // A cell drawn again meanwhile (another colour, or the grid resized) keeps what it shows now.
    if (shownRow < displayRows() && shownCol + shownCells <= displayCols())
        for (uint32_t i = 0; i < shownCells; i++)
            if (cellAt(shownCol + i, shownRow).attr == shownAttr && before[i] != shownAttr)
                putAttrs(shownCol + i, shownRow, 1, before[i]);
    shownCells = 0;
}

void resetHighlight() { shownCells = 0; }
