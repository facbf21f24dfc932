// Cursor movement and navigation: moveTo, saved places and the movement group (0x1000).
#pragma once
#include <cstdint>

#include "core/state.h"

// Makes `node` (lineDelta lines from curLine) the current line at `column` (1-based) and
// moves the view as little as needed: on-screen moves need no redraw; an edge move scrolls one
// line; sideways scrolls pin the cursor to the window's edge. Every move happens, however many
// keys wait behind it: the key reader draws nothing while they wait (keys/bindings.h).
void moveTo(Window* w, LineNode* node, int32_t lineDelta, uint32_t column);
void savePlace(Window* w, int k);
// Puts the cursor where the command line asked w to open (openLine, openColumn; a line past the
// end is the last), once its file is read; then forgets the place.
void moveToOpenPlace(Window* w);
// Scrolls w's view by `lines` (down when positive), as a mouse wheel does: the cursor keeps its
// line while it stays in view, else goes to the nearest row; the view stops at the first line
// and when the last line is at the top.
void scrollView(Window* w, int32_t lines);
// Puts the cursor on the window's cell (col, row) of the console, clamped to the window: the
// line shown there (the last line below the end) and the column, never inside a character.
void moveToCell(Window* w, uint32_t col, uint32_t row);
void gotoPlace(Window* w, int k);   // bounded at lastLine, brought back inside the window

// The dispatcher's entry for the group: carries out a command and always returns 7. (The
// dispatcher gives the group's search, help and C function codes to their own owners.)
int movementGroup(Window* w, uint32_t code);
// The same commands as a step of another command (typing's CsrRight, NewLine's CsrDn), without
// a dispatch of their own. Always returns 7.
int moveCommand(Window* w, uint32_t code);

void resetMovement();
