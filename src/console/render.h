// Window rendering, the status line and the drawing part of the idle step.
//
// A window's view follows from its cursor: row cursorY shows curLine, and screen column cursorX
// shows text offset column - 1. Commands set WinRedraw or redraw one row themselves.
#pragma once
#include <cstdint>

#include "core/state.h"

void drawWindowText(Window* w);             // whole text area; clears WinRedraw (only if DispLive)
void drawWindowRow(Window* w, uint32_t row);
// The text colour on the rectangle of w's text area (inclusive rows, columns up to rightPlus1),
// with the syntax colours of the text there: what a block highlight leaves.
void paintTextColours(Window* w, uint32_t left, uint32_t top, uint32_t rightPlus1, uint32_t bottom);
void redrawPendingWindows();                // WinRedraw windows of the current screen
void drawStatusLine();                      // only when DispStatusDirty and not DispMsgLock
void drawKeyStateField();
void drawPositionField();
// The macro recording indicator "M1".."M5", on the last column of the mode words (column
// lastCol - 28 at 80 columns): drawn with the status line while a macro records; 0 hides it.
void setRecordingIndicator(uint32_t buffer);
void drawRecordingIndicator();              // now, unless DispMsgLock
// The drawing part of the idle step: the lock and insert field, then the pending redraws.
void refreshScreen();

// Where the fields of the status line go for a window (columns of the last row). At 80 columns
// with numbers of up to 5 digits: name 0-29, words 41-51, key state 54-59, "Ch"/"Sv" 62-63,
// column marker 66, column 68-72, line marker 73, line 75-79, and in binary windows the
// character value at 32; the name has screenCols - 50 columns on every width. Longer numbers
// push the fields left into the blank space; where the name would have no room (50 columns, or
// long numbers on a narrow console) it has what the fields leave, and the gaps close up, then
// the key state field goes, then the value field, so that the end of the name always shows and
// no two fields overlap. A field at -1 is not shown.
struct StatusLayout {
    uint32_t nameRoom;                 // columns of the name from column 0
    int32_t valuesAt, wordsAt, keyAt;  // DispValues, "RdOnly Text", "[....]"
    uint32_t changeAt, colMarkAt, colAt, colWidth, rowMarkAt, rowAt, rowWidth;
};
StatusLayout statusLayout(const Window* w);
// Columns a message on the last row keeps in sight: the status fields are drawn over the rest.
uint32_t messageRoom();
void resetRender();
