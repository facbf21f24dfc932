// The undo history's storage: per file (FileRecord), so every window on the file sees it, two
// stacks of records, the newest last: what UNDO takes back (undoRecords, undoCapacity,
// undoCount) and what Redo carries forward again (redoRecords, redoCapacity, redoCount). It sits
// below the file commands because closing a file releases it; recording, undoing and redoing
// are edit/undo.h.
#pragma once
#include <cstdint>

#include "core/state.h"
#include "text/journal.h"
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
    // A column paste: the file's lines before it and the lengths of the lines it pasted into
    // (owned, `lines` of them), so that its undo takes the padding and the added lines away too.
    uint32_t fileLines;
    uint32_t* lengths;
};

enum UndoNote : uint8_t {
    NoteLastLine = 0x01,   // DelLine on the file's last line, which it empties
    NoteJournal = 0x02,    // a journal record: its journal is the change (no replay of commands)
    NotePadded = 0x04,     // typing at or past the line's end, or a join past it, which padded
                           // the line with blanks: `character` is the line's length before
};

// A record's place (column and line number) is where UNDO must find the cursor to act; the
// console position only says where the view was, and where a move to the place puts it.
struct UndoRecord {
    uint32_t column, lineNo;      // the place: the cursor
    uint16_t cursorX, cursorY;    // its console position
    uint32_t command;             // the command code; a character code for typing
    uint32_t character;           // the character code the replay puts back (a byte, or CodeChar)
    uint8_t flags;                // the window's flags' low byte, or a blocking's key (D, I, U)
    uint8_t note;                 // UndoNote bits
    LineNode* line;               // owned: the line before DelLine or DelEOL; the marks joined
                                  // to the character put back by the others
    PasteSnapshot* snapshot;      // owned: a paste's shape, a blocking's lines
    // Owned. A journal record's change; for the others, the edits no command made after it
    // (trailing blanks stripped), which are taken back first.
    Journal* journal;
};
static_assert(sizeof(UndoRecord) == 48, "a typed character's record costs 48 bytes");

constexpr uint32_t kUndoStep = 50;    // the history grows and sheds this many records at a time
constexpr uint32_t kUndoLimit = 1000;

// A new, zeroed newest record: the array grows by 50 up to 1000 records; a full stack first
// drops its 50 oldest. Null when out of memory (the stack as it was).
UndoRecord* pushUndoRecord(Window* w);
UndoRecord* newestUndoRecord(const Window* w);   // null when there is none
void popUndoRecord(Window* w);                   // drops the newest with what it owns
// The same for the records Redo carries forward.
UndoRecord* pushRedoRecord(Window* w);
UndoRecord* newestRedoRecord(const Window* w);
void popRedoRecord(Window* w);
void releaseRecord(UndoRecord& r);               // what the record owns
void freeSnapshot(PasteSnapshot* s);             // its lines too; null is allowed
void clearRedo(FileRecord* f);                   // nothing left to redo
void discardUndo(Window* w);                     // releases the history, both stacks
// Releases both stacks because they no longer describe the text (counted, see below).
void releaseHistory(FileRecord* f);
// Histories given up since the reset, by releaseHistory or by a full stack dropping its oldest:
// a test that checks what undoing everything gives knows when that is no longer the start.
uint64_t historyLosses();
void freeAllUndoHistories();                     // every file's (a fresh editor for the tests)
