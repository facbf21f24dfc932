// Cursor movement and navigation: moveTo, saved places and the movement group (0x1000).
#pragma once
#include <cstdint>

#include "core/state.h"

extern bool scrollToggle;   // the one-line scroll's held-key toggle

// Makes `node` (lineDelta lines from curLine) the current line at `column` (1-based) and
// moves the view as little as needed: on-screen moves need no redraw; an edge move scrolls one
// line; sideways scrolls pin the cursor to the window's edge.
void moveTo(Window* w, LineNode* node, int32_t lineDelta, uint32_t column);
void savePlace(Window* w, int k);
void gotoPlace(Window* w, int k);   // bounded at lastLine, brought back inside the window

int movementGroup(Window* w, uint32_t code);   // always 7
void resetMovement();
