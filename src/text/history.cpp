// The undo history's storage.
#include "text/history.h"

#include <cstring>
#include <set>

#include "core/memory.h"

namespace {
void release(UndoRecord& r) {
    freeLine(r.line);
    freeSnapshot(r.snapshot);
    r.line = nullptr;
    r.snapshot = nullptr;
}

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
    if (w->file->undoCount == kUndoLimit) {
        // Full: the oldest go in one step, so this happens once every 50 records.
        for (uint32_t i = 0; i < kUndoStep; i++) release(w->file->undoRecords[i]);
        w->file->undoCount -= kUndoStep;
        std::memmove(w->file->undoRecords, w->file->undoRecords + kUndoStep, w->file->undoCount * sizeof(UndoRecord));
    } else if (w->file->undoCount == w->file->undoCapacity) {
        uint32_t capacity = w->file->undoCapacity + kUndoStep;
        auto* grown = static_cast<UndoRecord*>(memRealloc(w->file->undoRecords, capacity * sizeof(UndoRecord)));
        if (!grown) return nullptr;
        w->file->undoRecords = grown;
        w->file->undoCapacity = capacity;
    }
    UndoRecord* r = &w->file->undoRecords[w->file->undoCount++];
    *r = UndoRecord{};
    return r;
}

UndoRecord* newestUndoRecord(const Window* w) {
    return w->file->undoCount ? &w->file->undoRecords[w->file->undoCount - 1] : nullptr;
}

void popUndoRecord(Window* w) {
    if (!w->file->undoCount) return;
    release(w->file->undoRecords[--w->file->undoCount]);
}

void discardUndo(Window* w) {
    releaseAll(w->file->undoRecords, w->file->undoCount);
    w->file->undoRecords = nullptr;
    w->file->undoCapacity = w->file->undoCount = 0;
}

void freeAllUndoHistories() {
    std::set<FileRecord*> seen;
    for (Window* w : allFileWindows()) {
        FileRecord* f = w->file;
        if (!seen.insert(f).second) continue;
        releaseAll(f->undoRecords, f->undoCount);
        f->undoRecords = nullptr;
        f->undoCapacity = f->undoCount = 0;
    }
}
