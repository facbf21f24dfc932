// Undo: the recorder the dispatcher calls around every command, and UNDO. The history's
// storage (and discardUndo, which a save calls) is text/history.h.
//
// A record keeps the cursor's place, the command and what the command's replay needs (a byte,
// a line, a block's lines). UNDO first brings the cursor to the newest record's place; pressed
// there, it carries the edit back by issuing ordinary commands. There is no redo.
#pragma once
#include <cstdint>

#include "core/state.h"

// Phase 1 before the command, phase 2 after it (only when phase 1 gave 7): 7, or 5 when out of
// memory (nothing recorded). A command that changed no text leaves no record.
int recordUndo(Window* w, uint32_t code, int phase);
// Before the command runs: whether the window's state calls for the record its row's UndoKind
// (core/commands.h) describes.
bool shouldRecord(const Window* w, uint32_t code);
int undoCommand(Window* w);                          // UNDO; always 7
void resetUndo();                                    // every file's history released
