// Console output layer: characters, attributes, frames and scrolls on the console grid.
//
// Coordinates are 0-based, column first. Writes past the end of a row continue on the next
// row; writes past the end of the screen are cut. Output reaches the terminal at the next flush
// (before every wait for input), as a diff of the grid.
#pragma once
#include <cstdint>

#include "platform/display.h"   // Cell
#include "platform/utf8.h"      // CharSpan

struct Window;

// Frame styles: top-left, horizontal, top-right, vertical, bottom-left, bottom-right (CP437).
extern const uint8_t frameStyles[8][6];
constexpr int FrameDouble = 6;
constexpr int FrameSingle = 7;

void putString(uint32_t col, uint32_t row, const char* text, uint8_t attr);
void putChars(uint32_t col, uint32_t row, const char* chars, uint32_t count, uint8_t attr);
void putCharsKeepAttr(uint32_t col, uint32_t row, const char* chars, uint32_t count);
void putRepeated(uint32_t col, uint32_t row, char c, uint32_t count, uint8_t attr);
// Cells' characters (Cell::ch values: bytes, or the characters of UTF-8 text), in one colour or
// (keepAttr) in the colours on screen.
void putCells(uint32_t col, uint32_t row, const uint32_t* chars, uint32_t count, uint8_t attr,
              bool keepAttr);
// Text as windows show it: UTF-8 characters when the display shows them (a wide one in two
// cells), else a byte a cell. putText writes at most `width` cells (a wide character that does
// not fit shows as a blank) and returns the cells written.
uint32_t putText(uint32_t col, uint32_t row, const char* text, size_t n, uint32_t width, uint8_t attr);
uint32_t textCells(const char* text, size_t n);
// The cells of UTF-8 text into `out`, at most `width` of them (a wide character that does not
// fit shows as a blank, and ends them); the cells written.
uint32_t composeText(uint32_t* out, const char* text, size_t n, uint32_t width);
// Where the longest end of the text that fits in `cells` starts (a character's first byte).
size_t textTail(const char* text, size_t n, uint32_t cells);
// The cell value that shows one character of UTF-8 text (c: its span at p).
uint32_t cellOfText(const char* p, CharSpan c);
// One row of text bytes and then blanks, `width` cells from (col, row) within the row: the
// window renderer's path for rows shown a byte a cell.
void putByteRow(uint32_t col, uint32_t row, const char* bytes, uint32_t n, uint32_t width, uint8_t attr,
                bool keepAttr);
void putBlanks(uint32_t col, uint32_t row, uint32_t count, uint8_t attr);
void putAttrs(uint32_t col, uint32_t row, uint32_t count, uint8_t attr);
// Attributes by class, within the row: cell i takes attrs[classes[i]], but where classes[i] is 0
// it keeps its own.
void putAttrsByClass(uint32_t col, uint32_t row, const uint8_t* classes, uint32_t count,
                     const uint8_t* attrs);
void paintAttrRect(uint32_t left, uint32_t top, uint32_t rightPlus1, uint32_t bottom, uint8_t attr);
void fillRect(uint32_t left, uint32_t top, uint32_t height, uint32_t width, char fill, uint8_t attr);
void drawBox(uint32_t left, uint32_t top, uint32_t height, uint32_t width, int style, uint8_t attr);
void scrollRegion(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, bool up, uint8_t attr);
void readCell(uint32_t col, uint32_t row, uint8_t* ch, uint8_t* attr);   // ch: a byte cell's byte
Cell cellAt(uint32_t col, uint32_t row);           // the whole cell
void putCell(uint32_t col, uint32_t row, Cell cell);

void setCursor(uint32_t col, uint32_t row);   // nothing while DispNoCursor
void getCursor(uint32_t* col, uint32_t* row);
void showCursor();
void hideCursor();

void queryScreenSize(uint32_t* lastColOut, uint32_t* lastRowOut);
// Real only where the console's size is ours (headless); false when the new grid could not be had.
bool setScreenRows(uint32_t rows);

// Whole-screen save and restore, every cell exactly as it is (UTF-8 text too):
// screenCellBytes() bytes hold the whole console.
uint32_t screenCellBytes();
void saveScreenCells(uint8_t* buffer, uint32_t bytes);
void restoreScreenCells(const uint8_t* buffer, uint32_t bytes);

void repaintBlockHighlight(Window* w, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);

// The shell screen. On a terminal it is the terminal's own normal screen: showing it leaves the
// editor's screen; the headless console keeps its cells and shows them in the grid. While it is
// shown, text for the normal screen is written into the console grid as well.
void showShellScreen();
void hideShellScreen();

// screenBuffer: the shared scratch buffer (window composition, saved screens),
// at least 50,000 bytes; grows on request, never while held. Null only when growing failed.
extern uint8_t* screenBuffer;
extern uint32_t screenBufferBytes;
bool reserveScreenBuffer(uint32_t bytes);
// Sizes what drawing needs for the console's size (screenBuffer for a full-width window and a
// saved screen); called when the size changes, so nothing allocates while drawing. false when
// out of memory (drawing then takes the slower way that needs nothing).
bool reserveConsoleBuffers();

// Whether a ScreenBufferHold holds screenBuffer now (a user that may run inside another, as a
// picker opened while a macro records may, then keeps what it saves elsewhere).
bool screenBufferHeld();
// The one user of screenBuffer at a time, for a scope. A second hold while one lives is a fault:
// the checked build reports it (checkFailed); otherwise it is refused (held() false) and the
// second user takes its way around the buffer.
struct ScreenBufferHold {
    explicit ScreenBufferHold(const char* who);
    ~ScreenBufferHold();
    bool held() const { return who_ != nullptr; }
    ScreenBufferHold(const ScreenBufferHold&) = delete;
    ScreenBufferHold& operator=(const ScreenBufferHold&) = delete;

private:
    const char* who_;
};

void resetScreen();
