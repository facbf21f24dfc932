// Line numbers to lines in bounded time: a long list keeps anchors, some of its lines with their
// numbers about kAnchorStep lines apart, so a line found by its number is never more than a step's
// walk from where the walk starts.
//
// An index belongs to the list whose first line it names. The text-edit API tells it every line
// inserted, removed or moved, and a new first line; freeLineList forgets it with its list. The
// loader gives a list its anchors as it reads; any other list gets them from the first long walk
// into it, and a gap that insertions widened is filled the same way.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"
#include "text/linestore.h"

constexpr uint32_t kAnchorStep = 1024;

// Line lineNo (1-based, bounded to 1..file->lineCount) of w's file, walked from the nearest of line 1,
// the last line, w's cursor line and the anchors.
LineNode* lineAt(const Window* w, uint32_t lineNo);
// The same, but the index stays as it is (a walk leaves no anchors): nothing is allocated.
LineNode* lineNear(const Window* w, uint32_t lineNo);

// Anchors gathered while a list is read line by line, for the list once it is whole.
struct AnchorRun {
    LineNode** nodes;
    uint32_t* numbers;
    uint32_t count, cap;
    bool failed;            // out of memory: the list goes without (lineAt walks instead)
};
void anchorRunNote(AnchorRun& run, LineNode* node, uint32_t lineNo);   // keeps every step's line
void adoptAnchors(const LineNode* first, AnchorRun& run);   // run becomes first's list's index
void dropAnchorRun(AnchorRun& run);

// The text-edit API's reports, each for the list whose first line was `first` before the change:
// n lines inserted before line lineNo; n lines from lineNo on removed; the node of line lineNo
// moved in memory; the list's first line is now newFirst.
void indexLinesInserted(const LineNode* first, uint32_t lineNo, uint32_t n);
void indexLinesRemoved(const LineNode* first, uint32_t lineNo, uint32_t n);
void indexLineMoved(const LineNode* first, uint32_t lineNo, LineNode* moved);
void indexNewFirst(const LineNode* first, const LineNode* newFirst);
void indexForget(const LineNode* first);   // the list is freed

// Each anchor carries a word for a layer that keeps something per stretch of lines (the syntax
// colouring keeps there the state its line starts in). A new anchor's word is 0; words move with
// their anchors and go with them. A word pointer holds until the index next changes. Looking
// them up allocates nothing.
struct AnchorWord {
    LineNode* node;
    uint32_t lineNo;
    uint64_t* word;
};
// The last anchor at or before lineNo whose word is not 0; false when there is none.
bool anchorWithWordBefore(const LineNode* first, uint32_t lineNo, AnchorWord* out);
// The first anchor after lineNo; false when there is none (or no room for words).
bool anchorAfter(const LineNode* first, uint32_t lineNo, AnchorWord* out);
// Every anchor after line `after` gets the word 0.
void clearAnchorWords(const LineNode* first, uint32_t after);

// For the invariant checker: what is wrong with the index of w's list ("" when all holds: its
// anchors ascend, lie inside the list and name the lines they stand for), and whether an index
// names a list no window shows.
std::string checkLineIndex(const Window* w);
bool lineIndexesBelongTo(const std::vector<Window*>& windows);
uint32_t lineIndexAnchors(const LineNode* first);   // for tests and benchmarks

void resetLineIndex();
