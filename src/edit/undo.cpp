// Undo (stand-in until undo lands).
#include "edit/undo.h"

int recordUndo(Window*, uint32_t, int) { return 7; }
int undoCommand(Window*) { return 7; }
void discardUndo(Window* w) {
    w->undoRecords = nullptr;
    w->undoCapacity = w->undoCount = 0;
}
void resetUndo() {}
