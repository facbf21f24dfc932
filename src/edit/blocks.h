// Blocks (group 0x4000): the marked line, blocking mode for line and column blocks with its
// operations (copy, delete, cut, indent), pasting, and writing the paste buffer to a file.
#pragma once
#include <cstdint>

#include "core/state.h"
#include "text/linestore.h"
#include "text/history.h"

// The program's one paste buffer, shared by every window and screen: copies of the copied
// lines (whole lines, for a column block too), linked both ways, and where they came from.
struct PasteBuffer {
    LineNode* first;
    LineNode* last;
    uint32_t lines;
    uint32_t firstLineNo, lastLineNo;   // of the block copied
    uint32_t startOffset, endOffset;    // a column block covers the columns [start, end)
    BlockKind kind;
    CellLayout layout;                  // how its columns are cells (the window it was copied in)
};
extern PasteBuffer pasteBuffer;   // Copy and Cut replace it; nothing else changes it
extern LineNode* markedLine;      // BlockLine's copy, for InsLine; independent of the paste buffer
extern uint32_t blockingKey;      // the last key of blocking, upper-cased (D, I or U: what ran)

// A block: start and end line (number and node) and column (1-based, inclusive).
struct BlockRange {
    uint32_t startLine, startColumn;
    LineNode* startNode;
    uint32_t endLine, endColumn;
    LineNode* endNode;
};

int blockCommand(Window* w, uint32_t code);   // 7, or 5 when out of memory
// Copy (C), Delete (D) or Indent (I, column blocks) over the range; false when out of memory.
// Copy fills the paste buffer (emptied first by the caller); a line block's Copy and Delete
// bring the cursor to the block's first line. Delete and Indent leave what undo needs in the
// pending lines.
bool blockOperation(Window* w, BlockRange& range, BlockKind kind, char letter);
bool pasteBlock(Window* w);        // InsBlock; false when out of memory (the lines so far stay)
uint32_t lastPastedLines();        // lines the last paste put text into
void freePasteBuffer();

// The lines Delete and Indent saved before changing them (or that a line block's Delete or Cut
// took out of the file), in file order; the caller owns them. Empty afterwards.
struct PendingLines {
    LineNode* first;
    LineNode* last;
    uint32_t lines;
    bool lastEmptied;   // the block ended on the file's last line, which was emptied
};
PendingLines takePendingUndoLines();

// The window a block is being marked in (Alt-L, Alt-B or a drag), or null.
Window* blockingWindow();
void resetBlocks();
