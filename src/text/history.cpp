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
    FileRecord* f = w->file;
    if (f->undoCount == kUndoLimit) {
        // Full: the oldest go in one step, so this happens once every 50 records.
        for (uint32_t i = 0; i < kUndoStep; i++) release(f->undoRecords[i]);
        f->undoCount -= kUndoStep;
        std::memmove(f->undoRecords, f->undoRecords + kUndoStep, f->undoCount * sizeof(UndoRecord));
    } else if (f->undoCount == f->undoCapacity) {
        uint32_t capacity = f->undoCapacity + kUndoStep;
        auto* grown = static_cast<UndoRecord*>(memRealloc(f->undoRecords, capacity * sizeof(UndoRecord)));
        if (!grown) return nullptr;
        f->undoRecords = grown;
        f->undoCapacity = capacity;
    }
    UndoRecord* r = &f->undoRecords[f->undoCount++];
    *r = UndoRecord{};
    return r;
}

UndoRecord* newestUndoRecord(const Window* w) {
    const FileRecord* f = w->file;
    return f->undoCount ? &f->undoRecords[f->undoCount - 1] : nullptr;
}

void popUndoRecord(Window* w) {
    FileRecord* f = w->file;
    if (!f->undoCount) return;
    release(f->undoRecords[--f->undoCount]);
}

void discardUndo(Window* w) {
    FileRecord* f = w->file;
    releaseAll(f->undoRecords, f->undoCount);
    f->undoRecords = nullptr;
    f->undoCapacity = f->undoCount = 0;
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
