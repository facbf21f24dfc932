// Console output layer: characters, attributes, frames and scrolls on the console grid.
//
// Coordinates are 0-based, column first. Writes past the end of a row continue on the next
// row; writes past the end of the screen are cut. Output reaches the terminal at the next flush
// (before every wait for input), as a diff of the grid.
#pragma once
#include <cstdint>

struct Window;

// Frame styles: top-left, horizontal, top-right, vertical, bottom-left, bottom-right (CP437).
extern const uint8_t frameStyles[8][6];
constexpr int FrameDouble = 6;
constexpr int FrameSingle = 7;

// blankRow: spaces for blanking fields; at least as long as a row of the console.
const char* blankRow();

void putString(uint32_t col, uint32_t row, const char* text, uint8_t attr);
void putChars(uint32_t col, uint32_t row, const char* chars, uint32_t count, uint8_t attr);
void putCharsKeepAttr(uint32_t col, uint32_t row, const char* chars, uint32_t count);
void putAttrs(uint32_t col, uint32_t row, uint32_t count, uint8_t attr);
void paintAttrRect(uint32_t left, uint32_t top, uint32_t rightPlus1, uint32_t bottom, uint8_t attr);
void fillRect(uint32_t left, uint32_t top, uint32_t height, uint32_t width, char fill, uint8_t attr);
void drawBox(uint32_t left, uint32_t top, uint32_t height, uint32_t width, int style, uint8_t attr);
void scrollRegion(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, bool up, uint8_t attr);
void readCell(uint32_t col, uint32_t row, uint8_t* ch, uint8_t* attr);

void setCursor(uint32_t col, uint32_t row);   // nothing while DispNoCursor
void getCursor(uint32_t* col, uint32_t* row);
void showCursor();
void hideCursor();

void queryScreenSize(uint32_t* lastColOut, uint32_t* lastRowOut);
void setScreenRows(uint32_t rows);            // real only where the console's size is ours

// Whole-screen save and restore: bytes are cells of (character, attribute), row by row.
void saveScreen(uint8_t* buffer, uint32_t bytes);
void restoreScreen(const uint8_t* buffer, uint32_t bytes);

void repaintBlockHighlight(Window* w, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);

// The shell screen. On a terminal it is the terminal's own normal screen: showing it leaves the
// editor's screen; elsewhere the buffer is restored to and saved from the console.
void showShellScreen(const uint8_t* buffer, uint32_t bytes);
void hideShellScreen(uint8_t* buffer, uint32_t bytes);

// screenBuffer: the shared scratch buffer (window composition, saved screens, file I/O),
// at least 50,000 bytes; grows on request. Null only when growing failed.
extern uint8_t* screenBuffer;
extern uint32_t screenBufferBytes;
bool reserveScreenBuffer(uint32_t bytes);

// Typeahead trim: each expensive redraw has its own slot.
enum TrimSlot { TrimScroll, TrimFullWindow, TrimWindowRows, TrimBlockHighlight, TrimSlots };
void trimTypeahead(TrimSlot slot);

void resetScreen();
