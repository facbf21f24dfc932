// Window layout: separators, the split of a window's area, giving a deleted window's area away,
// laying the screens out again for a new console size, the console events (resize, repaint)
// that call for it, and making a window current. Both the file commands and the window commands lay windows out.
#pragma once
#include <cstdint>

#include "core/state.h"

void drawSeparators();               // the current screen's separators; redraws the status line
// Whether w is large enough to be split side by side (columns) or one above the other (rows).
bool canSplit(const Window* w, bool sideBySide);
// n, a new window, takes the right (side by side) or lower half of w's area, one separator
// column or row between them; w keeps the rest, its cursor pulled inside.
void splitArea(Window* w, Window* n, bool sideBySide);
// Whether w's area can go whole to the neighbours of its screen (no for a tiling that splits
// never make); makes sure of the memory removeWindowArea needs, *noMemory when it could not.
bool canRemoveWindowArea(const Window* w, bool* noMemory);
// Gives w's area to its neighbours (those that grow are redrawn; one that grows up or left keeps
// its cursor on the same text), unlinks w from its screen and frees it. The caller has made
// another window current. false when canRemoveWindowArea says no: nothing changes.
bool removeWindowArea(Window* w);
// After the console geometry changed: every screen laid out again for the new editing area.
// Each screen remembers the layout its windows last made (by splits, deletions, opening files
// beside), and every resize starts from that: each window keeps its columns and rows, and those
// whose right edge or bottom was the console's follow the new one. Where that would leave a
// window less than one row or half the split width, the separators of that axis move in
// proportion instead, as little apart as keeps every window that big, and the layout comes back
// to the column when the size does. Windows that cannot all fit are left out of their screen,
// the smallest first, each in a screen of its own right after it, and said so on the message
// line; when the terminal grows enough they go back to their places. A command that changes a
// screen's layout meanwhile makes that the layout remembered (windows still out stay in their
// own screens). Cursors stay on their text, inside their windows.
void relayoutScreens();
// Acts on platform events (EventResize, EventRepaint): new geometry, relayout, cursors clamped
// into their windows, everything repainted.
void handleConsoleEvents(uint32_t events);
// b becomes the current window: the shell window keeps where the console's cursor is, the shell
// screen is saved or shown, b's screen marked for redraw with its separators, the status line
// dirty, the cursor at b's.
void activateWindow(Window* a, Window* b);
void resetLayout();
