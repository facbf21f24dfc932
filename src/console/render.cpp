// Rendering (stand-in until rendering lands).
#include "console/render.h"

void drawWindowText(Window* w) { w->flags &= ~WinRedraw; }
void drawWindowRow(Window*, uint32_t) {}
void redrawPendingWindows() {}
void drawStatusLine() {}
void drawKeyStateField() {}
void drawPositionField() {}
void idleRefresh() {}
void resetRender() {}
