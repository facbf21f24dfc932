// Undo and redo: the recorder's frames around each command, its hook on every primitive change,
// the replays of UNDO and the journals that Redo carries forward.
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
#include "text/journal.h"
#include "text/lineindex.h"
#include "text/linestore.h"
#include "text/textedit.h"

namespace {
constexpr char kReleasedNoMemory[] = "*** Not Enough Memory *** for undo: the history is released";
constexpr char kReleasedNoMatch[] = "Undo history released: it no longer matches the text";
constexpr char kRedoLost[] = "Not enough memory to keep this for Redo: nothing to redo";

bool isBlocking(uint32_t c) { return commandRow(c).undo == UndoKind::Blocking; }

bool isClassic(UndoKind k) {
    return k == UndoKind::Character || k == UndoKind::Line || k == UndoKind::Paste ||
           k == UndoKind::Blocking;
}

void released(FileRecord* f, const char* why) {
    releaseHistory(f);
    showError(why);
}

SavedPlace placeOf(const Window* w) {
    return SavedPlace{w->column, w->lineNo, w->cursorX, w->cursorY, w->textIndex};
}

void placeFrom(UndoRecord& r, const Window* w) {
    r.column = w->column;
    r.lineNo = w->lineNo;
    r.cursorX = uint16_t(w->cursorX);
    r.cursorY = uint16_t(w->cursorY);
}

// --- the frames: one for each command the dispatcher runs, the innermost last ---------------

enum class Mode : uint8_t {
    Unrecorded,   // the command keeps no record: a change it makes itself is unrecorded
    Classic,      // its classic record waits in `pending`; its own edits are what that replays
    NoRoom,       // memory ran out for its classic record: a change releases the history
    Journal,      // its edits go into the step's journal
    Lost,         // the history was released during it: nothing more is recorded for it
};

struct Frame {
    Window* w;
    FileRecord* file;
    uint32_t code;
    Mode mode;
    bool finished;        // phase 2 ran
    uint64_t changes;     // textChangeCount() before the command
    UndoRecord pending;   // Classic: filled by phase 1, pushed by phase 2 (owned until then)
    Journal* step;        // Journal: the edits of the step so far; null before its first
    SavedPlace place;     // Journal: the cursor at the step's first edit
};

constexpr uint32_t kMostFrames = 64;
Frame frames[kMostFrames];
uint32_t frameCount = 0;
uint32_t untracked = 0;   // frames nested deeper than kMostFrames

Frame* innermost() { return frameCount && !untracked ? &frames[frameCount - 1] : nullptr; }


// --- taking back: what UNDO and Redo are doing while they act ---------------------------------

struct Acting {
    bool active;
    FileRecord* file;
    bool capture;    // a replay of commands: its edits go into `into`
    Journal* into;
    bool lost;       // an edit of the replay could not be noted
} acting = {};

// The text-edit API need not tell the recorder of the changes the innermost command's classic
// record describes.
void quietWhileClassic() {
    const Frame* fr = innermost();
    setRecorderQuiet(fr && fr->mode == Mode::Classic && !acting.active);
}

// --- recording a classic record (phase 1) -------------------------------------------------

// The shape of the paste buffer, without lines; null when out of memory.
PasteSnapshot* snapshotOfPaste() {
    auto* s = static_cast<PasteSnapshot*>(memAlloc(sizeof(PasteSnapshot)));
    if (!s) return nullptr;
    *s = PasteSnapshot{pasteBuffer.firstLineNo, pasteBuffer.lastLineNo, pasteBuffer.startOffset,
                       pasteBuffer.endOffset, pasteBuffer.kind, false, 0, nullptr, nullptr, 0, nullptr};
    return s;
}

// A column paste pads short lines and may add lines at the end: its record keeps the lengths
// of the lines it will paste into (0 for the lines it will add) and the file's line count.
bool notePasteLengths(PasteSnapshot* s, const Window* w) {
    uint32_t n = pasteBuffer.lines;
    s->fileLines = w->file->lineCount;
    s->lengths = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t) * (n ? n : 1)));
    if (!s->lengths) return false;
    const LineNode* line = w->curLine;
    for (uint32_t k = 0; k < n; k++) {
        s->lengths[k] = line ? line->length : 0;
        if (line) line = line->next;
    }
    return true;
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

// Fills the record of command c for the window as it is now; false when out of memory (the
// record then owns nothing).
bool fillRecord(UndoRecord& r, Window* w, uint32_t c) {
    r = UndoRecord{};
    const LineNode* line = w->curLine;
    uint32_t i = w->textIndex;
    placeFrom(r, w);
    if (i < line->length) {
        // On the right half of a wide character the command acts at the character: so does
        // its record.
        uint32_t start = columnOfOffset(w, line, i) + 1;
        uint32_t back = r.column - start;
        r.column = start;
        r.cursorX = uint16_t(r.cursorX - w->left >= back ? r.cursorX - back : w->left);
    }
    r.command = c;
    bool ok = true;
    // The character under the cursor, which an overwrite or a DelCurChar replay types back.
    ok = characterAt(r, w, line, i, isTypedChar(c) || c == DelCurChar);
    r.flags = uint8_t(w->flags);
    // Typing in a binary window always overwrites, whatever the mode says; a mark always joins.
    if (isTypedChar(c) && (w->flags & WinBinary)) r.flags &= uint8_t(~WinInsert);
    if (joiningMark(w, c)) r.flags |= WinInsert;
    if (isTypedChar(c) && !(w->flags & WinBinary) && i >= line->length) {
        // At or past the end everything from the line's end on is what the typing put there.
        // (No marks were kept: there is no character there.)
        r.note |= NotePadded;
        r.character = line->length;
    }
    switch (c) {
    case DelCurChar:
        if (i >= line->length) r.flags |= WinUndoMark;   // it will join the next line
        if (i > line->length) {   // padded with blanks up to the cursor first
            r.note |= NotePadded;
            r.character = line->length;
        }
        break;
    case DelLastChar:
        // (At the line's first byte it joins, even on the right half of a wide character.)
        if (i == 0) {
            r.flags |= WinUndoMark;
        } else {   // the record points at the character that goes
            uint32_t start;
            CharSpan before = charBefore(w, line, i, &start);
            r.column -= before.cells;
            r.cursorX = uint16_t(r.cursorX - before.cells);
            ok = ok && characterAt(r, w, line, start, true);
        }
        break;
    case DelLine:
    case DelEOL:
        if (c == DelLine && w->lineNo == w->file->lineCount) r.note |= NoteLastLine;
        ok = ok && (r.line = copyLine(line)) != nullptr;
        break;
    case InsBlock:
        r.snapshot = snapshotOfPaste();
        ok = ok && r.snapshot &&
             (pasteBuffer.kind != BlockOfColumns || notePasteLengths(r.snapshot, w));
        break;
    default: break;
    }
    if (!ok) releaseRecord(r);
    return ok;
}

// --- finishing records (phase 2) ------------------------------------------------------------

// A blocking that deleted, cut or indented: the record moves to the block's top left corner
// and takes the lines undo puts back. false when out of memory.
bool finishBlocking(Window* w, UndoRecord& r, BlockKind kind) {
    if (w->column < r.column) r.column = w->column;
    if (w->lineNo < r.lineNo) r.lineNo = w->lineNo;
    if (w->cursorX < r.cursorX) r.cursorX = uint16_t(w->cursorX);
    if (w->cursorY < r.cursorY) r.cursorY = uint16_t(w->cursorY);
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
        return false;
    }
    s->kind = kind;
    s->lastEmptied = lines.lastEmptied;
    s->lines = lines.lines;
    s->first = lines.first;
    s->last = lines.last;
    r.snapshot = s;
    return true;
}

// The record joins the history, which has nothing left to redo.
void pushRecord(Frame& fr, UndoRecord& r) {
    UndoRecord* slot = pushUndoRecord(fr.w);
    if (!slot) {
        releaseRecord(r);
        released(fr.file, kReleasedNoMemory);
        fr.mode = Mode::Lost;
        return;
    }
    *slot = r;
    r = UndoRecord{};
    if (fr.file->redoRecords) clearRedo(fr.file);
}

void finishClassic(Frame& fr) {
    UndoRecord& r = fr.pending;
    Window* w = fr.w;
    uint32_t c = fr.code;
    bool blocking = isBlocking(c);
    bool operation = blockingKey == 'D' || blockingKey == 'I' || blockingKey == 'U';
    // Nothing changed (refused, out of memory, nothing there to delete), or a copy or an
    // aborted blocking: no record, which a replay would turn into a change.
    if (textChangeCount() == fr.changes || (blocking && !operation)) {
        if (blocking) freeLineList(takePendingUndoLines().first);
        releaseRecord(r);
        return;
    }
    switch (c) {
    case NewLine: placeFrom(r, w); break;   // where the line was split
    case DelCurChar:
    case DelLastChar:
        if (r.flags & WinUndoMark) placeFrom(r, w);   // where the lines were joined
        break;
    case InsBlock: r.snapshot->lines = lastPastedLines(); break;
    case BlockingLine:
    case BlockingBlock:
        if (!finishBlocking(w, r, c == BlockingLine ? BlockOfLines : BlockOfColumns)) {
            releaseRecord(r);
            released(fr.file, kReleasedNoMemory);
            fr.mode = Mode::Lost;
            return;
        }
        break;
    default: break;
    }
    pushRecord(fr, r);
}

// The step's edits become a journal record at the place of its first edit.
void pushStep(Frame& fr) {
    Journal* j = fr.step;
    fr.step = nullptr;
    // (A place on a line the step removed could never be reached: the cursor's is.)
    if (fr.place.lineNo > fr.file->lineCount) fr.place = placeOf(fr.w);
    UndoRecord r{};
    r.column = fr.place.column;
    r.lineNo = fr.place.lineNo;
    r.cursorX = uint16_t(fr.place.cursorX);
    r.cursorY = uint16_t(fr.place.cursorY);
    r.command = fr.code;
    r.note = NoteJournal;
    r.journal = j;
    j->back = fr.place;
    pushRecord(fr, r);
}

// The text at byte `offset` of the line starts with a mark (a character of no width): the
// character put or joined in front of it takes it along, so that no cell boundary lies where
// the command's edit does.
bool markAt(const Window* w, const LineNode* line, uint32_t offset) {
    if (!line || !showsUtf8(w) || offset >= line->length) return false;
    uint32_t cp, n = decodeUtf8(line->text() + offset, line->length - offset, &cp);
    return n && charWidth(cp) == 0;
}

// Bytes from 0x80 up near byte `offset` of the line that are no UTF-8: a byte put or taken
// away beside them can join them into a character, or part one.
bool notUtf8Near(const LineNode* line, uint32_t offset) {
    if (!line) return false;
    const char* t = line->text();
    uint32_t n = line->length, k = offset > 8 ? offset - 8 : 0, end = offset + 8 < n ? offset + 8 : n;
    // (Started inside the line: the bytes of a character that began before are passed over.)
    for (uint32_t skipped = 0; k > 0 && k < end && skipped < 3 &&
                               (static_cast<unsigned char>(t[k]) & 0xC0) == 0x80;
         skipped++)
        k++;
    while (k < end) {
        if (static_cast<unsigned char>(t[k]) < 0x80) {
            k++;
            continue;
        }
        uint32_t cp, len = decodeUtf8(t + k, n - k, &cp);
        if (!len) return true;
        k += len;
    }
    return false;
}

// A column paste is taken back by cells: where a piece or a line it goes into has a tab (whose
// cells depend on where it stands), a mark or bytes that are no UTF-8 at the edge (which the
// piece can join with), or the block's cells were counted otherwise, its cells are not the ones
// it put in.
bool pasteOffCells(const Window* w) {
    if (pasteBuffer.kind != BlockOfColumns) return false;
    auto hasTab = [](const LineNode* p) { return p->length && std::memchr(p->text(), '\t', p->length); };
    const LineNode* line = w->curLine;
    for (const LineNode* p = pasteBuffer.first; p; p = p->next)
        if (hasTab(p)) return true;
    for (uint32_t k = 0; k < pasteBuffer.lines && line; k++, line = line->next)
        if (hasTab(line)) return true;
    CellLayout from = pasteBuffer.layout;
    bool utf8 = showsUtf8(w);
    if (!utf8 && !from.utf8) return false;
    if (utf8 != from.utf8) return true;
    for (const LineNode* p = pasteBuffer.first; p; p = p->next) {
        uint32_t a = offsetFromColumn(from, p, pasteBuffer.startOffset);
        uint32_t b = offsetFromColumn(from, p, pasteBuffer.endOffset);
        if (markAt(w, p, a) || notUtf8Near(p, a) || notUtf8Near(p, b)) return true;
    }
    line = w->curLine;
    for (uint32_t k = 0; k < pasteBuffer.lines && line; k++, line = line->next) {
        uint32_t i = offsetFromColumn(w, line, w->column - 1);
        if (markAt(w, line, i) || notUtf8Near(line, i)) return true;
    }
    return false;
}

// A classic replay works by cells: where the edit's bytes do not end on a cell boundary, or
// the cells around it change with it, only a journal of the edit carries it back exactly.
bool offCellBoundary(const Window* w, uint32_t c) {
    if (c == InsBlock) return pasteOffCells(w);
    const LineNode* line = w->curLine;
    uint32_t i = w->textIndex;
    // A character of several bytes where a byte is a cell (the code page shown, a binary
    // window, which overwrites a byte for each) takes several.
    if (!showsUtf8(w)) return isCharCode(c) && codePointOf(c) >= 0x80;
    if (isTypedChar(c)) {
        // A character shown as its bytes (a control, a bidirectional one) takes a cell a byte.
        if (isCharCode(c) && charWidth(codePointOf(c)) < 0) return true;
        // Typing over a character of several bytes, or a mark's, or a tab: what it took is more
        // than the one cell a classic replay gives back.
        if (!(w->flags & WinInsert) && i < line->length &&
            (static_cast<unsigned char>(line->text()[i]) >= 0x80 || line->text()[i] == '\t' ||
             markAt(w, line, i + 1)))
            return true;
        if (i >= line->length) return false;   // (what the line gets past its end goes whole)
        if (c >= 0x80 && c < 0x100) return true;   // a byte that is no character by itself
        return (!joiningMark(w, c) && markAt(w, line, i)) || notUtf8Near(line, i);
    }
    // A tab, or a mark joined to a character, where the deletion takes its cells: a journal
    // gives back exactly what went.
    auto tabOrMark = [&](uint32_t at) {
        return at < line->length && (line->text()[at] == '\t' || markAt(w, line, at) || markAt(w, line, at + 1));
    };
    if (c == DelCurChar && tabOrMark(i)) return true;
    if (c == DelLastChar && i > 0 && (tabOrMark(i - 1) || tabOrMark(i))) return true;
    switch (c) {
    case DelCurChar:
        if (i >= line->length) return markAt(w, line->next, 0) || notUtf8Near(line, line->length) ||
                                      notUtf8Near(line->next, 0);
        return notUtf8Near(line, i);
    case DelLastChar:
        if (i == 0)
            return markAt(w, line, 0) || notUtf8Near(line, 0) ||
                   (line->prev && notUtf8Near(line->prev, line->prev->length));
        return notUtf8Near(line, i);
    default: return false;
    }
}

int recordBefore(Window* w, uint32_t c) {
    setRecorderQuiet(false);   // (until the command's own record is known to describe it)
    if (frameCount == kMostFrames) {
        untracked++;
        return ResultDone;
    }
    // (Every field but the pending record, which fillRecord fills, and the place, which the
    // first edit of a step sets.)
    Frame& fr = frames[frameCount++];
    fr.w = w;
    fr.file = w->file;
    fr.code = c;
    fr.mode = Mode::Unrecorded;
    fr.finished = false;
    fr.changes = textChangeCount();
    fr.step = nullptr;
    // A replay's own commands are recorded as the replay; the shell window has no text.
    if (acting.active || !w->curLine || (w->flags & WinShell)) return ResultDone;
    UndoKind kind = commandRow(c).undo;
    if (kind == UndoKind::Journal || (isClassic(kind) && offCellBoundary(w, c))) {
        fr.mode = Mode::Journal;
        return ResultDone;
    }
    // Blocking's moves change no text (a replace among them keeps its journal).
    if ((displayFlags & DispUndoActive) || !isClassic(kind) || !shouldRecord(w, c))
        return ResultDone;
    // (A read-only window may become writable when the command offers it; a record of a
    // command that changed nothing is dropped in phase 2.)
    fr.mode = fillRecord(fr.pending, w, c) ? Mode::Classic : Mode::NoRoom;
    quietWhileClassic();
    return ResultDone;
}

int recordAfter(Window* w, uint32_t c) {
    Frame* fr = innermost();
    if (!fr || fr->w != w || fr->code != c || fr->finished) return ResultDone;
    fr->finished = true;
    if (fr->mode == Mode::Classic) {
        setRecorderQuiet(false);
        finishClassic(*fr);
    } else if (fr->mode == Mode::Journal && fr->step) {
        // A join or a split kept as a journal stands where its classic record would: where
        // the lines were joined or split (the place before may have gone with a line).
        if (c == NewLine || c == DelCurChar || c == DelLastChar) fr->place = placeOf(w);
        pushStep(*fr);
    }
    return ResultDone;
}

// --- the hook ------------------------------------------------------------------------------

void loseStep(Frame& fr) {
    freeJournal(fr.step);
    fr.step = nullptr;
    released(fr.file, kReleasedNoMemory);
    fr.mode = Mode::Lost;
}

void noteInStep(Frame& fr, const TextEdit& e) {
    if (!fr.step) {
        fr.step = newJournal();
        if (!fr.step) {
            loseStep(fr);
            return;
        }
        fr.place = placeOf(e.w);
    }
    if (!journalNote(fr.step, e)) loseStep(fr);
}

// A change outside every record: trailing blanks cut as a save cuts them go with the newest
// record of each stack (put back before it is taken back); any other change releases the
// history, which no longer describes the text.
void noteOutside(const TextEdit& e) {
    FileRecord* f = e.w->file;
    if (!f->undoCount && !f->redoCount) return;
    if (e.marksChanged) {
        released(f, kReleasedNoMatch);
        return;
    }
    for (UndoRecord* r : {newestUndoRecord(e.w), newestRedoRecord(e.w)}) {
        if (!r) continue;
        if (!r->journal) r->journal = newJournal();
        if (!r->journal || !journalNote(r->journal, e)) {
            released(f, kReleasedNoMemory);
            return;
        }
    }
}
}  // namespace

void noteTextEdit(const TextEdit& e) {
    FileRecord* f = e.w->file;
    if (acting.active && f == acting.file) {
        if (!acting.capture || acting.lost) return;
        if (!acting.into) acting.into = newJournal();
        if (!acting.into || !journalNote(acting.into, e)) acting.lost = true;
        return;
    }
    // (Trailing blanks stripped while a command waits for a key, as blocking does, are never
    // the command's own change: they go with the newest records.)
    if (Frame* fr = innermost(); fr && fr->file == f && (e.marksChanged || fr->mode == Mode::Journal)) {
        switch (fr->mode) {
        case Mode::Classic:
        case Mode::Lost: return;
        case Mode::NoRoom:
            released(f, kReleasedNoMemory);
            fr->mode = Mode::Lost;
            return;
        case Mode::Journal: noteInStep(*fr, e); return;
        case Mode::Unrecorded: break;
        }
    }
    noteOutside(e);
}

void endUndoStep(Window* w) {
    Frame* fr = innermost();
    if (fr && fr->mode == Mode::Journal && fr->file == w->file && fr->step) pushStep(*fr);
}

// --- UNDO and Redo -----------------------------------------------------------------------------

namespace {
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
// puts back lie inside its line.
bool fitsText(const Window* w, const UndoRecord& r) {
    if (r.lineNo < 1 || r.lineNo > w->file->lineCount || r.column < 1) return false;
    uint32_t c = r.command;
    uint32_t span = r.snapshot ? r.snapshot->lines : 0;
    bool columns = r.snapshot && r.snapshot->kind == BlockOfColumns;
    const LineNode* line = lineAt(w, r.lineNo);
    if (isTypedChar(c) && (r.note & NotePadded)) return line->length >= r.character;
    // (A typed mark joined the character before the cursor's column.)
    if (isTypedChar(c)) return lineColumns(w, line) + (joiningMark(w, c) ? 1 : 0) >= r.column;
    switch (c) {
    case NewLine: return r.lineNo >= 2;
    case DelCurChar:
    case DelLastChar:
        if (r.note & NotePadded) return r.lineNo >= 1 && line->length >= r.character;
        return lineColumns(w, line) >= r.column - 1;
    case InsBlock:   // the pasted lines and, for a line block, the cursor's line below them
        return r.lineNo + span - (columns ? 1 : 0) <= w->file->lineCount;
    case BlockingLine:
    case BlockingBlock: return !columns || r.lineNo + span - 1 <= w->file->lineCount;
    default: return true;
    }
}

// A screen position brought inside the window: in the middle of it when it lies outside.
void inside(const Window* w, uint32_t column, uint32_t lineNo, uint32_t* x, uint32_t* y) {
    uint32_t halfWidth = (w->right - w->left) / 2, halfHeight = (w->bottom - w->top) / 2;
    if (*x < w->left || *x > w->right)
        *x = column < halfWidth ? w->left + column - 1 : w->left + halfWidth;
    if (*y < w->top || *y > w->bottom)
        *y = lineNo < halfHeight ? w->top + lineNo - 1 : w->top + halfHeight;
}

void cursorTo(Window* w, const SavedPlace& p) {
    uint32_t x = p.cursorX, y = p.cursorY;
    inside(w, p.column, p.lineNo, &x, &y);
    w->places[0] = SavedPlace{p.column, p.lineNo, x, y, p.column - 1};
    gotoPlace(w, 0);
}

// The cursor to the record's place, its screen position brought inside the window.
void moveToRecord(Window* w, UndoRecord& r) {
    cursorTo(w, SavedPlace{r.column, r.lineNo, r.cursorX, r.cursorY, 0});
    r.cursorX = uint16_t(w->cursorX);
    r.cursorY = uint16_t(w->cursorY);
}

// The cursor stands at the record's place: its line, and its column or, where that is the
// right half of a wide character there now, the character's (where a move to it ends).
bool atPlace(const Window* w, const UndoRecord& r) {
    if (w->lineNo != r.lineNo) return false;
    if (w->column == r.column) return true;
    return w->column == placeOfColumn(w, w->curLine, r.column - 1).column0 + 1;
}

// The cursor k lines down (at most to the last line), its row with it as far as the window
// lets it.
void cursorDown(Window* w, uint32_t k) {
    if (w->lineNo + k > w->file->lineCount) k = w->file->lineCount - w->lineNo;
    for (uint32_t i = 0; i < k; i++) w->curLine = w->curLine->next;
    w->lineNo += k;
    seatColumn(w);
    w->cursorY = w->bottom - w->cursorY > k ? w->cursorY + k : w->bottom;
}

// The line back to the length it had before a command padded it.
void cutTo(Window* w, LineNode* line, uint32_t lineNo, uint32_t length) {
    if (line->length > length) textDelete(w, line, lineNo, length, line->length - length);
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
        // The block's columns go again: each piece starts with the first character at or after
        // the cursor's column and takes the block's width. Then the padding the paste put in
        // front of them, and the lines it added at the end of the file, go too.
        uint32_t width = s.endOffset - s.startOffset, column0 = w->column - 1;
        LineNode* line = w->curLine;
        for (uint32_t k = 0, no = w->lineNo; k < n && line; k++, no++) {
            LineNode* next = line->next;
            uint32_t from = offsetFromColumn(w, line, column0);
            uint32_t to = offsetFromColumn(w, line, columnOfOffset(w, line, from) + width);
            if (from < line->length) textDelete(w, line, no, from, to - from);
            if (s.lengths) cutTo(w, line, no, s.lengths[k]);
            line = next;
        }
        uint32_t count = w->file->lineCount;
        if (s.lengths && s.fileLines && count > s.fileLines)
            textRemoveLines(w, lineAt(w, s.fileLines + 1), s.fileLines + 1, count - s.fileLines);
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
                seatColumn(w);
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
        if (r.note & NotePadded) {
            // Typed at or past the end: the line goes back to its length, blanks and all.
            cutTo(w, w->curLine, w->lineNo, r.character);
            w->flags |= WinRedraw;
            run(w, CsrLeft);
        } else if (joiningMark(w, c)) {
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
            uint32_t lines = w->file->lineCount;
            inInsertMode(w, [&] { run(w, NewLine); });
            settings.autoIndent = autoIndent;
            // The blanks the join padded the upper line with go too.
            if ((r.note & NotePadded) && w->file->lineCount > lines && w->curLine->prev)
                cutTo(w, w->curLine->prev, w->lineNo - 1, r.character);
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

enum class Side : uint8_t { Undo, Redo };

enum class Outcome : uint8_t {
    Done,       // carried out; `done` holds what it did (null: memory did not allow keeping it)
    Kept,       // memory ran out: the text is as it was and the record stays
    Broken,     // the record does not describe the text, or putting it back failed
};

// Carries the journal record's change the other way.
Outcome revertOwn(Window* w, UndoRecord& r, Journal** done) {
    Journal* j = r.journal;
    SavedPlace back = j->back;
    RevertResult result = revertJournal(j, w);
    if (result == RevertResult::NoMemory) return Outcome::Kept;
    if (result != RevertResult::Reverted) return Outcome::Broken;
    r.journal = nullptr;
    *done = j;
    cursorTo(w, back);
    return Outcome::Done;
}

// Replays a classic record by ordinary commands, the edits made after it by no command put back
// first; both are kept as what this did.
Outcome replayClassic(Window* w, UndoRecord& r, Journal** done) {
    Journal* after = r.journal;
    if (after) {
        RevertResult result = revertJournal(after, w);
        if (result == RevertResult::NoMemory) return Outcome::Kept;
        if (result != RevertResult::Reverted) return Outcome::Broken;
    }
    if (!fitsText(w, r)) return Outcome::Broken;
    // Replayed in the mode it was made in: the window takes the record's insert mode (and
    // join mark); a blocking record's flag byte is its key, so the flags stay.
    uint32_t flags = w->flags;
    if (!isBlocking(r.command)) {
        constexpr uint32_t kFromRecord = WinInsert | WinUndoMark;
        w->flags = (w->flags & ~kFromRecord) | (r.flags & kFromRecord);
    }
    acting.capture = true;
    acting.lost = false;
    replayShort = false;
    replay(w, r);
    Journal* replayed = acting.into;
    bool lost = acting.lost;
    acting.capture = false;
    acting.into = nullptr;
    if (replayShort) {
        // Memory ran out: what the replay did goes again and the edits after the record come
        // back, so that the same UNDO works once there is memory again.
        bool ok = !lost && (!replayed || revertJournal(replayed, w) == RevertResult::Reverted) &&
                  (!after || revertJournal(after, w) == RevertResult::Reverted);
        freeJournal(replayed);
        w->flags = flags;
        return ok ? Outcome::Kept : Outcome::Broken;
    }
    w->flags &= ~uint32_t(WinUndoMark);
    r.journal = nullptr;
    if (lost) {
        freeJournal(after);
        freeJournal(replayed);
        *done = nullptr;
    } else if (after) {
        if (!journalAppend(after, replayed)) {
            freeJournal(after);
            freeJournal(replayed);
            after = nullptr;
        }
        *done = after;
    } else {
        *done = replayed;
    }
    return Outcome::Done;
}

// The newest record of the side, pressed at its place: carried out, and what that did kept on
// the other side, at the place the cursor is left at.
int act(Window* w, Side side) {
    FileRecord* f = w->file;
    // Room on the other side first, and a journal for what a replay does, so that what is
    // carried out can be kept there; without them nothing is done and the record stays.
    UndoRecord* slot = side == Side::Undo ? pushRedoRecord(w) : pushUndoRecord(w);
    if (!slot) {
        reportOutOfMemory();
        return ResultDone;
    }
    UndoRecord* r = side == Side::Undo ? newestUndoRecord(w) : newestRedoRecord(w);
    auto popSlot = [&] {
        if (slot) side == Side::Undo ? popRedoRecord(w) : popUndoRecord(w);
        slot = nullptr;
    };
    Journal* into = nullptr;
    if (!(r->note & NoteJournal) && !(into = newJournal())) {
        popSlot();
        reportOutOfMemory();
        return ResultDone;
    }
    SavedPlace before = placeOf(w);
    acting = Acting{true, f, false, into, false};
    Journal* done = nullptr;
    Outcome outcome = (r->note & NoteJournal) ? revertOwn(w, *r, &done) : replayClassic(w, *r, &done);
    freeJournal(acting.into);   // (left only when the replay never ran)
    acting = Acting{};
    if (outcome != Outcome::Done) {
        popSlot();
        if (outcome == Outcome::Broken) released(f, kReleasedNoMatch);
        syncSiblingWindows(w);
        if (outcome == Outcome::Kept) reportOutOfMemory();
        return ResultDone;
    }
    side == Side::Undo ? popUndoRecord(w) : popRedoRecord(w);
    if (slot && done) {
        *slot = UndoRecord{};
        placeFrom(*slot, w);
        slot->command = side == Side::Undo ? UNDO : Redo;
        slot->note = NoteJournal;
        slot->journal = done;
        done->back = before;
    } else {
        freeJournal(done);
        popSlot();
        // What the other side cannot keep is lost honestly: nothing to redo, or, for a redo
        // that undo cannot take back, no history at all.
        if (side == Side::Undo) {
            clearRedo(f);
            showError(kRedoLost);
        } else {
            released(f, kReleasedNoMemory);
        }
    }
    syncSiblingWindows(w);
    return ResultDone;
}

int takeCommand(Window* w, Side side) {
    UndoRecord* r = !w->curLine ? nullptr
                    : side == Side::Undo ? newestUndoRecord(w) : newestRedoRecord(w);
    if (!r) {
        showMessage(side == Side::Undo ? "Nothing to undo" : "Nothing to redo");
        return ResultDone;
    }
    // Undo changes the file: a read-only window is offered to become writable first.
    if ((w->flags & WinReadOnly) && !askWritable(w)) return ResultDone;
    if (!r->journal && !fitsText(w, *r)) {
        released(w->file, kReleasedNoMatch);
        return ResultDone;
    }
    DisplayScope active(DispUndoActive);
    // The place is the column and the line; the view may lie elsewhere (a line scrolled
    // sideways), which only says where the move puts it.
    if (!atPlace(w, *r)) {
        moveToRecord(w, *r);   // the next press carries the change out
        return ResultDone;
    }
    return act(w, side);
}
}  // namespace

bool shouldRecord(const Window* w, uint32_t code) {
    uint32_t c = commandOf(code);
    if (!isClassic(commandRow(c).undo)) return false;
    const LineNode* line = w->curLine;
    uint32_t i = w->textIndex;
    switch (c) {
    case NewLine: return w->flags & WinInsert;
    case DelCurChar: return !(w->lineNo == w->file->lineCount && (line->length == 0 || i > line->length));
    case DelLastChar: return i <= line->length && !(w->lineNo == 1 && i == 0);
    case BlockInsLine: return markedLine != nullptr;
    case InsBlock: return pasteBuffer.first != nullptr;
    default: return true;
    }
}

int recordUndo(Window* w, uint32_t code, int phase) {
    uint32_t c = commandOf(code);
    return phase == 1 ? recordBefore(w, c) : recordAfter(w, c);
}

void closeUndoFrame() {
    if (untracked) {
        untracked--;
        return;
    }
    if (!frameCount) return;
    Frame& fr = frames[--frameCount];
    if (!fr.finished) {
        // Left without phase 2 (a window command, or an unwinding): a change it made must not
        // stay out of the history.
        if (fr.mode == Mode::Journal && fr.step) pushStep(fr);
        else if (fr.mode == Mode::Classic && textChangeCount() != fr.changes)
            released(fr.file, kReleasedNoMatch);
    }
    // What is left of the command's own records (a record that went into the history left
    // nothing).
    if (fr.pending.line || fr.pending.snapshot || fr.pending.journal) releaseRecord(fr.pending);
    if (fr.step) {
        freeJournal(fr.step);
        fr.step = nullptr;
    }
    quietWhileClassic();
}

int undoCommand(Window* w) { return takeCommand(w, Side::Undo); }
int redoCommand(Window* w) { return takeCommand(w, Side::Redo); }

void resetUndo() {
    while (frameCount) {
        Frame& fr = frames[--frameCount];
        releaseRecord(fr.pending);
        freeJournal(fr.step);
        fr = Frame{};
    }
    untracked = 0;
    freeJournal(acting.into);
    acting = Acting{};
    setRecorderQuiet(false);
    freeAllUndoHistories();
}
