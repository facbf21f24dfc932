// The console grid: the editor's "physical screen", shared by both back ends.
//
// Every write of the console output layer changes this grid; reading a cell back reads it.
// The terminal back end makes the real terminal show the grid at each flush (a diff of what
// it showed before); the headless back end only keeps the grid for tests to look at.
#pragma once
#include <cstddef>
#include <cstdint>

struct Cell {
    uint8_t ch;    // code page 437 character
    uint8_t attr;  // PC attribute: background high nibble, foreground low nibble
};

enum class Backend : uint8_t { None, Terminal, Headless };
extern Backend activeBackend;

// The smallest grid the editor lays out; a smaller terminal shows "Terminal too small".
constexpr uint32_t kMinCols = 50;
constexpr uint32_t kMinRows = 8;

// A new grid, every cell blank (space, 0x07); Keep: the old rows stay, cut to the new size.
// Through the allocation seam: false when out of memory, and the old grid stays.
bool displayResize(uint32_t cols, uint32_t rows);
bool displayResizeKeep(uint32_t cols, uint32_t rows);
uint32_t displayCols();
uint32_t displayRows();
Cell* displayRow(uint32_t row);                    // the row's first cell; row < displayRows()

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
