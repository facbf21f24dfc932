// Window rendering, the status line and the drawing part of the idle step.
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
// The drawing part of the idle step: the lock and insert field, then the pending redraws.
void refreshScreen();
void resetRender();
