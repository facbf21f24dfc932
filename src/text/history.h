// The undo history's storage (the FileRecord fields undoRecords, undoCapacity and undoCount): a
// stack of records, the newest last, one per file, so every window on the file sees it. It sits
// below the file commands because a save discards it; recording and undoing are edit/undo.h.
#pragma once
#include <cstdint>

#include "core/state.h"
#include "text/linestore.h"

enum BlockKind : uint8_t { BlockOfLines = 0, BlockOfColumns = 1 };

// What a block record owns: the shape of the paste buffer (the block it came from) and lines,
// linked both ways from first to last: the lines as they were before a Delete or Indent, or the
// lines a Cut took.
struct PasteSnapshot {
    uint32_t firstLineNo, lastLineNo;   // of the block the paste buffer was copied from
    uint32_t startOffset, endOffset;    // a column block covers the offsets [start, end)
    BlockKind kind;
    bool lastEmptied;                   // the file's last line was emptied, not removed
    uint32_t lines;                     // lines held; for a paste, the lines pasted into
    LineNode* first;
    LineNode* last;
};

enum UndoNote : uint8_t {
    NoteLastLine = 0x01,   // DelLine on the file's last line, which it empties
};

struct UndoRecord {
    uint32_t column, lineNo;      // the cursor
    uint32_t cursorX, cursorY;    // its console position (a terminal may be wider than 255)
    uint32_t command;             // the command code; a character code for typing
    uint32_t character;           // the character code the replay puts back (a byte, or CodeChar)
    uint8_t flags;                // the window's flags' low byte, or a blocking's key (D, I, U)
    uint8_t note;                 // UndoNote bits
    LineNode* line;               // owned: the line before DelLine or DelEOL; the marks joined
                                  // to the character put back by the others
    PasteSnapshot* snapshot;      // owned: a paste's shape, a blocking's lines
};

constexpr uint32_t kUndoStep = 50;    // the history grows and sheds this many records at a time
constexpr uint32_t kUndoLimit = 1000;

// A new, zeroed newest record: the array grows by 50 up to 1000 records; a full history first
// drops its 50 oldest. Null when out of memory (the history as it was).
UndoRecord* pushUndoRecord(Window* w);
UndoRecord* newestUndoRecord(const Window* w);   // null when there is none
void popUndoRecord(Window* w);                   // drops the newest with what it owns
void freeSnapshot(PasteSnapshot* s);             // its lines too; null is allowed
void discardUndo(Window* w);                     // releases the history (after a save)
void freeAllUndoHistories();                     // every file's (a fresh editor for the tests)
