// The mouse (MouseAct, the command the key reader makes of a report): a click makes the window
// under it current and puts the cursor on the cell; the wheel scrolls the window under the
// pointer three lines; a drag marks a block of lines (with Alt a column block) through the same
// blocking as Alt-L and Alt-B, whose keys then act on it. A click on the status line or on a
// separator does nothing.
#pragma once
#include <cstdint>

#include "core/state.h"

int mouseCommand(Window* w, uint32_t code);   // always 7
void resetMouse();
