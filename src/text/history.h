// The file-level undo history's storage (the Window fields undoRecords, undoCapacity and
// undoCount). It sits below the file commands because a save discards it; recording and undoing
// are edit/undo.h.
#pragma once

#include "core/state.h"

void discardUndo(Window* w);   // releases the history: capacity and count 0 (after a save)
