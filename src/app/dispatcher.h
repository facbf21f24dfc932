// The dispatcher's frame: what every command code runs in (see core/dispatch.h), and the idle
// step. Registered with core/dispatch.h by wireHooks (app/startup.h).
#pragma once
#include <cstdint>

#include "core/state.h"

// Re-anchors the screen links, asks the undo recorder before and after, routes the code to its
// row of the command table (app/commands.h), reports running out of memory, places the cursor
// and shows the character code in a binary window. In the checked build a top-level command (one not run by another) ends with
// checkInvariants; a broken invariant goes to checkFailed.
int dispatchFrame(Window* w, uint32_t code);
// While no key waits: the current window's deferred load, the status fields and pending redraws,
// and the strip of the cursor line's trailing blanks when saves strip them.
void idleStep();
void resetDispatcher();
