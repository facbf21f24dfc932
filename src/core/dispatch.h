// The dispatcher: runs every command code in one frame (re-anchoring, undo recording, routing
// by group digit, out-of-memory report, cursor placement, the binary-mode value display).
#pragma once
#include <cstdint>

#include "core/state.h"

// Carries out the command for window w: ResultDone (7), ResultNoMemory (5) or ResultQuit (6).
// Re-entrant: commands dispatch other commands through it.
int dispatch(Window* w, uint32_t code);
