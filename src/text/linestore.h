// The line store: the only way lines are created, grown, copied, linked and unlinked.
//
// A line is a LineNode header with its text right behind it: a heap block of its own, which has
// room to grow, or a slot in a block shared by many lines (a loaded file, a run of copies), which
// holds exactly the text. Allocation can fail (null result, the list untouched); callers end
// their command with result 5.
#pragma once
#include <cstdint>

#include "core/state.h"

// One line of text: header and text in one block. Packed to 4-byte alignment so a line costs 20
// header bytes; never take the address of a field. How much text a line may hold without moving
// is lineCapacity's to say: a heap line keeps its capacity in the 4 bytes before the header, a
// loaded line or a copy in a run (a slot of a block) holds exactly its text.
struct __attribute__((packed, aligned(4))) LineNode {
    LineNode* next;        // following line, null on the last
    LineNode* prev;        // preceding line, null on the first
    uint32_t length;       // text bytes in use, <= lineCapacity
    char* text() { return reinterpret_cast<char*>(this) + sizeof(LineNode); }
    const char* text() const { return reinterpret_cast<const char*>(this) + sizeof(LineNode); }
};
static_assert(sizeof(LineNode) == 20);

// Text bytes the line holds without being re-allocated: a heap line's capacity; a slot line's
// length (it has no room behind its text, so it follows the length when the text is shortened).
uint32_t lineCapacity(const LineNode* line);

// Screen columns and byte offsets of a line's text: the one place that maps them. Today a byte
// is a column; a display of multi-byte text changes these and nothing else.
inline uint32_t lineColumns(const LineNode* line) { return line->length; }
inline uint32_t offsetOfColumn(const LineNode*, uint32_t column0) { return column0; }

LineNode* allocLine(uint32_t capacity);            // a heap line: next/prev null, length 0
// Re-allocates to the new capacity keeping links, length and text (a slot line moves to the
// heap); repoints the neighbours when the node moved. Null when out of memory (the old node
// intact and linked).
LineNode* resizeLine(LineNode* node, uint32_t capacity);
LineNode* copyLine(const LineNode* node);          // unlinked heap copy of the same capacity
// Copies n lines from first on (fewer when the list ends) into one block of exactly their size:
// each copy's capacity is its length. The copies are linked among themselves (first's prev and
// the last's next null); *last receives the last. Null when out of memory (nothing made).
// Released by freeLine like any line; the block goes with its last line.
LineNode* copyLineRun(const LineNode* first, uint32_t n, LineNode** last);
void freeLine(LineNode* node);                     // releases an unlinked (or dying) node

void linkAfter(LineNode* anchor, LineNode* node);
void linkBefore(LineNode* anchor, LineNode* node);
void unlinkLine(LineNode* node);                   // joins the neighbours; node's links stay

void reseatLineEnds(Window* w);                    // after curLine moved in memory
void freeLineList(LineNode* first);                // frees every node from first on
// Frees the lines of every file window (each shared list once) and leaves them without lines:
// a fresh editor for the tests, before the window records go (resetEditorState).
void freeAllFileLines();

// Bulk allocation for loading: lines made here are released by freeLine like any other.
// loadArenaBegin/End bracket one file load so its lines are laid out densely in large blocks
// (20 + length bytes a line, rounded up to 4); a block is returned when its last line is freed,
// and resizeLine moves an arena line to the heap. Outside the bracket, and for lines too long
// for a slot, it is allocLine.
void loadArenaBegin();
LineNode* allocLoadedLine(uint32_t length);        // room for exactly `length` bytes; length 0
void loadArenaEnd();

// What the store holds now: for leak checks in tests and the figures of the benchmarks.
struct LineStoreStats {
    uint64_t heapLines;     // lines from allocLine, resizeLine and copyLine not yet freed
    uint64_t arenaLines;    // arena lines not yet freed
    uint64_t arenaBlocks;   // arena blocks held
    uint64_t arenaBytes;    // bytes of those blocks
    uint64_t arenaUsed;     // bytes of them handed out as slots (freed slots included)
};
LineStoreStats lineStoreStats();

void resetLineStore();   // releases every arena block; heap lines belong to their lists
