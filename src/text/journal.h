// A journal: the primitive edits of the text-edit API (text/textedit.h) made to one file, in
// the order they were made, with what it takes to carry each back exactly (the bytes it
// replaced, the lines it removed). Undo keeps one for a change its classic records cannot replay
// (a replace, an inserted file) and for what an undo or a redo carried out, so that it can be
// carried the other way.
//
// Reverting a journal takes its edits back, newest first, and turns it in place into the
// journal of the edits it just made: reverting it again carries them forward. Nothing is
// copied for that, so a journal of a million edits is reverted as fast as it was made.
#pragma once
#include <cstdint>

#include "core/state.h"
#include "text/textedit.h"

// One edit, 28 bytes: a replace-all of a million matches keeps a million of them. What the
// fields hold depends on the kind (text/journal.cpp).
struct __attribute__((packed, aligned(4))) JournalEntry {
    uint64_t data;     // bytes: where its two runs lie in the pool; lines: the lines held
    uint32_t lineNo;
    uint32_t offset;   // lines: the lines the text holds now
    uint32_t a;        // bytes: the first run's length; split, join: the blanks; lines: held
    uint32_t b;        // bytes: the second run's length
    uint8_t kind;
    uint8_t swapped;   // bytes: the first run is the put one
};

// Most journals hold one short edit (what an UNDO of a typed character did): its entry and its
// bytes live in the journal itself, so that keeping it costs one allocation. A journal is never
// copied by value.
constexpr uint32_t kJournalSmall = 16;
struct Journal {
    JournalEntry* entries;       // the edits, oldest first (`one` while it holds one)
    uint32_t count, capacity;
    char* pool;                  // the bytes the edits replaced and put in (`small` at first)
    uint64_t poolUsed, poolCapacity;
    uint64_t lastRun;            // the newest bytes in the pool, which an equal edit shares
    uint32_t lastRemoved, lastPut;
    SavedPlace back;             // where the cursor goes once the journal is reverted
    JournalEntry one;
    char small[kJournalSmall];
};

Journal* newJournal();           // empty; null when out of memory
void freeJournal(Journal* j);    // and the lines it holds; null is allowed
bool journalEmpty(const Journal* j);

// Notes the edit a primitive is about to make (from the text-edit API's before hook, with the
// text still as it was); false when out of memory: the journal then lacks the edit.
bool journalNote(Journal* j, const TextEdit& e);

// Moves every edit of `tail` behind those of j (a change made of two parts); tail is freed.
// false when out of memory: both are as they were.
bool journalAppend(Journal* j, Journal* tail);

enum class RevertResult : uint8_t {
    Reverted,   // the text is as before the edits; the journal now holds the edits just made
    NoMemory,   // a step ran out of memory: the text and the journal are as they were
    Mismatch,   // the text is not what the journal describes: the text and the journal are as
                // they were (nothing is ever written outside a line)
    Broken,     // a step failed and so did putting back the steps before it: the text is valid
                // but neither before nor after; the journal must be freed
};
// Takes the journal's edits back in w's file, newest first.
RevertResult revertJournal(Journal* j, Window* w);

// What the journal holds, for the benchmarks.
struct JournalStats {
    uint32_t edits;
    uint64_t bytes;   // memory of its entries and pool (the lines it holds not counted)
};
JournalStats journalStats(const Journal* j);
