// The text-edit API: every change to the text of a file goes through these primitives.
//
// A primitive changes the file that window w shows; its lines are given by node and 1-based
// number, which must belong together. It keeps the file's record right (firstLine, lastLine,
// lineCount, and changeState 1: changed) and every window on the file: curLine and lineNo of
// each, which stays on its own text line, renumbered from the change's line number (a window on
// a line that goes moves as the primitive says); WinRedraw on every window but w, whose drawing
// is its command's business. A line that must grow is re-allocated to the capacity the caller names (the
// growth policy belongs to the commands); when that fails the primitive returns false and nothing
// has changed.
#pragma once
#include <cstdint>

#include "core/state.h"
#include "text/linestore.h"

enum class TextEditKind : uint8_t {
    InsertBytes, ReplaceBytes, DeleteBytes, SplitLine, JoinLines, InsertLines, RemoveLines,
    ReplaceLines,
};

// What a primitive is about to change (before hook) or has changed (after hook).
struct TextEdit {
    TextEditKind kind;
    Window* w;              // the window the change is made in
    LineNode* line;         // the line: the first of a run, the upper one of a split or a join
    uint32_t lineNo;        // its number
    uint32_t offset;        // byte offset in the line (bytes, split)
    uint32_t count;         // bytes removed or replaced; lines inserted or removed
    const char* bytes;      // bytes put in (insert, replace)
    uint32_t byteCount;     // their number; the lines put in by ReplaceLines
    bool marksChanged;      // false for the strip of blanks that a save strips too
};
using TextHook = void (*)(const TextEdit& edit);
// Called before and after every primitive change, for whoever must see each change as it is
// made (the tests follow edits with them); none by default.
void setTextHooks(TextHook before, TextHook after);
// The undo recorder's hook (edit/undo.h registers it): told of every primitive change before it
// is made, with the text still as it was, so that no change escapes the history. While the
// recorder says it is quiet (a command whose record already describes its changes runs), only
// the changes that leave the file's change state (trailing blanks stripped) reach it.
void setRecorderHook(TextHook before);
void setRecorderQuiet(bool quiet);

// Inserts n bytes at offset; an offset past the end first fills the gap with blanks.
bool textInsert(Window* w, LineNode* line, uint32_t lineNo, uint32_t offset, const char* bytes,
                uint32_t n, uint32_t grownCapacity);
// Replaces `count` bytes at offset (cut at the end of the line) by n bytes. *lineOut, when
// given, receives the line's node (moved when it grew).
bool textReplace(Window* w, LineNode* line, uint32_t lineNo, uint32_t offset, uint32_t count,
                 const char* bytes, uint32_t n, uint32_t grownCapacity,
                 LineNode** lineOut = nullptr);
// Rebuilds the line's bytes from offset to its end in one pass, as one edit (ReplaceBytes: the
// old bytes from offset on, the `newLength` new ones): build(context, out, old, oldLength) writes
// exactly newLength bytes at out, reading the oldLength old ones at `old`. The line grows to
// exactly its new length. False when out of memory: nothing changed. A replace-all within a line
// is this one edit, in time linear in the line's length however many matches it has.
using TailBuilder = void (*)(void* context, char* out, const char* old, uint32_t oldLength);
bool textRebuildTail(Window* w, LineNode* line, uint32_t lineNo, uint32_t offset, uint32_t newLength,
                     TailBuilder build, void* context, LineNode** lineOut = nullptr);
// Removes `count` bytes at offset (cut at the end of the line); nothing to remove, no change.
void textDelete(Window* w, LineNode* line, uint32_t lineNo, uint32_t offset, uint32_t count);
// Cuts the line's trailing spaces (with `tabs` its tabs too) as a save writes it, so the file's
// change state stays.
void textStripBlanks(Window* w, LineNode* line, uint32_t lineNo, bool tabs = false);
// Splits the line at offset: the new line after it holds `indent` blanks (those the line starts
// with, tabs kept; spaces beyond them) and the text from offset on,
// with room for 10 more bytes; past the end the new line is empty (room for the indent and 10).
// Windows stay on their lines.
bool textSplit(Window* w, LineNode* line, uint32_t lineNo, uint32_t offset, uint32_t indent);
// Appends the next line's text to the line and removes the next line; the line grows to its
// capacity + that text's length when the text does not fit. Windows on the next line move onto
// the joined line, one row up when not on their top row, so their view stays.
bool textJoin(Window* w, LineNode* line, uint32_t lineNo);
// Links the run first..last (n lines, linked among themselves) before line lineNo, whose node is
// `before` (null: after the last line). Windows stay on their lines.
void textInsertLines(Window* w, LineNode* before, uint32_t lineNo, LineNode* first, LineNode* last,
                     uint32_t n);
// Unlinks and frees n lines from line lineNo (node `first`) on; at least one line must stay.
// Windows on them move to the line after the run, or to the one before it at the end of the file.
void textRemoveLines(Window* w, LineNode* first, uint32_t lineNo, uint32_t n);
// The same, but the lines are handed back (linked among themselves, first's prev and the last's
// next null) instead of freed: a block delete keeps them for undo. Null when n is 0 or would
// leave no line.
LineNode* textDetachLines(Window* w, LineNode* first, uint32_t lineNo, uint32_t n);
// Puts the run first..last (m >= 1 lines, linked among themselves) in the place of the n >= 1
// lines from line lineNo (node `old`) on, which are freed. A window on a replaced line stays on
// its line number in the run (on the run's last line when the run is shorter); windows below
// move by m - n.
void textReplaceLines(Window* w, LineNode* old, uint32_t lineNo, uint32_t n, LineNode* first,
                      LineNode* last, uint32_t m);

// Links the node before w's curLine, which stays w's line, on screen too: one row down, or on the
// bottom row the view scrolls. w is marked for redraw.
void insertLineAbove(Window* w, LineNode* node);

// Changes that marked a file changed, counted from the reset: a command that leaves it as it was
// changed no text.
uint64_t textChangeCount();

void resetTextEdit();
