// The line store: the only way lines are created, grown, copied, linked and unlinked.
//
// A line is one block: the LineNode header and `capacity` text bytes behind it. Allocation can
// fail (null result, the list untouched); callers end their command with result 5.
#pragma once
#include <cstdint>

#include "core/state.h"

LineNode* allocLine(uint32_t capacity);            // next/prev null, length 0, markBits 0
// Re-allocates to the new capacity keeping links, length, markBits and text; repoints the
// neighbours when the node moved. Null when out of memory (the old node intact and linked).
LineNode* resizeLine(LineNode* node, uint32_t capacity);
LineNode* copyLine(const LineNode* node);          // unlinked copy, markBits 0
void freeLine(LineNode* node);                     // releases an unlinked (or dying) node

void linkAfter(LineNode* anchor, LineNode* node);
void linkBefore(LineNode* anchor, LineNode* node);
void unlinkLine(LineNode* node);                   // joins the neighbours; node's links stay

void reseatLineEnds(Window* w);                    // after curLine moved in memory
int insertLineAbove(Window* w, LineNode* node);    // links before curLine, updates w; returns 1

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
