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
// loadArenaBegin/End bracket one file load so its lines are laid out densely.
void loadArenaBegin();
LineNode* allocLoadedLine(uint32_t capacity);
void loadArenaEnd();

void resetLineStore();
