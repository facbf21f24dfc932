// The console grid: the editor's "physical screen", shared by both back ends.
//
// Every write of the console output layer changes this grid; reading a cell back reads it.
// The terminal back end makes the real terminal show the grid at each flush (a diff of what
// it showed before); the headless back end only keeps the grid for tests to look at.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

// A cell: what it shows and its colours, in 4 bytes. `ch` below 0x100 is a byte shown as its code
// page 437 glyph; above, its top three bits say what the rest holds: a code point drawn in one
// cell (kCellChar) or in two (kCellWide), a character with the marks joined to it (kCellCluster,
// a number of displayCluster's table), or the right half of the wide character in the cell before
// (kCellWideTail), which the terminal draws over both.
struct Cell {
    uint32_t ch : 24;
    uint32_t attr : 8;   // PC attribute: background high nibble, foreground low nibble
};
static_assert(sizeof(Cell) == 4);

// The grid itself (read through these; written only by this module and console/screen, which
// mark the rows they write: displayTouch).
namespace displayGrid {
extern Cell* cells;
extern uint32_t cols, rows;
extern uint32_t* rowStamps;   // a number per row, new at every write to the row
extern uint32_t lastStamp;
}  // namespace displayGrid

// Marks the rows of cells [from, to) (row by row, as one run) written: each gets a stamp no
// row had before, so whoever remembers a row's stamp knows whether anything wrote there since.
inline void displayTouch(size_t from, size_t to) {
    using namespace displayGrid;
    if (!rowStamps || from >= to || cols == 0) return;
    uint32_t last = uint32_t(std::min<size_t>((to - 1) / cols, rows - 1));
    uint32_t stamp = ++lastStamp;
    for (uint32_t r = uint32_t(from / cols); r <= last; r++) rowStamps[r] = stamp;
}
inline uint32_t displayRowStamp(uint32_t row) {
    return displayGrid::rowStamps && row < displayGrid::rows ? displayGrid::rowStamps[row] : 0;
}
constexpr uint32_t kCellChar = 1u << 21;
constexpr uint32_t kCellWide = 2u << 21;
constexpr uint32_t kCellCluster = 3u << 21;
constexpr uint32_t kCellWideTail = 7u << 21;
constexpr uint32_t kCellKind = 7u << 21;
inline bool isWideTail(const Cell& c) { return c.ch == kCellWideTail; }
bool clusterIsWide(uint32_t ch);
// The left half of a wide character.
inline bool isWideHead(const Cell& c) {
    uint32_t kind = c.ch & kCellKind;
    return kind == kCellWide || (kind == kCellCluster && clusterIsWide(c.ch));
}

// The cell value of one character of UTF-8 text drawn in `cells` cells (1 or 2): a code point with
// the marks joined to it, or with `lone` marks alone, on a blank of their own. Characters with
// marks are kept in a table of their own (nothing is allocated); when it is full the marks are
// left out of the picture (the text keeps them).
uint32_t displayCharacter(const char* bytes, uint32_t n, uint32_t cells, bool lone);
// The UTF-8 the terminal is sent for a cell (nothing for a wide character's right half); buf
// holds at least kGlyphMax bytes.
constexpr uint32_t kGlyphMax = 16;
uint32_t cellGlyph(uint32_t ch, char* buf);
// After cells [from, to) of the grid (row by row, as one run) were written: a wide character the
// write cut in two, just before the run or at its end, becomes a blank, so that no half is left
// that the terminal would draw over its neighbour.
void displayKeepPairsAt(size_t from, size_t to);
inline void displayKeepPairs(size_t from, size_t to) {
    // Only a write next to (or onto) a cell beyond the bytes can cut a wide character. Every
    // write of cells ends here: its rows are marked written.
    const Cell* g = displayGrid::cells;
    size_t all = size_t(displayGrid::cols) * displayGrid::rows;
    if (!g || from >= to || to > all) return;
    displayTouch(from, to);
    if (g[from].ch >= 0x100 || g[to - 1].ch >= 0x100 || (from > 0 && g[from - 1].ch >= 0x100) ||
        (to < all && g[to].ch >= 0x100))
        displayKeepPairsAt(from, to);
}

// The smallest grid the editor lays out; a smaller terminal shows "Terminal too small".
constexpr uint32_t kMinCols = 50;
constexpr uint32_t kMinRows = 8;

// A new grid, every cell blank (space, 0x07); Keep: the old rows stay, cut to the new size.
// Through the allocation seam: false when out of memory, and the old grid stays.
bool displayResize(uint32_t cols, uint32_t rows);
bool displayResizeKeep(uint32_t cols, uint32_t rows);
inline uint32_t displayCols() { return displayGrid::cols; }
inline uint32_t displayRows() { return displayGrid::rows; }
// The row's first cell; row < displayRows().
inline Cell* displayRow(uint32_t row) { return displayGrid::cells + size_t(row) * displayGrid::cols; }

void displaySetCursor(uint32_t col, uint32_t row);   // kept inside the grid
void displayGetCursor(uint32_t* col, uint32_t* row);
void displaySetCursorVisible(bool visible);
bool displayCursorVisible();

// Scrolls the rectangle (inclusive corners) by one row, filling the freed row with blanks.
void displayScroll(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, bool up,
                   uint8_t fillAttr);

// Text for the user's normal screen while it is shown (the shell screen) goes into the grid too,
// as a console shows it: at the cursor, CR and LF moving it, TAB to the next multiple of 8, BS
// one back, BEL nothing; a full row wraps, the last row scrolls. With `controls` false every
// byte is a glyph (names). So the grid's cursor says where the terminal's cursor is on its line.
void displayTeletype(const char* bytes, size_t n, bool controls);
uint32_t displayTeletypeLines();          // line feeds and wraps so far
// Blanks everything from the start of the row `up` rows above the cursor's, and puts the cursor
// at the start of the row before that one (the top row when there is none).
void displayTeletypeErase(uint32_t up);

void displayFlush();       // bring the terminal up to date (no-op headless)
void displayInvalidate();  // what the terminal shows is unknown: the next flush repaints all
void resetDisplay();
