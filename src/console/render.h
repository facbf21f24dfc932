// Window rendering, the status line and the idle refresh.
//
// A window's view follows from its cursor: row cursorY shows curLine, and screen column cursorX
// shows text offset column - 1. Commands set WinRedraw or redraw one row themselves.
#pragma once
#include <cstdint>

#include "core/state.h"

void drawWindowText(Window* w);             // whole text area; clears WinRedraw (only if DispLive)
void drawWindowRow(Window* w, uint32_t row);
void redrawPendingWindows();                // WinRedraw windows of the current screen
void drawStatusLine();                      // only when DispStatusDirty and not DispMsgLock
void drawKeyStateField();
void drawPositionField();
void idleRefresh();                         // deferred load, status, pending redraws
// Reads w's file when its load was deferred (WinNotLoaded), as the idle refresh does: the
// announcement, then the status line or the read error. false when memory ran out before w got
// any lines (reported; w stays deferred).
bool loadDeferredFile(Window* w);
void resetRender();
