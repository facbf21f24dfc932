// The dispatcher's entry and the idle step. Commands of every layer run other commands through
// dispatch (tab moves, the date, undo replays) and bring the screen up to date through
// idleRefresh, but both are carried out by the top layer (app/), which registers them at
// start-up: the frame (re-anchoring, undo phases, routing by the command table, the out-of-memory
// report, the cursor, the binary value display) and the idle step.
#pragma once
#include <cstdint>

#include "core/state.h"

// Carries out the command for window w: ResultDone (7), ResultNoMemory (5) or ResultQuit (6).
// Re-entrant: commands dispatch other commands through it.
int dispatch(Window* w, uint32_t code);
// While a command dispatched by no other command runs (its prompts and questions included):
// true, with *code its code. False between commands.
bool topCommand(uint32_t* code);
// The work done while no key waits: the deferred load of the current window, the status fields
// and the pending redraws, the idle strip of trailing blanks. (A resize is laid out by the
// command reader's wait as soon as it is reported, before any key is read.)
void idleRefresh();

using DispatchFrame = int (*)(Window* w, uint32_t code);
using IdleStep = void (*)();
void setDispatchFrame(DispatchFrame frame);
void setIdleStep(IdleStep step);
