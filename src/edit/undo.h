// Undo: the recorder the dispatcher calls around every command, and UNDO.
#pragma once
#include <cstdint>

#include "core/state.h"

int recordUndo(Window* w, uint32_t code, int phase);   // 7, or 5 when out of memory
int undoCommand(Window* w);
void discardUndo(Window* w);                           // after a save
void resetUndo();
