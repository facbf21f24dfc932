// Undo (stand-in until undo lands).
#include "edit/undo.h"

#include "core/codes.h"

int recordUndo(Window*, uint32_t, int) { return ResultDone; }
int undoCommand(Window*) { return ResultDone; }
void resetUndo() {}
