// Blocks: the marked line, blocking mode, the block operations, pasting and BlockWrt.
#include "edit/blocks.h"

#include <cctype>
#include <cstring>

#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/commands.h"
#include "core/dispatch.h"
#include "core/memory.h"
#include "core/settings.h"
#include "edit/movement.h"
#include "files/names.h"
#include "files/picker.h"
#include "files/saving.h"
#include "platform/system.h"
#include "text/lineindex.h"
#include "text/linestore.h"
#include "text/textedit.h"

PasteBuffer pasteBuffer = {};
LineNode* markedLine = nullptr;
uint32_t blockingKey = 0;

namespace {
Window* markingWindow = nullptr;   // the window blocking marks in, while it does
PendingLines pending = {};
uint32_t pastedLines = 0;
char blockFileName[kNameMax];   // the name typed at BlockWrt's "File:" prompt

constexpr char kLineBlocking[] = "Blocking: <ESC> to abort, <C>opy,  <D>elete,  C<u>t";
constexpr char kColumnBlocking[] =
    "Blocking: <ESC> to abort, <C>opy,  <D>elete,  C<u>t,  <I>ndent";

// Bytes for one insertion: on the stack when few, else from the heap (null when out of memory).
class Scratch {
public:
    explicit Scratch(uint32_t n)
        : bytes_(n <= sizeof small_ ? small_ : static_cast<char*>(memAlloc(n))) {}
    ~Scratch() {
        if (bytes_ != small_) memFree(bytes_);
    }
    char* get() { return bytes_; }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

private:
    char small_[256];
    char* bytes_;
};

bool refusesChanges(const Window* w) { return w->flags & (WinReadOnly | WinBinary); }

void releasePending() {
    freeLineList(pending.first);
    pending = {};
}

void appendPending(LineNode* first, LineNode* last, uint32_t n) {
    if (!first) return;
    if (pending.last) {
        pending.last->next = first;
        first->prev = pending.last;
    } else {
        pending.first = first;
    }
    pending.last = last;
    pending.lines += n;
}

// Copies of the range's lines as they are now, for undo; false when out of memory.
bool saveForUndo(const BlockRange& r) {
    LineNode* last;
    uint32_t n = r.endLine - r.startLine + 1;
    LineNode* first = copyLineRun(r.startNode, n, &last);
    if (!first) return false;
    appendPending(first, last, n);
    return true;
}

// What every change of a block line ends with.
void lineChanged(Window* w) {
    w->file->changeState = 1;
    syncSiblingWindows(w);
}

// A line block's Copy and Delete start on its first line: the cursor moves up from the last.
void toFirstLine(Window* w, const BlockRange& r) {
    if (w->lineNo != r.endLine || r.endLine == r.startLine) return;
    uint32_t up = r.endLine - r.startLine;
    w->curLine = r.startNode;
    w->lineNo = r.startLine;
    seatColumn(w);
    w->cursorY = w->cursorY - w->top >= up ? w->cursorY - up : w->top;
    w->flags |= WinRedraw;
}

bool copyBlock(const Window* w, const BlockRange& r, BlockKind kind) {
    pasteBuffer.layout = layoutOf(w);
    pasteBuffer.firstLineNo = r.startLine;
    pasteBuffer.lastLineNo = r.endLine;
    pasteBuffer.startOffset = r.startColumn - 1;
    pasteBuffer.endOffset = r.endColumn;
    pasteBuffer.kind = kind;
    LineNode* last;
    uint32_t n = r.endLine - r.startLine + 1;
    LineNode* first = copyLineRun(r.startNode, n, &last);
    if (!first) {
        freePasteBuffer();
        return false;
    }
    pasteBuffer.first = first;
    pasteBuffer.last = last;
    pasteBuffer.lines = n;
    return true;
}

// A line block's lines leave the file, kept for undo; a file never loses its last line, which
// is emptied instead (its text kept as a copy). The cursor is on the block's first line and
// ends on the line that took its place.
bool deleteLines(Window* w, const BlockRange& r) {
    uint32_t n = r.endLine - r.startLine + 1;
    bool endsFile = r.endLine == w->file->lineCount;
    LineNode* lastCopy = nullptr;
    if (endsFile && !(lastCopy = copyLine(w->file->lastLine))) return false;
    uint32_t taken = endsFile ? n - 1 : n;
    LineNode* runLast = endsFile ? w->file->lastLine->prev : r.endNode;
    if (taken) appendPending(textDetachLines(w, r.startNode, r.startLine, taken), runLast, taken);
    if (endsFile) {
        textDelete(w, w->file->lastLine, w->file->lineCount, 0, w->file->lastLine->length);
        appendPending(lastCopy, lastCopy, 1);
        pending.lastEmptied = true;
    }
    // As the deletion commands end.
    lineChanged(w);
    redrawScreen();
    savePlace(w, 1);
    return true;
}

// The block's columns go from every line that reaches past its left edge: the characters that
// start inside them.
bool deleteColumns(Window* w, const BlockRange& r, bool keep) {
    if (keep && !saveForUndo(r)) return false;
    uint32_t s = r.startColumn - 1, e = r.endColumn;
    LineNode* line = r.startNode;
    for (uint32_t no = r.startLine; no <= r.endLine && line; no++) {
        LineNode* next = line->next;
        if (lineColumns(w, line) > s) {
            uint32_t from = offsetFromColumn(w, line, s), to = offsetFromColumn(w, line, e);
            textDelete(w, line, no, from, to - from);
        }
        lineChanged(w);
        line = next;
    }
    return true;
}

// Every line that reaches past the block's left edge moves right from it by the block's width.
bool indentColumns(Window* w, const BlockRange& r, bool keep) {
    uint32_t s = r.startColumn - 1, width = r.endColumn - s;
    Scratch spaces(width);
    if (!spaces.get()) return false;
    std::memset(spaces.get(), ' ', width);
    if (keep && !saveForUndo(r)) return false;
    LineNode* line = r.startNode;
    for (uint32_t no = r.startLine; no <= r.endLine && line; no++) {
        LineNode* next = line->next;
        if (lineColumns(w, line) > s &&
            !textInsert(w, line, no, offsetFromColumn(w, line, s), spaces.get(), width,
                        lineCapacity(line) + width))
            return false;   // that line is as it was; the ones before stay indented
        lineChanged(w);
        line = next;
    }
    return true;
}

// --- blocking mode ---

// The highlight: the rectangle between the anchor and the cursor, clipped to the window.
void paintHighlight(Window* w, uint32_t anchorLine, uint32_t anchorColumn, BlockKind kind) {
    if (w != currentWindow) return;
    auto span = [](uint32_t at, int64_t distance, uint32_t low, uint32_t high, uint32_t* from,
                   uint32_t* to) {
        int64_t other = int64_t(at) + distance;
        *from = distance < 0 ? uint32_t(other < low ? low : other) : at;
        *to = distance < 0 ? at : uint32_t(other > high ? high : other);
    };
    uint32_t top, bottom, left = w->left, right = w->right;
    span(w->cursorY, int64_t(anchorLine) - w->lineNo, w->top, w->bottom, &top, &bottom);
    if (kind == BlockOfColumns)
        span(w->cursorX, int64_t(anchorColumn) - w->column, w->left, w->right, &left, &right);
    repaintBlockHighlight(w, left, top, right, bottom);
}

// Movement commands that talk on the message line: it is theirs while they run.
bool usesMessageLine(uint32_t code) {
    switch (code) {
    case PrevMatch: case NextMatch: case SearchFwd: case SearchRev: case ReplaceFwd:
    case ReplaceRev: case AutoSearchFwd: case AutoSearchRev: case HelpToggle: case GotoLine:
    case C_Function: return true;
    default: return false;
    }
}

// Windows waiting for a redraw are drawn now, in the text colours (a prompt, a list or the
// banner may have covered them), so that the highlight painted next is the only one.
void drawPendingInTextColours() {
    DisplayScope colours(0, DispTextOnly);
    redrawPendingWindows();
}

void moveWhileBlocking(Window* w, uint32_t code, const char* message) {
    if (usesMessageLine(code)) {
        DisplayScope unlocked(0, DispMsgLock);
        dispatch(w, code);
        showMessage(message);
    } else {
        dispatch(w, code);
    }
    drawPendingInTextColours();
}

// The range from the anchor to the cursor, normalised: start above end, and for a column block
// start left of end.
BlockRange rangeTo(Window* w, uint32_t anchorLine, uint32_t anchorColumn, BlockKind kind) {
    BlockRange r{anchorLine, anchorColumn, nullptr, w->lineNo, w->column, nullptr};
    if (r.startLine > w->file->lineCount) r.startLine = w->file->lineCount;   // lines gone meanwhile
    if (r.endLine < r.startLine) {
        uint32_t t = r.startLine;
        r.startLine = r.endLine;
        r.endLine = t;
    }
    if (kind == BlockOfColumns && r.startColumn > r.endColumn) {
        uint32_t t = r.startColumn;
        r.startColumn = r.endColumn;
        r.endColumn = t;
    }
    r.startNode = lineAt(w, r.startLine);
    r.endNode = lineAt(w, r.endLine);
    return r;
}

// C, D, U or I on the range; false when out of memory.
bool runOperation(Window* w, char key, BlockRange& r, BlockKind kind) {
    DisplayScope quiet(0, DispLive);
    switch (key) {
    case 'C':
        freePasteBuffer();
        return blockOperation(w, r, kind, 'C');
    case 'U':
        freePasteBuffer();
        return blockOperation(w, r, kind, 'C') && blockOperation(w, r, kind, 'D');
    default: return blockOperation(w, r, kind, key);
    }
}

void copyToClipboard();

int blocking(Window* w, BlockKind kind) {
    Window* outer = markingWindow;
    markingWindow = w;
    struct Restore {
        Window* was;
        ~Restore() { markingWindow = was; }
    } restore{outer};
    const char* message = kind == BlockOfColumns ? kColumnBlocking : kLineBlocking;
    blockingKey = 0;
    showMessage(message);
    // The message line is held, redraws keep the highlight, and nothing is recorded for undo.
    DisplayScope mode(DispMsgLock | DispTextOnly | DispUndoActive);
    uint32_t anchorLine = w->lineNo, anchorColumn = w->column;
    drawPendingInTextColours();
    paintHighlight(w, anchorLine, anchorColumn, kind);
    int result = ResultDone;
    bool ran = false;
    while (!platformEndRequested()) {
        uint32_t code = nextCommand();
        uint32_t c = commandOf(code);
        bool pasted = code & CodePasted;   // pasted text is never a blocking key
        blockingKey = c < 0x100 ? uint32_t(std::toupper(int(c))) : 0;
        if (!pasted && (commandRow(c).flags & CmdInBlocking)) {
            moveWhileBlocking(w, c, message);
            paintHighlight(w, anchorLine, anchorColumn, kind);
            continue;
        }
        if (c == Abort) break;
        char key = char(blockingKey);
        bool operation = !pasted && (key == 'C' || key == 'D' || key == 'U' ||
                                     (key == 'I' && kind == BlockOfColumns));
        if (operation) {
            if (key != 'C' && refusesChanges(w)) continue;   // only a copy here; go on
            BlockRange r = rangeTo(w, anchorLine, anchorColumn, kind);
            if (!runOperation(w, key, r, kind)) result = ResultNoMemory;
            ran = true;
            break;
        }
        if (kind == BlockOfColumns || (isTypedChar(c) && (key != 'I' || pasted))) beep();
    }
    if (!ran) blockingKey = 0;   // undo keeps a record only of an operation that ran
    mode.end();
    displayFlags |= DispLive | DispStatusDirty;
    w->flags |= WinRedraw;
    drawStatusLine();
    if (ran && result == ResultDone && (blockingKey == 'C' || blockingKey == 'U')) copyToClipboard();
    return result;
}

// --- the other commands ---

int markLine(Window* w) {
    freeLine(markedLine);
    markedLine = copyLine(w->curLine);
    if (!markedLine) return ResultNoMemory;
    showMessage("Line Marked");
    return ResultDone;
}

int insertMarkedLine(Window* w) {
    if (refusesChanges(w)) return ResultDone;
    if (!markedLine) {
        showError("No Line Marked");
        return ResultDone;
    }
    LineNode* copy = copyLine(markedLine);
    if (!copy) return ResultNoMemory;
    giveLineEnds(copy, 1, w->curLine);   // it may come from another file
    insertLineAbove(w, copy);
    syncSiblingWindows(w);
    return ResultDone;
}

// The bytes of a paste line in the block's columns: the characters that start inside them, the
// cells they take and the cell the first one starts in.
struct Piece {
    uint32_t start, bytes, cells, column0;
};
Piece pieceOf(const LineNode* from) {
    CellLayout l = pasteBuffer.layout;
    uint32_t s = pasteBuffer.startOffset, e = pasteBuffer.endOffset;
    uint32_t a = offsetFromColumn(l, from, s), b = offsetFromColumn(l, from, e);
    if (a > from->length) a = from->length;
    if (b > from->length) b = from->length;
    Piece p{a, b > a ? b - a : 0, 0, 0};
    if (p.bytes) {
        TextPlace first = placeOfOffset(l, from, a), last = placeOfOffset(l, from, b - 1);
        p.column0 = first.column0;
        p.cells = last.column0 + last.cells - first.column0;
    }
    return p;
}

// The paste buffer's text, a line break after each line, on the terminal's clipboard too; a
// block over 1 MiB stays in the paste buffer only, which the message says.
constexpr size_t kClipboardMax = 1u << 20;

void copyToClipboard() {
    if (!moreSettings.clipboard) return;
    size_t bytes = 0;
    for (const LineNode* p = pasteBuffer.first; p; p = p == pasteBuffer.last ? nullptr : p->next) {
        uint32_t n = pasteBuffer.kind == BlockOfColumns ? pieceOf(p).bytes : p->length;
        bytes += n + 1;
        if (bytes > kClipboardMax) {
            showMessage("Kept in the paste buffer only: over 1 MiB for the clipboard");
            return;
        }
    }
    // Straight from the lines, a piece a line: nothing to allocate, so nothing can fail.
    for (const LineNode* p = pasteBuffer.first; p; p = p == pasteBuffer.last ? nullptr : p->next) {
        uint32_t start = 0, n = p->length;
        if (pasteBuffer.kind == BlockOfColumns) {
            Piece piece = pieceOf(p);
            start = piece.start;
            n = piece.bytes;
        }
        platformClipboard(p->text() + start, n, false);
        platformClipboard("\n", 1, p == pasteBuffer.last);
    }
}


// The piece's bytes into out: as they are where its tabs reach the same stops at the paste (the
// same tab width, moved by a whole number of stops), so the block stays as it was shown; elsewhere
// each tab becomes the blanks it showed as, up to the block's right edge. Their number, and in
// *cells the cells they take.
uint32_t pieceBytes(const LineNode* from, const Piece& p, const Window* w, uint32_t column0, char* out,
                    uint32_t* cells) {
    CellLayout l = pasteBuffer.layout, here = layoutOf(w);
    const char* text = from->text() + p.start;
    bool sameStops = !l.tabs || (here.tabs == l.tabs && here.utf8 == l.utf8 &&
                                 (column0 >= p.column0 ? column0 - p.column0 : p.column0 - column0) % l.tabs == 0);
    *cells = p.cells;
    if (sameStops || !std::memchr(text, '\t', p.bytes)) {
        if (p.bytes) std::memcpy(out, text, p.bytes);
        return p.bytes;
    }
    uint32_t n = 0, edge = pasteBuffer.endOffset;
    *cells = 0;
    for (uint32_t i = 0, c = p.column0; i < p.bytes;) {
        CharSpan ch = charAtCell(l, from, p.start + i, c);
        if (text[i] == '\t') {
            uint32_t blanks = c + ch.cells <= edge ? ch.cells : edge - c;
            std::memset(out + n, ' ', blanks);
            n += blanks;
            *cells += blanks;
        } else {
            std::memcpy(out + n, text + i, ch.bytes);
            n += ch.bytes;
            *cells += ch.cells;
        }
        i += ch.bytes;
        c += ch.cells;
    }
    return n;
}

// One column block line pasted at the first character at or after the cursor's column: the
// piece, padded with blanks to the block's width, goes in there, the line padded up to it first.
bool pasteInto(Window* w, LineNode* line, uint32_t lineNo, uint32_t column0, const LineNode* from,
               char* piece, uint32_t width) {
    Piece p = pieceOf(from);
    uint32_t i = offsetFromColumn(w, line, column0);
    uint32_t cells;
    uint32_t n = pieceBytes(from, p, w, columnOfOffset(w, line, i), piece, &cells);
    uint32_t pad = cells < width ? width - cells : 0;
    std::memset(piece + n, ' ', pad);
    uint32_t added = (i > line->length ? i - line->length : 0) + n + pad;
    return textInsert(w, line, lineNo, i, piece, n + pad, lineCapacity(line) + added);
}

bool pasteColumns(Window* w) {
    uint32_t width = pasteBuffer.endOffset - pasteBuffer.startOffset, column0 = w->column - 1;
    uint32_t most = width;
    for (const LineNode* p = pasteBuffer.first; p; p = p->next) {
        Piece piece = pieceOf(p);   // (tabs made blanks take a byte a cell)
        uint64_t need = uint64_t(piece.bytes) + piece.cells + width;
        if (need > UINT32_MAX) return false;
        if (need > most) most = uint32_t(need);
    }
    Scratch piece(most);
    if (!piece.get()) return false;
    LineNode* line = w->curLine;
    uint32_t lineNo = w->lineNo;
    for (const LineNode* p = pasteBuffer.first; p; p = p->next) {
        LineNode* above = line->prev;
        if (!pasteInto(w, line, lineNo, column0, p, piece.get(), width)) return false;
        line = above ? above->next : w->file->firstLine;   // the line may have moved as it grew
        pastedLines++;
        if (line == w->file->lastLine) {
            // The block reaches past the end of the file: an empty line follows.
            LineNode* fresh = allocLine(width);
            if (!fresh) return false;
            textInsertLines(w, nullptr, w->file->lineCount + 1, fresh, fresh, 1);
        }
        syncSiblingWindows(w);
        line = line->next;
        lineNo++;
    }
    return true;
}

bool pasteLines(Window* w) {
    LineNode* last;
    LineNode* first = copyLineRun(pasteBuffer.first, pasteBuffer.lines, &last);
    if (!first) return false;
    uint32_t n = pasteBuffer.lines;
    giveLineEnds(first, n, w->curLine);   // they may come from another file
    textInsertLines(w, w->curLine, w->lineNo, first, last, n);
    // The cursor stays on its line, as far down as the window lets it; below that the view
    // scrolls.
    w->cursorY = w->bottom - w->cursorY > n ? w->cursorY + n : w->bottom;
    pastedLines = n;
    return true;
}

void blockWrite() {
    if (!pasteBuffer.first) {
        showError("No block marked");
        return;
    }
    uint32_t options;
    if (promptFileName(blockFileName, 0, &options) == Abort) return;
    if (!checkBeforeOpen(blockFileName, true)) return;
    bool columns = pasteBuffer.kind == BlockOfColumns;
    uint32_t width = columns ? pasteBuffer.endOffset - pasteBuffer.startOffset : 0;
    SaveResult r = writeLineRun(blockFileName, pasteBuffer.first, pasteBuffer.startOffset, width,
                                pasteBuffer.layout);
    if (r.status != SaveStatus::Saved) {
        char text[kNameMax + 320];
        showError(nameMessage(text, sizeof text, "Cannot write %s: %s", blockFileName,
                              saveFailureReason(r)));
        return;
    }
    showMessage("Write complete");
}
}  // namespace

bool blockOperation(Window* w, BlockRange& r, BlockKind kind, char letter) {
    if (letter == 'C') {
        if (kind == BlockOfLines) toFirstLine(w, r);
        return copyBlock(w, r, kind);
    }
    // Copies left by an operation undo did not take are released first.
    releasePending();
    bool keep = blockingKey == 'D' || blockingKey == 'I';
    if (letter == 'D' && kind == BlockOfLines) {
        toFirstLine(w, r);
        return deleteLines(w, r);
    }
    if (letter == 'D') return deleteColumns(w, r, keep);
    if (letter == 'I' && kind == BlockOfColumns) return indentColumns(w, r, keep);
    return true;
}

bool pasteBlock(Window* w) {
    pastedLines = 0;
    if (refusesChanges(w)) return true;
    w->flags |= WinRedraw;
    if (!pasteBuffer.first) {
        showError("No block marked");
        return true;
    }
    bool ok;
    {
        DisplayScope quiet(0, DispLive);
        ok = pasteBuffer.kind == BlockOfLines ? pasteLines(w) : pasteColumns(w);
    }
    if (pastedLines) w->file->changeState = 1;
    syncSiblingWindows(w);
    displayFlags |= DispLive;
    return ok;
}

uint32_t lastPastedLines() { return pastedLines; }

void freePasteBuffer() {
    freeLineList(pasteBuffer.first);
    pasteBuffer.first = pasteBuffer.last = nullptr;
    pasteBuffer.lines = 0;
}

PendingLines takePendingUndoLines() {
    PendingLines taken = pending;
    pending = {};
    return taken;
}

int blockCommand(Window* w, uint32_t code) {
    if (!w->curLine) return ResultDone;
    switch (code) {
    case BlockWrt: blockWrite(); return ResultDone;
    case BlockLine: return markLine(w);
    case BlockInsLine: return insertMarkedLine(w);
    case BlockingLine: return blocking(w, BlockOfLines);
    case BlockingBlock: return blocking(w, BlockOfColumns);
    case InsBlock: return pasteBlock(w) ? ResultDone : ResultNoMemory;
    default: return ResultDone;
    }
}

Window* blockingWindow() { return markingWindow; }

void resetBlocks() {
    markingWindow = nullptr;
    freePasteBuffer();
    pasteBuffer = {};
    freeLine(markedLine);
    markedLine = nullptr;
    releasePending();
    blockingKey = 0;
    pastedLines = 0;
    blockFileName[0] = 0;
}
