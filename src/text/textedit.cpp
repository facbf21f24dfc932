// The text-edit API.
#include "text/textedit.h"

#include <cstring>

#include "core/memory.h"
#include "text/lineindex.h"
#include "text/syntaxstate.h"

namespace {
TextHook beforeHook = nullptr;
TextHook afterHook = nullptr;
TextHook recorderHook = nullptr;
bool recorderQuiet = false;
uint64_t changes = 0;   // changes that marked a file changed, since the reset

// Calls f for every window on w's file, w included.
template <class F> void eachWindowOnFile(Window* w, F f) {
    forEachFileWindow(w, [&](Window* q) {
        if (q->file == w->file) f(q);
    });
}

// Line lineNo re-allocated to a new capacity: every window holding the old node holds the new
// one, and so does the line index. Null when out of memory (nothing changed).
LineNode* grow(Window* w, LineNode* line, uint32_t lineNo, uint64_t capacity) {
    if (capacity > UINT32_MAX) return nullptr;
    LineNode* moved = resizeLine(line, uint32_t(capacity));
    if (!moved || moved == line) return moved;
    const LineNode* key = w->file->firstLine;
    FileRecord* f = w->file;
    if (f->firstLine == line) f->firstLine = moved;
    if (f->lastLine == line) f->lastLine = moved;
    eachWindowOnFile(w, [&](Window* q) {
        if (q->curLine == line) q->curLine = moved;
    });
    indexLineMoved(key, lineNo, moved);
    indexNewFirst(key, w->file->firstLine);
    return moved;
}

// A window whose line number went down must not show rows above line 1.
void keepLineOneOnTop(Window* q) {
    if (q->cursorY - q->top > q->lineNo - 1) q->cursorY = q->top + q->lineNo - 1;
}

// Where the text changed: a line and the offset from which its bytes may differ.
struct Changed {
    const LineNode* line;
    uint32_t at;
};

// A cursor keeps its column; where characters of several bytes or tabs are shown, the byte offset
// of that column follows the text that changed under it. Bytes changed after the cursor's offset,
// behind a byte below 0x80 (which ends every character but an ASCII one, and nothing can
// continue), leave the cells up to the cursor as they were. A column that comes to lie inside a
// character or a tab (a wide one or a tab moved under it) goes to its start, the cursor as many
// cells left, so no command ever starts from half a character.
void followColumn(Window* q, const LineNode* before, Changed changed) {
    if (!q->curLine) return;
    CellLayout l = layoutOf(q);
    if (!l.utf8 && !l.tabs) return;
    if (q->curLine == before && q->curLine != changed.line) return;
    uint32_t at = changed.at;
    if (q->curLine == before && q->textIndex < at && at <= q->curLine->length &&
        static_cast<unsigned char>(q->curLine->text()[at - 1]) < 0x80)
        return;
    seatColumn(q);
}

// After a change: the file's change state, the redraw flags of the file's other windows, and
// what `renumber` does to each window's cursor line (w's too).
template <class F> void settle(Window* w, bool marksChanged, F renumber, Changed changed = {}) {
    if (marksChanged) {
        w->file->changeState = 1;
        changes++;
    }
    noteLineChanged(changed.line, changed.at);
    if (w->file->windows == 1) {   // the file's one window, typing on
        const LineNode* before = w->curLine;
        renumber(w);
        followColumn(w, before, changed);
        return;
    }
    eachWindowOnFile(w, [&](Window* q) {
        const LineNode* before = q->curLine;
        renumber(q);
        followColumn(q, before, changed);
        if (q != w) q->flags |= WinRedraw;
    });
}

constexpr auto noRenumbering = [](Window*) {};

TextEdit describe(TextEditKind kind, Window* w, LineNode* line, uint32_t lineNo,
                  uint32_t offset = 0, uint32_t count = 0, const char* bytes = nullptr,
                  uint32_t byteCount = 0, bool marksChanged = true) {
    return TextEdit{kind, w, line, lineNo, offset, count, bytes, byteCount, marksChanged};
}

// The hooks are told only when there are hooks: typing, which its record describes, pays
// nothing for them. The syntax colouring is told of every change while it colours.
template <class D> void before(D describeIt, bool marksChanged = true) {
    bool recorder = recorderHook && (!recorderQuiet || !marksChanged);
    if (!beforeHook && !recorder && !syntaxWatchesEdits()) return;
    TextEdit edit = describeIt();
    if (syntaxWatchesEdits()) syntaxBeforeEdit(edit);
    if (recorder) recorderHook(edit);
    if (beforeHook) beforeHook(edit);
}

template <class D> void after(D describeIt) {
    if (!afterHook && !syntaxWatchesEdits()) return;
    TextEdit e = describeIt();
    if (syntaxWatchesEdits()) syntaxAfterEdit(e);
    if (afterHook) afterHook(e);
}
}  // namespace

void setTextHooks(TextHook b, TextHook a) {
    beforeHook = b;
    afterHook = a;
}

void setRecorderHook(TextHook b) { recorderHook = b; }
void setRecorderQuiet(bool quiet) { recorderQuiet = quiet; }

bool textReplace(Window* w, LineNode* line, uint32_t lineNo, uint32_t offset, uint32_t count,
                 const char* bytes, uint32_t n, uint32_t grownCapacity, LineNode** lineOut) {
    uint32_t length = line->length;
    uint32_t start = offset < length ? offset : length;
    uint32_t gap = offset - start;   // blanks before the new bytes, past the end
    uint32_t cut = count < length - start ? count : length - start;
    uint64_t newLength = uint64_t(length) - cut + gap + n;
    if (newLength > kLineMax) return false;
    if (newLength > line->length && newLength > lineCapacity(line)) {
        uint64_t capacity = grownCapacity > newLength ? grownCapacity : newLength;
        line = grow(w, line, lineNo, capacity);
        if (!line) return false;
    }
    TextEditKind kind = count ? TextEditKind::ReplaceBytes : TextEditKind::InsertBytes;
    auto edit = [&] { return describe(kind, w, line, lineNo, offset, cut, bytes, n); };
    before(edit);
    char* text = line->text();
    uint32_t tail = length - start - cut;
    if (tail && cut != n) std::memmove(text + start + gap + n, text + start + cut, tail);
    if (gap) std::memset(text + start, ' ', gap);
    if (n == 1) text[offset] = bytes[0];
    else std::memcpy(text + offset, bytes, n);
    line->length = uint32_t(newLength);
    settle(w, true, noRenumbering, Changed{line, offset < start ? offset : start});
    after(edit);
    if (lineOut) *lineOut = line;
    return true;
}

bool textRebuildTail(Window* w, LineNode* line, uint32_t lineNo, uint32_t offset, uint32_t newLength,
                     TailBuilder build, void* context, LineNode** lineOut) {
    uint32_t length = line->length;
    if (offset > length) return false;
    uint32_t old = length - offset;
    // Built aside in one pass, then put in as one replacement: the hooks (the undo recorder
    // among them) see the new bytes as the edit begins, as for every other replacement.
    char* made = static_cast<char*>(memAlloc(newLength ? newLength : 1));
    if (!made) return false;
    build(context, made, line->text() + offset, old);
    bool done = textReplace(w, line, lineNo, offset, old, made, newLength, offset + newLength, lineOut);
    memFree(made);
    return done;
}

bool textInsert(Window* w, LineNode* line, uint32_t lineNo, uint32_t offset, const char* bytes,
                uint32_t n, uint32_t grownCapacity) {
    return textReplace(w, line, lineNo, offset, 0, bytes, n, grownCapacity);
}

namespace {
void cut(Window* w, LineNode* line, uint32_t lineNo, uint32_t offset, uint32_t count, bool marks) {
    uint32_t length = line->length;
    if (offset >= length || count == 0) return;
    if (count > length - offset) count = length - offset;
    auto edit = [&] {
        return describe(TextEditKind::DeleteBytes, w, line, lineNo, offset, count, nullptr, 0, marks);
    };
    before(edit, marks);
    char* text = line->text();
    if (uint32_t tail = length - offset - count) std::memmove(text + offset, text + offset + count, tail);
    line->length = length - count;
    settle(w, marks, noRenumbering, Changed{line, offset});
    after(edit);
}
}  // namespace

void textDelete(Window* w, LineNode* line, uint32_t lineNo, uint32_t offset, uint32_t count) {
    cut(w, line, lineNo, offset, count, true);
}

void textStripBlanks(Window* w, LineNode* line, uint32_t lineNo, bool tabs) {
    uint32_t n = line->length;
    const char* text = line->text();
    while (n > 0 && (text[n - 1] == ' ' || (tabs && text[n - 1] == '\t'))) n--;
    cut(w, line, lineNo, n, line->length - n, false);
}

bool textSplit(Window* w, LineNode* line, uint32_t lineNo, uint32_t offset, uint32_t indent) {
    uint32_t length = line->length;
    uint32_t moved = length >= offset ? length - offset : 0;
    uint64_t capacity = uint64_t(indent) + moved + 10;
    if (capacity - 10 > kLineMax || capacity > UINT32_MAX) return false;
    // One allocation of the final size: the text and the indentation fit, with 10 to spare.
    LineNode* fresh = allocLine(uint32_t(capacity));
    if (!fresh) return false;
    auto edit = [&] { return describe(TextEditKind::SplitLine, w, line, lineNo, offset, indent); };
    before(edit);
    if (length >= offset) {
        // The line's own leading blanks, tabs kept; a space where it has none.
        const char* text = line->text();
        for (uint32_t k = 0; k < indent; k++)
            fresh->text()[k] = k < length && (text[k] == ' ' || text[k] == '\t') ? text[k] : ' ';
        std::memcpy(fresh->text() + indent, line->text() + offset, moved);
        fresh->length = indent + moved;
        line->length = offset;
    }
    fresh->otherEnd = line->otherEnd;   // both halves end as the line did
    linkAfter(line, fresh);
    if (w->file->lastLine == line) w->file->lastLine = fresh;
    w->file->lineCount++;
    indexLinesInserted(w->file->firstLine, lineNo + 1, 1);
    settle(
        w, true, [&](Window* q) {
            if (q->lineNo > lineNo) q->lineNo++;
        },
        Changed{line, offset});
    after(edit);
    return true;
}

bool textJoin(Window* w, LineNode* line, uint32_t lineNo) {
    LineNode* lower = line->next;
    if (!lower) return true;
    uint32_t length = lower->length, upperLength = line->length;
    if (uint64_t(upperLength) + length > kLineMax) return false;
    // The upper line grows only when the lower line's text does not fit behind its own.
    if (length > lineCapacity(line) - upperLength) {
        line = grow(w, line, lineNo, uint64_t(lineCapacity(line)) + length);
        if (!line) return false;
    }
    auto edit = [&] { return describe(TextEditKind::JoinLines, w, line, lineNo, upperLength, 1); };
    before(edit);
    std::memcpy(line->text() + upperLength, lower->text(), length);
    line->length = upperLength + length;
    line->otherEnd = lower->otherEnd;   // the end between them is the one that goes
    if (w->file->lastLine == lower) w->file->lastLine = line;
    unlinkLine(lower);
    w->file->lineCount--;
    indexLinesRemoved(w->file->firstLine, lineNo + 1, 1);
    settle(
        w, true,
        [&](Window* q) {
            if (q->curLine == lower) {
                q->curLine = line;
                q->lineNo = lineNo;
                if (q->cursorY > q->top) q->cursorY--;
            } else if (q->lineNo > lineNo + 1) {
                q->lineNo--;
                keepLineOneOnTop(q);
            }
        },
        Changed{line, upperLength});
    freeLine(lower);
    after(edit);
    return true;
}

void textInsertLines(Window* w, LineNode* before_, uint32_t lineNo, LineNode* first, LineNode* last,
                     uint32_t n) {
    auto edit = [&] { return describe(TextEditKind::InsertLines, w, first, lineNo, 0, n); };
    before(edit);
    const LineNode* key = w->file->firstLine;
    if (before_) {
        first->prev = before_->prev;
        if (before_->prev) before_->prev->next = first;
        last->next = before_;
        before_->prev = last;
        if (w->file->firstLine == before_) w->file->firstLine = first;
    } else {
        first->prev = w->file->lastLine;
        w->file->lastLine->next = first;
        last->next = nullptr;
        w->file->lastLine = last;
    }
    w->file->lineCount += n;
    if (before_) indexLinesInserted(key, lineNo, n);
    indexNewFirst(key, w->file->firstLine);
    settle(w, true, [&](Window* q) {
        if (q->lineNo >= lineNo && before_) q->lineNo += n;
    });
    after(edit);
}

LineNode* textDetachLines(Window* w, LineNode* first, uint32_t lineNo, uint32_t n) {
    if (n == 0 || n >= w->file->lineCount) return nullptr;
    LineNode* last = first;
    for (uint32_t i = 1; i < n; i++) last = last->next;
    LineNode* above = first->prev;
    LineNode* below = last->next;
    LineNode* at = first;   // the hooks' line: the first removed, afterwards what took its place
    auto edit = [&] { return describe(TextEditKind::RemoveLines, w, at, lineNo, 0, n); };
    before(edit);
    const LineNode* key = w->file->firstLine;
    if (above) above->next = below;
    if (below) below->prev = above;
    if (w->file->firstLine == first) w->file->firstLine = below;
    if (w->file->lastLine == last) w->file->lastLine = above;
    w->file->lineCount -= n;
    indexLinesRemoved(key, lineNo, n);
    indexNewFirst(key, w->file->firstLine);
    last->next = nullptr;
    first->prev = nullptr;
    settle(w, true, [&](Window* q) {
        if (q->lineNo >= lineNo + n) {
            q->lineNo -= n;
        } else if (q->lineNo >= lineNo) {
            // Its line went: the line after the run takes its place, or at the end the one before.
            q->curLine = below ? below : above;
            q->lineNo = below ? lineNo : lineNo - 1;
        } else {
            return;
        }
        keepLineOneOnTop(q);
    });
    at = below ? below : above;
    after(edit);
    return first;
}

void textRemoveLines(Window* w, LineNode* first, uint32_t lineNo, uint32_t n) {
    freeLineList(textDetachLines(w, first, lineNo, n));
}

void textReplaceLines(Window* w, LineNode* old, uint32_t lineNo, uint32_t n, LineNode* first,
                      LineNode* last, uint32_t m) {
    if (n == 0 || m == 0) return;
    LineNode* oldLast = old;
    for (uint32_t i = 1; i < n; i++) oldLast = oldLast->next;
    LineNode* above = old->prev;
    LineNode* below = oldLast->next;
    auto edit = [&] { return describe(TextEditKind::ReplaceLines, w, first, lineNo, 0, n, nullptr, m); };
    before(edit);
    const LineNode* key = w->file->firstLine;
    first->prev = above;
    last->next = below;
    if (above) above->next = first;
    else w->file->firstLine = first;
    if (below) below->prev = last;
    else w->file->lastLine = last;
    w->file->lineCount = w->file->lineCount - n + m;
    indexLinesRemoved(key, lineNo, n);
    indexLinesInserted(key, lineNo, m);
    indexNewFirst(key, w->file->firstLine);
    old->prev = oldLast->next = nullptr;
    settle(w, true, [&](Window* q) {
        if (q->lineNo >= lineNo + n) {
            q->lineNo = q->lineNo - n + m;
        } else if (q->lineNo >= lineNo) {
            // The same line number in the new run, or its last line when the run is shorter.
            uint32_t k = q->lineNo - lineNo;
            if (k >= m) k = m - 1;
            LineNode* p = first;
            for (uint32_t i = 0; i < k; i++) p = p->next;
            q->curLine = p;
            q->lineNo = lineNo + k;
        } else {
            return;
        }
        keepLineOneOnTop(q);
    });
    freeLineList(old);
    after(edit);
}

void insertLineAbove(Window* w, LineNode* node) {
    textInsertLines(w, w->curLine, w->lineNo, node, node, 1);
    // On the bottom row the cursor stays put and its line moves up: the view scrolls.
    if (w->cursorY < w->bottom) w->cursorY++;
    w->flags |= WinRedraw;
}

uint64_t textChangeCount() { return changes; }

void resetTextEdit() {
    beforeHook = afterHook = recorderHook = nullptr;
    recorderQuiet = false;
    changes = 0;
}
