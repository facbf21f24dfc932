// The undo history's storage.
#include "text/history.h"

void discardUndo(Window* w) {
    w->undoRecords = nullptr;
    w->undoCapacity = w->undoCount = 0;
}
