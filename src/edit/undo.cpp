// Undo: recording in two phases around each command, and the replays of UNDO.
#include "edit/undo.h"

#include <cstring>

#include "console/prompt.h"
#include "core/codes.h"
#include "core/commands.h"
#include "core/dispatch.h"
#include "core/memory.h"
#include "core/settings.h"
#include "edit/blocks.h"
#include "edit/movement.h"
#include "files/names.h"
#include "platform/utf8.h"
#include "text/history.h"
#include "text/lineindex.h"
#include "text/linestore.h"
#include "text/textedit.h"

namespace {
// The record phase 1 made for the command now running, for phase 2 to finish. Recorded
// commands never run other recorded ones (blocking and the replays record nothing), so one is
// enough; what was left by a command that never finished is replaced by the next phase 1.
struct OpenRecord {
    bool open;
    Window* w;
    UndoRecord* records;   // the history it lies in, and where
    uint32_t index;
    uint32_t code;
    uint64_t changes;      // textChangeCount() before the command
} openRecord = {};

bool isBlocking(uint32_t c) { return commandRow(c).undo == UndoKind::Blocking; }

void placeFrom(UndoRecord& r, const Window* w) {
    r.column = w->column;
    r.lineNo = w->lineNo;
    r.cursorX = w->cursorX;
    r.cursorY = w->cursorY;
}

// The shape of the paste buffer, without lines; null when out of memory.
PasteSnapshot* snapshotOfPaste() {
    auto* s = static_cast<PasteSnapshot*>(memAlloc(sizeof(PasteSnapshot)));
    if (!s) return nullptr;
    *s = PasteSnapshot{pasteBuffer.firstLineNo, pasteBuffer.lastLineNo, pasteBuffer.startOffset,
                       pasteBuffer.endOffset, pasteBuffer.kind, false, 0, nullptr, nullptr};
    return s;
}

// The code of the character at byte `offset` of the line (a space past its end); with `marks`
// the bytes of the marks joined to it go into the record's line. false when out of memory.
bool characterAt(UndoRecord& r, const Window* w, const LineNode* line, uint32_t offset, bool marks) {
    r.character = ' ';
    if (offset >= line->length) return true;
    const char* p = line->text() + offset;
    uint32_t cp, first = showsUtf8(w) ? decodeUtf8(p, line->length - offset, &cp) : 0;
    r.character = first ? charCode(cp) : uint32_t(static_cast<unsigned char>(p[0]));
    CharSpan whole = charAtOffset(w, line, offset);
    if (!marks || whole.bytes <= (first ? first : 1)) return true;
    uint32_t rest = whole.bytes - (first ? first : 1);
    LineNode* kept = allocLine(rest);
    if (!kept) return false;
    std::memcpy(kept->text(), p + whole.bytes - rest, rest);
    kept->length = rest;
    freeLine(r.line);
    r.line = kept;
    return true;
}

// A typed mark joins the character before it: its undo takes only its own bytes away.
bool joiningMark(const Window* w, uint32_t c) {
    return isCharCode(c) && showsUtf8(w) && charWidth(codePointOf(c)) == 0;
}

int recordBefore(Window* w, uint32_t c) {
    if (displayFlags & DispUndoActive) return ResultDone;   // an outer record may be open
    openRecord.open = false;
    if (!w->curLine || (w->flags & (WinReadOnly | WinShell)) || !shouldRecord(w, c))
        return ResultDone;
    UndoRecord* r = pushUndoRecord(w);
    if (!r) return ResultNoMemory;
    const LineNode* line = w->curLine;
    uint32_t i = w->textIndex;
    placeFrom(*r, w);
    r->command = c;
    // The character under the cursor, which an overwrite or a DelCurChar replay types back.
    if (!characterAt(*r, w, line, i, isTypedChar(c) || c == DelCurChar)) {
        popUndoRecord(w);
        return ResultNoMemory;
    }
    r->flags = uint8_t(w->flags);
    // Typing in a binary window always overwrites, whatever the mode says; a mark always joins.
    if (isTypedChar(c) && (w->flags & WinBinary)) r->flags &= uint8_t(~WinInsert);
    if (joiningMark(w, c)) r->flags |= WinInsert;
    switch (c) {
    case DelCurChar:
        if (i >= line->length) r->flags |= WinUndoMark;   // it will join the next line
        break;
    case DelLastChar:
        if (w->column == 1) {
            r->flags |= WinUndoMark;
        } else {   // the record points at the character that goes
            uint32_t start;
            CharSpan before = charBefore(w, line, i, &start);
            r->column -= before.cells;
            r->cursorX -= before.cells;
            if (!characterAt(*r, w, line, start, true)) {
                popUndoRecord(w);
                return ResultNoMemory;
            }
        }
        break;
    case DelLine:
    case DelEOL:
        if (c == DelLine && w->lineNo == w->file->lineCount) r->note |= NoteLastLine;
        r->line = copyLine(line);
        if (!r->line) {
            popUndoRecord(w);
            return ResultNoMemory;
        }
        break;
    case InsBlock:
        r->snapshot = snapshotOfPaste();
        if (!r->snapshot) {
            popUndoRecord(w);
            return ResultNoMemory;
        }
        break;
    default: break;
    }
    openRecord = OpenRecord{true, w, w->file->undoRecords, w->file->undoCount - 1, c, textChangeCount()};
    return ResultDone;
}

// A blocking that deleted, cut or indented: the record moves to the block's top left corner
// and takes the lines undo puts back.
int finishBlocking(Window* w, UndoRecord& r, BlockKind kind) {
    if (w->column < r.column) r.column = w->column;
    if (w->lineNo < r.lineNo) r.lineNo = w->lineNo;
    if (w->cursorX < r.cursorX) r.cursorX = w->cursorX;
    if (w->cursorY < r.cursorY) r.cursorY = w->cursorY;
    r.flags = uint8_t(blockingKey);
    PendingLines lines = takePendingUndoLines();
    PasteSnapshot* s = blockingKey == 'U' ? snapshotOfPaste() : nullptr;
    if (!s && (s = static_cast<PasteSnapshot*>(memAlloc(sizeof(PasteSnapshot)))))
        *s = PasteSnapshot{};
    if (s && blockingKey == 'U' && kind == BlockOfColumns) {
        // The cut shortened the lines in place: the whole lines are in the paste buffer.
        freeLineList(lines.first);
        lines = PendingLines{};
        lines.first = copyLineRun(pasteBuffer.first, pasteBuffer.lines, &lines.last);
        lines.lines = pasteBuffer.lines;
        if (!lines.first) {
            memFree(s);
            s = nullptr;
        }
    }
    if (!s) {
        freeLineList(lines.first);
        popUndoRecord(w);
        return ResultNoMemory;
    }
    s->kind = kind;
    s->lastEmptied = lines.lastEmptied;
    s->lines = lines.lines;
    s->first = lines.first;
    s->last = lines.last;
    r.snapshot = s;
    return ResultDone;
}

int recordAfter(Window* w, uint32_t c) {
    if (displayFlags & DispUndoActive) return ResultDone;
    if (!openRecord.open || openRecord.w != w || openRecord.code != c) return ResultDone;
    openRecord.open = false;
    if (w->file->undoRecords != openRecord.records || w->file->undoCount != openRecord.index + 1)
        return ResultDone;
    UndoRecord& r = w->file->undoRecords[openRecord.index];
    bool blocking = isBlocking(c);
    bool operation = blockingKey == 'D' || blockingKey == 'I' || blockingKey == 'U';
    // Nothing changed (refused, out of memory, nothing there to delete), or a copy or an
    // aborted blocking: no record, which a replay would turn into a change.
    if (textChangeCount() == openRecord.changes || (blocking && !operation)) {
        if (blocking) freeLineList(takePendingUndoLines().first);
        popUndoRecord(w);
        return ResultDone;
    }
    switch (c) {
    case NewLine: placeFrom(r, w); break;   // where the line was split
    case DelCurChar:
    case DelLastChar:
        if (r.flags & WinUndoMark) placeFrom(r, w);   // where the lines were joined
        break;
    case InsBlock: r.snapshot->lines = lastPastedLines(); break;
    case BlockingLine: return finishBlocking(w, r, BlockOfLines);
    case BlockingBlock: return finishBlocking(w, r, BlockOfColumns);
    default: break;
    }
    return ResultDone;
}

// --- UNDO ---

bool replayShort = false;   // a step of the replay ran out of memory

int run(Window* w, uint32_t code) {
    int result = dispatch(w, code);
    if (result == ResultNoMemory) replayShort = true;
    return result;
}

// Runs f in insert mode: WinInsert set for it when the record says overwrite mode.
template <class F> void inInsertMode(Window* w, F f) {
    bool wasInsert = w->flags & WinInsert;
    w->flags |= WinInsert;
    f();
    if (!wasInsert) w->flags &= ~uint32_t(WinInsert);
}

// The record still fits the text: its lines are there, and the bytes a replay takes away or
// puts back lie inside its line. Edits that were not recorded (another command, a search in
// blocking) may have shifted the text under it.
bool fitsText(const Window* w, const UndoRecord& r) {
    if (r.lineNo < 1 || r.lineNo > w->file->lineCount || r.column < 1) return false;
    uint32_t c = r.command;
    uint32_t span = r.snapshot ? r.snapshot->lines : 0;
    bool columns = r.snapshot && r.snapshot->kind == BlockOfColumns;
    // (A typed mark joined the character before the cursor's column.)
    if (isTypedChar(c)) return lineColumns(w, lineAt(w, r.lineNo)) + (joiningMark(w, c) ? 1 : 0) >= r.column;
    switch (c) {
    case NewLine: return r.lineNo >= 2;
    case DelCurChar:
    case DelLastChar: return lineColumns(w, lineAt(w, r.lineNo)) >= r.column - 1;
    case InsBlock:   // the pasted lines and, for a line block, the cursor's line below them
        return r.lineNo + span - (columns ? 1 : 0) <= w->file->lineCount;
    case BlockingLine:
    case BlockingBlock: return !columns || r.lineNo + span - 1 <= w->file->lineCount;
    default: return true;
    }
}

bool atRecord(const Window* w, const UndoRecord& r) {
    return w->column == r.column && w->lineNo == r.lineNo && w->cursorX == r.cursorX &&
           w->cursorY == r.cursorY;
}

// The cursor to the record's place, its screen position brought inside the window; the record
// takes the position the window gave it, so the next UNDO finds the cursor there.
void moveToRecord(Window* w, UndoRecord& r) {
    uint32_t halfWidth = (w->right - w->left) / 2, halfHeight = (w->bottom - w->top) / 2;
    if (r.cursorX < w->left || r.cursorX > w->right)
        r.cursorX = r.column < halfWidth ? w->left + r.column - 1 : w->left + halfWidth;
    if (r.cursorY < w->top || r.cursorY > w->bottom)
        r.cursorY = r.lineNo < halfHeight ? w->top + r.lineNo - 1 : w->top + halfHeight;
    w->places[0] = SavedPlace{r.column, r.lineNo, r.cursorX, r.cursorY, r.column - 1};
    gotoPlace(w, 0);
    r.cursorX = w->cursorX;
    r.cursorY = w->cursorY;
}

// The cursor k lines down (at most to the last line), its row with it as far as the window
// lets it.
void cursorDown(Window* w, uint32_t k) {
    if (w->lineNo + k > w->file->lineCount) k = w->file->lineCount - w->lineNo;
    for (uint32_t i = 0; i < k; i++) w->curLine = w->curLine->next;
    w->lineNo += k;
    settleColumn(w);
    w->cursorY = w->bottom - w->cursorY > k ? w->cursorY + k : w->bottom;
}

void restoreDeletedLine(Window* w, UndoRecord& r) {
    LineNode* saved = r.line;
    r.line = nullptr;   // the file's now
    if ((r.note & NoteLastLine) && w->curLine == w->file->lastLine && w->curLine->length == 0) {
        // The last line was emptied, not removed: it takes its text back.
        textReplaceLines(w, w->curLine, w->lineNo, 1, saved, saved, 1);
        w->flags |= WinRedraw;
        return;
    }
    insertLineAbove(w, saved);
    run(w, CsrUp);
}

void undoPaste(Window* w, const PasteSnapshot& s) {
    uint32_t n = s.lines;
    if (s.kind == BlockOfLines) {
        // The cursor stands on the first pasted line; its own line is below them.
        if (n) textRemoveLines(w, w->curLine, w->lineNo, n);
        savePlace(w, 1);
    } else {
        // The block's columns go again; padding the paste added in front of them stays, and so
        // do the lines it added at the end of the file. Each piece starts with the first
        // character at or after the cursor's column and takes the block's width.
        uint32_t width = s.endOffset - s.startOffset, column0 = w->column - 1;
        LineNode* line = w->curLine;
        for (uint32_t k = 0, no = w->lineNo; k < n && line; k++, no++) {
            LineNode* next = line->next;
            uint32_t from = offsetFromColumn(w, line, column0);
            uint32_t to = offsetFromColumn(w, line, columnOfOffset(w, line, from) + width);
            if (from < line->length) textDelete(w, line, no, from, to - from);
            line = next;
        }
    }
    w->flags |= WinRedraw;
    redrawScreen();
}

// The lines a blocking deleted, cut or indented back in their place.
void undoBlocking(Window* w, UndoRecord& r) {
    PasteSnapshot* s = r.snapshot;
    LineNode* first = s->first;
    LineNode* last = s->last;
    uint32_t n = s->lines;
    s->first = s->last = nullptr;   // the file's now
    char key = char(r.flags);
    if (first && s->kind == BlockOfColumns) {
        // The saved lines replace the changed ones.
        textReplaceLines(w, w->curLine, w->lineNo, n, first, last, n);
        if (key != 'U') cursorDown(w, w->lineNo + n <= w->file->lineCount ? n : n - 1);
    } else if (first) {
        // Above the cursor's line, which followed the block; when the block ended the file,
        // the emptied last line there takes the lines' place.
        bool emptied = s->lastEmptied && w->curLine == w->file->lastLine && w->curLine->length == 0;
        if (emptied) {
            textReplaceLines(w, w->curLine, w->lineNo, 1, first, last, n);
            if (key != 'U') cursorDown(w, n - 1);
        } else {
            textInsertLines(w, w->curLine, w->lineNo, first, last, n);
            if (key == 'U') {   // onto the first line put back
                w->lineNo -= n;
                w->curLine = first;
                settleColumn(w);
            } else {
                w->cursorY = w->bottom - w->cursorY > n ? w->cursorY + n : w->bottom;
            }
        }
    }
    w->flags |= WinRedraw;
    redrawScreen();
}

// Types the record's character back, and the marks that were joined to it.
int typeBack(Window* w, const UndoRecord& r) {
    int result = run(w, r.character);
    if (result != ResultDone || !r.line) return result;
    const char* p = r.line->text();
    for (uint32_t k = 0, n = r.line->length; k < n;) {
        uint32_t cp, len = decodeUtf8(p + k, n - k, &cp);
        if (run(w, len ? charCode(cp) : uint32_t(static_cast<unsigned char>(p[k]))) != ResultDone) break;
        k += len ? len : 1;
    }
    return result;
}

// A typed mark goes: its bytes end at the cursor (joined to the character before it) or, where
// it stood alone, start there.
void removeMark(Window* w, uint32_t code) {
    char bytes[4];
    uint32_t n = encodeUtf8(codePointOf(code), bytes);
    LineNode* line = w->curLine;
    uint32_t at = w->textIndex;
    const char* p = line->text();
    if (at >= n && at <= line->length && std::memcmp(p + at - n, bytes, n) == 0)
        textDelete(w, line, w->lineNo, at - n, n);
    else if (at + n <= line->length && std::memcmp(p + at, bytes, n) == 0)
        textDelete(w, line, w->lineNo, at, n);
    w->flags |= WinRedraw;
}

void replay(Window* w, UndoRecord& r) {
    uint32_t c = r.command;
    if (isTypedChar(c)) {
        if (joiningMark(w, c)) {
            removeMark(w, c);
        } else if (r.flags & WinInsert) {
            run(w, CsrRight);
            run(w, DelLastChar);
            run(w, CsrLeft);
        } else {   // the old character over the typed one
            typeBack(w, r);
            run(w, CsrLeft);
            run(w, CsrLeft);
        }
        return;
    }
    switch (c) {
    case NewLine: {
        // The indentation goes, then the lines join again.
        DisplayScope quiet(0, DispLive);
        for (uint32_t k = 0; k < r.column; k++)
            if (run(w, DelLastChar) != ResultDone) break;
        w->flags |= WinRedraw;
        break;
    }
    case DelCurChar:
    case DelLastChar:
        if (r.flags & WinUndoMark) {   // split again where they were joined, without indent
            uint8_t autoIndent = settings.autoIndent;
            settings.autoIndent = 0;
            inInsertMode(w, [&] { run(w, NewLine); });
            settings.autoIndent = autoIndent;
        } else {
            inInsertMode(w, [&] {
                if (typeBack(w, r) == ResultDone && c == DelCurChar) run(w, CsrLeft);
            });
        }
        break;
    case DelLine: restoreDeletedLine(w, r); break;
    case DelEOL: {
        // The cut line takes its whole text back.
        LineNode* saved = r.line;
        r.line = nullptr;
        textReplaceLines(w, w->curLine, w->lineNo, 1, saved, saved, 1);
        w->flags |= WinRedraw;
        break;
    }
    case BlockInsLine: run(w, DelLine); break;
    case InsBlock: {
        DisplayScope quiet(0, DispLive);
        undoPaste(w, *r.snapshot);
        break;
    }
    case BlockingLine:
    case BlockingBlock: {
        DisplayScope quiet(0, DispLive);
        undoBlocking(w, r);
        break;
    }
    default: showError("UNDO Error!  Contact Halvane"); break;
    }
}
}  // namespace

bool shouldRecord(const Window* w, uint32_t code) {
    uint32_t c = commandOf(code);
    if (commandRow(c).undo == UndoKind::None) return false;
    const LineNode* line = w->curLine;
    uint32_t i = w->textIndex;
    switch (c) {
    case NewLine: return w->flags & WinInsert;
    case DelCurChar: return !(w->lineNo == w->file->lineCount && (line->length == 0 || i > line->length));
    case DelLastChar: return i <= line->length && !(w->lineNo == 1 && w->column == 1);
    case BlockInsLine: return markedLine != nullptr;
    case InsBlock: return pasteBuffer.first != nullptr;
    default: return true;
    }
}

int recordUndo(Window* w, uint32_t code, int phase) {
    uint32_t c = commandOf(code);
    return phase == 1 ? recordBefore(w, c) : recordAfter(w, c);
}

int undoCommand(Window* w) {
    UndoRecord* r = w->curLine ? newestUndoRecord(w) : nullptr;
    if (!r) {
        showMessage("Nothing to undo");
        return ResultDone;
    }
    // Undo changes the file: a read-only window is offered to become writable first.
    if ((w->flags & WinReadOnly) && !askWritable(w)) return ResultDone;
    if (!fitsText(w, *r)) {
        popUndoRecord(w);
        showMessage("Nothing to undo");
        return ResultDone;
    }
    DisplayScope active(DispUndoActive);
    if (!atRecord(w, *r)) {
        moveToRecord(w, *r);   // the next UNDO carries the change back
        return ResultDone;
    }
    // Replayed in the mode it was made in: the window takes the record's insert mode (and
    // join mark); a blocking record's flag byte is its key, so the flags stay.
    uint32_t flags = w->flags;
    if (!isBlocking(r->command)) {
        constexpr uint32_t kFromRecord = WinInsert | WinUndoMark;
        w->flags = (w->flags & ~kFromRecord) | (r->flags & kFromRecord);
    }
    replayShort = false;
    uint64_t changes = textChangeCount();
    replay(w, *r);
    if (replayShort && textChangeCount() == changes) {
        // Memory ran out before anything was taken back (the step said so): the record stays,
        // so the same UNDO works once there is memory again.
        w->flags = flags;
        return ResultDone;
    }
    w->flags &= ~uint32_t(WinUndoMark);
    popUndoRecord(w);
    syncSiblingWindows(w);
    return ResultDone;
}

void resetUndo() {
    freeAllUndoHistories();
    openRecord = OpenRecord{};
}
