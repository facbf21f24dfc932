// The line store: the only way lines are created, grown, copied, linked and unlinked.
//
// A line is a LineNode header with its text right behind it: a heap block of its own, which has
// room to grow, or a slot in a block shared by many lines (a loaded file, a run of copies), which
// holds exactly the text. Allocation can fail (null result, the list untouched); callers end
// their command with result 5.
#pragma once
#include <cstdint>

#include "core/state.h"
#include "platform/utf8.h"   // CharSpan

// One line of text: header and text in one block. Packed to 4-byte alignment so a line costs 20
// header bytes; never take the address of a field. How much text a line may hold without moving
// is lineCapacity's to say: a heap line keeps its capacity in the 4 bytes before the header, a
// loaded line or a copy in a run (a slot of a block) holds exactly its text.
//
// A line's end (written after it when another line follows) is its file's `lineEnd`, or the other
// one when `otherEnd` is set: a file of mixed ends is written back as it was read. A new line is
// made with the file's end; a split gives the new line the end of the line it came from, a join
// keeps the lower line's (the end that stays in the text); a copy keeps its line's.
struct __attribute__((packed, aligned(4))) LineNode {
    LineNode* next;        // following line, null on the last
    LineNode* prev;        // preceding line, null on the first
    uint32_t length : 31;  // text bytes in use, <= lineCapacity and kLineMax
    uint32_t otherEnd : 1; // ends in the end its file's lineEnd is not
    char* text() { return reinterpret_cast<char*>(this) + sizeof(LineNode); }
    const char* text() const { return reinterpret_cast<const char*>(this) + sizeof(LineNode); }
};
static_assert(sizeof(LineNode) == 20);
constexpr uint32_t kLineMax = 0x7FFFFFFF;   // bytes of the longest line

// Whether the line ends in CR LF (else LF) in a file whose lineEnd is `fileEnd`.
inline bool endsInCrLf(const LineNode* line, LineEnd fileEnd) {
    return (fileEnd == LineEndCRLF) != bool(line->otherEnd);
}
// Every line from first on (n of them, fewer when the list ends) takes the end of `like` (null:
// its file's): lines brought into a file from elsewhere end as the lines around them.
void giveLineEnds(LineNode* first, uint32_t n, const LineNode* like);

// Text bytes the line holds without being re-allocated: a heap line's capacity; a slot line's
// length (it has no room behind its text, so it follows the length when the text is shortened).
uint32_t lineCapacity(const LineNode* line);

// Screen columns (cells, 0-based here) and byte offsets of a line's text: the one place that maps
// them. A window lays its text out by a CellLayout: UTF-8 characters when the display shows them
// and the window is not binary (`utf8`), otherwise a byte a cell; and in text windows a tab byte
// as the blanks up to the next multiple of `tabs` cells, a character of one byte that the cursor
// steps over whole (`tabs` 0: a tab is a byte like any other, one cell, as in binary windows).
// Past the end of the text every column is a blank of one byte.
struct CellLayout {
    bool utf8;
    uint32_t tabs;
};
inline bool showsUtf8(const Window* w) { return utf8Display() && !(w->flags & WinBinary); }
// The cells from one tab stop to the next in the file's text (FileRecord::tabWidth, which
// config/filestyle.h keeps: the .editorconfig's width or the "Tabs" setting's), 8 before one was
// set. For every user of the width that draws or maps: nothing else decides it.
inline uint32_t tabStopsOf(const FileRecord* f) { return f->tabWidth ? f->tabWidth : 8; }
inline CellLayout layoutOf(const Window* w) {
    return CellLayout{showsUtf8(w), (w->flags & WinBinary) ? 0 : tabStopsOf(w->file)};
}
// The character covering a cell: where its bytes start, how many there are, the cell it starts
// in and the cells it takes.
struct TextPlace {
    uint32_t offset, bytes, column0, cells;
};
TextPlace placeOfColumn(CellLayout l, const LineNode* line, uint32_t column0);
TextPlace placeOfOffset(CellLayout l, const LineNode* line, uint32_t offset);   // holding the byte
uint32_t lineColumns(CellLayout l, const LineNode* line);          // cells of the whole text
// The first character starting at or after the cell (a column block's edge): its offset.
uint32_t offsetFromColumn(CellLayout l, const LineNode* line, uint32_t column0);
// The character just before byte `offset` (> 0, a character's start): its bytes and cells, and
// in *start where it starts.
CharSpan charBefore(CellLayout l, const LineNode* line, uint32_t offset, uint32_t* start);
// The character at byte `offset` (a character's start): its bytes and cells; past the end a blank.
CharSpan charAtOffset(CellLayout l, const LineNode* line, uint32_t offset);
// The same when the cell it starts in is known (drawing a row from left to right): a tab's cells
// are then found without looking back along the line.
CharSpan charAtCell(CellLayout l, const LineNode* line, uint32_t offset, uint32_t column0);

// Leading bytes of the line that take a cell each and start a character of their own (below 0x80
// in UTF-8 text, and not a tab where tabs reach to stops), at most `limit` (what the last long
// line mapped is remembered, so that drawing and moving on it do not scan it again and again).
uint32_t plainRunOf(CellLayout l, const LineNode* line, uint32_t limit);
// The text-edit API tells the mapping which line changed, from which offset (null: none), so
// that what it remembers of a line's plain start stays true.
void noteLineChanged(const LineNode* line, uint32_t at);
// Changes of lines counted (every noteLineChanged, every line made or moved): whoever keeps a
// picture of a line (the window rows drawn) takes the serial with it and asks later which lines'
// bytes changed since: into out, their number (a line may come more than once); -1 when that
// is not known (a line made or moved since, or more than `max`, or than the last 16, changes).
uint64_t lineEditSerial();
int linesChangedSince(uint64_t serial, const LineNode** out, int max);

// `in`'s tabs as the spaces up to the next stop of l.tabs cells, columns counted as l lays them
// out (expand(1) in cells), into out (null: only counted); the length of the result. Without tabs
// (l.tabs 0) the bytes are copied as they are.
uint32_t tabsToSpaces(CellLayout l, char* out, const char* in, uint32_t length);

// The same in a window's display.
inline TextPlace placeOfColumn(const Window* w, const LineNode* line, uint32_t column0) {
    return placeOfColumn(layoutOf(w), line, column0);
}
inline TextPlace placeOfOffset(const Window* w, const LineNode* line, uint32_t offset) {
    return placeOfOffset(layoutOf(w), line, offset);
}
inline uint32_t lineColumns(const Window* w, const LineNode* line) { return lineColumns(layoutOf(w), line); }
inline uint32_t offsetOfColumn(const Window* w, const LineNode* line, uint32_t column0) {
    return placeOfColumn(layoutOf(w), line, column0).offset;
}
inline uint32_t columnOfOffset(const Window* w, const LineNode* line, uint32_t offset) {
    return placeOfOffset(layoutOf(w), line, offset).column0;
}
inline uint32_t offsetFromColumn(const Window* w, const LineNode* line, uint32_t column0) {
    return offsetFromColumn(layoutOf(w), line, column0);
}
inline CharSpan charBefore(const Window* w, const LineNode* line, uint32_t offset, uint32_t* start) {
    return charBefore(layoutOf(w), line, offset, start);
}
inline CharSpan charAtOffset(const Window* w, const LineNode* line, uint32_t offset) {
    return charAtOffset(layoutOf(w), line, offset);
}
// The window's column onto the start of the character that covers it (the first cell of a tab or
// of a wide character), its textIndex that character's offset, and its cursor as many cells left
// (the view scrolls when the cursor would leave it): for code that set a column that the text may
// not have a character start at (a line put in under the cursor, another window's change).
void seatColumn(Window* w);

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
