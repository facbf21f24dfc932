// The undo history's storage.
#include "text/history.h"

#include <cstring>
#include <set>

#include "core/memory.h"

namespace {
// The history's fields from w to every other window on its file.
void share(Window* w) {
    // A lone window whose nextScreen is itself has nobody to share with, so the walk is skipped.
    if (w->windowCount == 1 && w->nextScreen == w) return;
    forEachFileWindow(w, [&](Window* q) {
        if (q == w || q->fileId != w->fileId) return;
        q->undoRecords = w->undoRecords;
        q->undoCapacity = w->undoCapacity;
        q->undoCount = w->undoCount;
    });
}

void release(UndoRecord& r) {
    freeLine(r.line);
    freeSnapshot(r.snapshot);
    r.line = nullptr;
    r.snapshot = nullptr;
}

// Releases only the first count records: slots beyond them may be raw memory from memRealloc or
// stale copies, whose pointers must not be freed.
void releaseAll(UndoRecord* records, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) release(records[i]);
    memFree(records);
}
}  // namespace

void freeSnapshot(PasteSnapshot* s) {
    if (!s) return;
    freeLineList(s->first);
    memFree(s);
}

UndoRecord* pushUndoRecord(Window* w) {
    if (w->undoCount == kUndoLimit) {
        // Full: the oldest go in one step, so this happens once every 50 records.
        for (uint32_t i = 0; i < kUndoStep; i++) release(w->undoRecords[i]);
        w->undoCount -= kUndoStep;
        // At 1000 records, 0 to 49 are released and the other 950 slide down to slot 0. Capacity
        // stays 1000, and the new record lands in slot 950.
        std::memmove(w->undoRecords, w->undoRecords + kUndoStep, w->undoCount * sizeof(UndoRecord));
    } else if (w->undoCount == w->undoCapacity) {
        uint32_t capacity = w->undoCapacity + kUndoStep;
        auto* grown = static_cast<UndoRecord*>(memRealloc(w->undoRecords, capacity * sizeof(UndoRecord)));
        if (!grown) return nullptr;
        w->undoRecords = grown;
        w->undoCapacity = capacity;
    }
    // The slot may hold raw memory or a leftover copy of a record that moved down, so it is
    // overwritten, not released: releasing it would free what the moved record still owns.
    UndoRecord* r = &w->undoRecords[w->undoCount++];
    *r = UndoRecord{};
    // Growing may have moved the array, so the other windows need the new address as well as the
    // count. For the same reason the returned pointer holds only until a later push.
    share(w);
    return r;
}

UndoRecord* newestUndoRecord(const Window* w) {
    return w->undoCount ? &w->undoRecords[w->undoCount - 1] : nullptr;
}

void popUndoRecord(Window* w) {
    if (!w->undoCount) return;
    release(w->undoRecords[--w->undoCount]);
    share(w);
}

void discardUndo(Window* w) {
    releaseAll(w->undoRecords, w->undoCount);
    w->undoRecords = nullptr;
    w->undoCapacity = w->undoCount = 0;
    share(w);
}

void freeAllUndoHistories() {
    // Windows on one file hold the same array, so the set of addresses lets each be released once.
    std::set<UndoRecord*> seen;
    for (Window* w : allFileWindows()) {
        if (w->undoRecords && seen.insert(w->undoRecords).second) releaseAll(w->undoRecords, w->undoCount);
    }
    for (Window* w : allFileWindows()) {
        w->undoRecords = nullptr;
        w->undoCapacity = w->undoCount = 0;
    }
}
