// Key input from the back end in force (platform/backend.h), as raw PC key values
// (scan code << 8 | character).
#pragma once
#include <cstdint>

#include "core/codes.h"   // CodePasted marks a raw value that came from a bracketed paste

uint32_t inputPeek();   // raw value of the next waiting key, 0 when none; never blocks
uint32_t inputRead();   // next raw value; blocks until there is one
// Flushes the display, then blocks until a key is waiting (true) or a platform event arrived
// (false; see inputTakeEvents). Uses no processor time while it waits.
bool inputWait();

enum : uint32_t {
    EventResize = 0x01,    // the terminal changed size
    EventRepaint = 0x02,   // the terminal came back (SIGCONT): repaint everything
};
uint32_t inputTakeEvents();  // events since the last call; clears them
void resetInput();
