// Undo: the recorder the dispatcher calls around every command, and UNDO. The history's storage
// is text/history.h.
#pragma once
#include <cstdint>

#include "core/state.h"

int recordUndo(Window* w, uint32_t code, int phase);   // 7, or 5 when out of memory
int undoCommand(Window* w);
void resetUndo();
