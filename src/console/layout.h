// Window layout: separators, the split of a window's area, giving a deleted window's area away,
// fitting windows to a new console size, the console events (resize, repaint) that call for it,
// and making a window current. Both the file commands and the window commands lay windows out.
#pragma once
#include <cstdint>

#include "core/state.h"

void drawSeparators();               // the current screen's separators; redraws the status line
// Whether w is large enough to be split side by side (columns) or one above the other (rows).
bool canSplit(const Window* w, bool sideBySide);
// n, a new window, takes the right (side by side) or lower half of w's area, one separator
// column or row between them; w keeps the rest, its cursor pulled inside.
void splitArea(Window* w, Window* n, bool sideBySide);
void removeWindowArea(Window* w);    // gives w's area to its neighbours, unlinks and frees w
// After the console geometry changed: every screen's windows fit the new editing area and still
// tile it. Windows on the right and bottom edges follow them; the others stay where they are
// unless the area shrank under them, when they move in just enough to keep a row and a column
// each. A screen whose windows cannot all fit any more becomes one screen per window.
void relayoutScreens();
// Acts on platform events (EventResize, EventRepaint): new geometry, relayout, cursors clamped
// into their windows, everything repainted.
void handleConsoleEvents(uint32_t events);
// b becomes the current window: a's cursor is kept, the shell screen saved or shown, b's screen
// marked for redraw with its separators, the status line dirty, the cursor at b's.
void activateWindow(Window* a, Window* b);
void resetLayout();
