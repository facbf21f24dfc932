// Window layout: separators, giving a deleted window's area away, fitting windows to a new
// console size, and the console events (resize, repaint) that call for it.
#pragma once
#include <cstdint>

#include "core/state.h"

void drawSeparators();               // the current screen's separators; redraws the status line
void removeWindowArea(Window* w);    // gives w's area to its neighbours, unlinks and frees w
void relayoutScreens();              // after the console geometry changed
// Acts on platform events (EventResize, EventRepaint): new geometry, relayout, cursors clamped
// into their windows, everything repainted.
void handleConsoleEvents(uint32_t events);
void resetLayout();
