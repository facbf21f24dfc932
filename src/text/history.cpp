// The undo history's storage.
#include "text/history.h"

#include <cstring>
#include <set>

#include "core/memory.h"

namespace {
// Keeps a file's undo and redo records in two arrays that hang off its FileRecord. A Stack holds
// references to one array's pointer, capacity and count, so one set of helpers serves both and
// changes the file's own fields. A push hands out a zeroed slot for the caller to fill; a pop or a
// release first frees what the records own. The counter, one for the program, tells how often
// history was given up.
uint64_t losses = 0;

// One of a file's two stacks.
struct Stack {
    UndoRecord*& records;
    uint32_t& capacity;
    uint32_t& count;
};
Stack undoStack(FileRecord* f) { return Stack{f->undoRecords, f->undoCapacity, f->undoCount}; }
Stack redoStack(FileRecord* f) { return Stack{f->redoRecords, f->redoCapacity, f->redoCount}; }

// Capacity goes to 0 with the pointer, so the next push allocates afresh.
void releaseAll(Stack s) {
    for (uint32_t i = 0; i < s.count; i++) releaseRecord(s.records[i]);
    memFree(s.records);
    s.records = nullptr;
    s.capacity = s.count = 0;
}

// The pointer returned holds only until the next push, which may move the array or shift its
// records.
UndoRecord* push(Stack s) {
    if (s.count == kUndoLimit) {
        // Full: the oldest go in one step, so this happens once every 50 records.
        for (uint32_t i = 0; i < kUndoStep; i++) releaseRecord(s.records[i]);
        s.count -= kUndoStep;
        // At 1000 records, 950 move down to the front and the new one lands at index 950.
        std::memmove(s.records, s.records + kUndoStep, s.count * sizeof(UndoRecord));
        losses++;
    } else if (s.count == s.capacity) {
        uint32_t capacity = s.capacity + kUndoStep;
        auto* grown = static_cast<UndoRecord*>(memRealloc(s.records, capacity * sizeof(UndoRecord)));
        if (!grown) return nullptr;
        s.records = grown;
        s.capacity = capacity;
    }
    // After a shift this slot still holds pointers now owned by a record further down, so it is
    // overwritten, not released.
    UndoRecord* r = &s.records[s.count++];
    *r = UndoRecord{};
    return r;
}

UndoRecord* newest(Stack s) { return s.count ? &s.records[s.count - 1] : nullptr; }

void pop(Stack s) {
    if (s.count) releaseRecord(s.records[--s.count]);
}
}  // namespace

void releaseRecord(UndoRecord& r) {
    // (Most records own nothing: a typed character's.)
    if (r.line) freeLine(r.line);
    if (r.snapshot) freeSnapshot(r.snapshot);
    if (r.journal) freeJournal(r.journal);
    r.line = nullptr;
    r.snapshot = nullptr;
    r.journal = nullptr;
}

void freeSnapshot(PasteSnapshot* s) {
    if (!s) return;
    freeLineList(s->first);
    memFree(s->lengths);
    memFree(s);
}

UndoRecord* pushUndoRecord(Window* w) {
    FileRecord* f = w->file;
    // A full array has count equal to capacity and goes on to push, which sheds or grows.
    if (f->undoCount < f->undoCapacity) {   // the common case: room in the array
        UndoRecord* r = &f->undoRecords[f->undoCount++];
        *r = UndoRecord{};
        return r;
    }
    return push(undoStack(f));
}
UndoRecord* newestUndoRecord(const Window* w) { return newest(undoStack(w->file)); }
void popUndoRecord(Window* w) { pop(undoStack(w->file)); }
UndoRecord* pushRedoRecord(Window* w) { return push(redoStack(w->file)); }
UndoRecord* newestRedoRecord(const Window* w) { return newest(redoStack(w->file)); }
void popRedoRecord(Window* w) { pop(redoStack(w->file)); }

void clearRedo(FileRecord* f) { releaseAll(redoStack(f)); }

void discardUndo(Window* w) {
    releaseAll(undoStack(w->file));
    releaseAll(redoStack(w->file));
}

void releaseHistory(FileRecord* f) {
    // Both stacks together count as one loss, an empty history as none.
    if (f->undoCount || f->redoCount) losses++;
    releaseAll(undoStack(f));
    releaseAll(redoStack(f));
}

uint64_t historyLosses() { return losses; }

void freeAllUndoHistories() {
    std::set<FileRecord*> seen;
    for (Window* w : allFileWindows()) {
        FileRecord* f = w->file;
        if (!seen.insert(f).second) continue;
        releaseAll(undoStack(f));
        releaseAll(redoStack(f));
    }
    losses = 0;
}
