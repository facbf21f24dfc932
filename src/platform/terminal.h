// The terminal back end: raw mode, the alternate screen, signals, key bytes in and the diffed
// screen out. Only platform/ includes this.
#pragma once
#include <cstdint>
#include <string>

#include "platform/display.h"

bool terminalOpen();                 // isatty checks, termios saved, signals installed
void terminalRaw(bool raw);
void terminalEnterScreen();          // alternate screen, bracketed paste, metaSendsEscape
void terminalLeaveScreen();          // the reverse; restores colours, cursor and termios
bool terminalOnScreen();
void terminalWrite(const char* bytes, size_t n);  // loops until every byte is written
bool terminalSize(uint32_t* cols, uint32_t* rows);

// Makes the terminal show the grid (called by displayFlush).
void terminalFlush();
// Appends to out the bytes that turn a terminal showing `shown` into one showing `want`
// (both cols x rows), with the cursor left at (cx, cy) and visible or not.
void terminalEncodeDiff(const Cell* shown, const Cell* want, uint32_t cols, uint32_t rows,
                        uint32_t cx, uint32_t cy, bool cursorVisible, std::string& out);

// Key input (the decoder of keydecode.h over the terminal's bytes); see platform/input.h.
uint32_t terminalPeekKey();
uint32_t terminalReadKey();
bool terminalWaitKey();
uint32_t terminalTakeEvents();
void terminalInvalidate();           // next flush repaints every cell

// Text for the user's normal screen: written now, or kept until the editor leaves its screen.
void terminalWriteNormal(const char* text, size_t n);
