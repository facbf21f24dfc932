// The line store: the only way lines are created, grown, copied, linked and unlinked.
//
// A line is one block: the LineNode header and `capacity` text bytes behind it. Allocation can
// fail (null result, the list untouched); callers end their command with result 5.
#pragma once
#include <cstdint>

#include "core/state.h"

// One line of text: header and text in one block. Packed to 4-byte alignment so a loaded line
// costs 28 header bytes; never take the address of a field.
struct __attribute__((packed, aligned(4))) LineNode {
    LineNode* next;        // following line, null on the last
    LineNode* prev;        // preceding line, null on the first
    uint32_t capacity;     // text bytes the block holds
    uint32_t length;       // text bytes in use, <= capacity
    uint32_t markBits;     // 0 in every new or copied node
    char* text() { return reinterpret_cast<char*>(this) + sizeof(LineNode); }
    const char* text() const { return reinterpret_cast<const char*>(this) + sizeof(LineNode); }
};
static_assert(sizeof(LineNode) == 28);

// Screen columns and byte offsets of a line's text: the one place that maps them. Today a byte
// is a column; a display of multi-byte text changes these and nothing else.
inline uint32_t lineColumns(const LineNode* line) { return line->length; }
inline uint32_t offsetOfColumn(const LineNode*, uint32_t column0) { return column0; }

LineNode* allocLine(uint32_t capacity);            // next/prev null, length 0, markBits 0
// Re-allocates to the new capacity keeping links, length, markBits and text; repoints the
// neighbours when the node moved. Null when out of memory (the old node intact and linked).
LineNode* resizeLine(LineNode* node, uint32_t capacity);
LineNode* copyLine(const LineNode* node);          // unlinked copy, markBits 0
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
// (28 + capacity bytes a line, rounded up to 4); a block is returned when its last line is freed,
// and resizeLine moves an arena line to the heap. Outside the bracket it is allocLine.
void loadArenaBegin();
LineNode* allocLoadedLine(uint32_t capacity);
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
