// Window rendering, the status line and the drawing part of the idle step.
#include "console/render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/syntaxcolours.h"
#include "core/digits.h"
#include "core/settings.h"
#include "platform/display.h"
#include "platform/utf8.h"
#include "text/lineclasses.h"
#include "text/linestore.h"
#include "text/syntaxstate.h"

namespace {
// What the status fields showed last, so they are rewritten only when their values change.
struct ShownStatus {
    uint32_t flags = 0;
    uint32_t column = 0, lineNo = 0;
    int32_t changeState = 0;
    uint32_t cols = 0, colWidth = 0, rowWidth = 0;   // the layout the line was drawn with
    bool binary = false;
} shown;

uint32_t recordingBuffer = 0;   // the macro being recorded, 0 for none

// What a row of the grid shows of a window's text, as it was last drawn: the line (null past
// the end), from which cell column, where and how wide, in which colour and layout, the line's
// edit serial and the row's stamp then. While nothing wrote the row since and the line's bytes
// did not change, drawing it again would give the same cells: a window drawn in full (after
// every deletion, a scroll, a move of the view) then writes only the rows that changed.
struct RowPicture {
    const LineNode* line;
    uint64_t serial;
    uint32_t stamp, h, left, width, tabs;
    uint8_t attr;
    bool keepAttr, utf8, valid;
};
constexpr uint32_t kPictureRows = 512;   // rows beyond are always drawn
RowPicture pictures[kPictureRows];

// The pictures of one window's rows, checked and taken while it is drawn.
struct RowCheck {
    const Window* w;
    uint32_t h;
    bool keepAttr;
    CellLayout l;
    uint64_t now;
    uint64_t since = UINT64_MAX;   // the serial the changed lines below are known from
    int changedCount = -1;         // -1: not known
    const LineNode* changed[16];

    RowCheck(const Window* win, uint32_t col, bool keep)
        : w(win), h(col), keepAttr(keep), l(layoutOf(win)), now(lineEditSerial()) {}

    bool lineSame(const LineNode* line, uint64_t serial) {
        if (serial == now || !line) return true;
        if (serial != since) {
            since = serial;
            changedCount = linesChangedSince(serial, changed, 16);
        }
        if (changedCount < 0) return false;
        for (int i = 0; i < changedCount; i++)
            if (changed[i] == line) return false;
        return true;
    }

    bool shows(uint32_t row, const LineNode* line) {
        if (row >= kPictureRows) return false;
        const RowPicture& p = pictures[row];
        return p.valid && p.stamp == displayRowStamp(row) && p.line == line && p.h == h &&
               p.left == w->left && p.width == w->width && p.attr == settings.textColour &&
               p.keepAttr == keepAttr && p.utf8 == l.utf8 && p.tabs == l.tabs && lineSame(line, p.serial);
    }

    void remember(uint32_t row, const LineNode* line) {
        if (row >= kPictureRows) return;
        pictures[row] = RowPicture{line, now, displayRowStamp(row), h, w->left, w->width, l.tabs,
                                   settings.textColour, keepAttr, l.utf8, true};
    }
};

// Where the fields leave the name fewer columns than this (big numbers on a narrow console), the
// gaps close up and the lesser fields go, so that enough of the name's end shows to know it.
constexpr uint32_t kMinNameRoom = 8;

bool sameLayout(const Window* w, const StatusLayout& a) {
    return shown.cols == screenCols && shown.colWidth == a.colWidth && shown.rowWidth == a.rowWidth &&
           shown.binary == bool(w->flags & WinBinary);
}

void rememberLayout(const Window* w, const StatusLayout& a) {
    shown.cols = screenCols;
    shown.colWidth = a.colWidth;
    shown.rowWidth = a.rowWidth;
    shown.binary = w->flags & WinBinary;
}

// The cell column of the line shown in the window's first column.
uint32_t scrollColumn(const Window* w) { return w->column - 1 - (w->cursorX - w->left); }

// Whether the row shows a byte a cell from offset h: every byte up to one past the field plain
// (no tab before or in it, and in UTF-8 text ASCII, since a mark there would join the last one
// shown). Most rows are; they take the byte path, which costs what it always did.
bool byteRow(const Window* w, const LineNode* line, uint32_t h, uint32_t width) {
    if (!line) return true;
    uint32_t upTo = uint32_t(std::min<uint64_t>(line->length, uint64_t(h) + width + 1));
    return plainRunOf(layoutOf(w), line, upTo) == upTo;
}

// A byte row's characters into `out`: text from offset h, then blanks up to width.
void composeBytes(char* out, const LineNode* line, uint32_t h, uint32_t width) {
    uint32_t n = 0;
    if (line && line->length > h) n = std::min(line->length - h, width);
    if (n) std::memcpy(out, line->text() + h, n);
    std::memset(out + n, ' ', width - n);
}

// Any row's cells into `out`: the line's text from cell column h, then blanks up to width. A tab
// is blanks up to its stop; a wide character cut by either edge shows as a blank.
void composeCells(uint32_t* out, const Window* w, const LineNode* line, uint32_t h, uint32_t width) {
    uint32_t k = 0;
    if (line) {
        CellLayout l = layoutOf(w);
        const char* p = line->text();
        uint32_t n = line->length;
        TextPlace t = placeOfColumn(l, line, h);
        uint32_t offset = t.offset, column0 = t.column0;
        if (t.column0 < h && offset < n) {   // the rest of a tab, the right half of a wide character
            uint32_t rest = std::min(t.column0 + t.cells - h, width);
            while (k < rest) out[k++] = ' ';
            offset += t.bytes;
            column0 += t.cells;
        }
        while (offset < n && k < width) {
            CharSpan c = charAtCell(l, line, offset, column0);
            if (l.tabs && p[offset] == '\t') {
                for (uint32_t j = 0; j < c.cells && k < width; j++) out[k++] = ' ';
            } else if (k + c.cells > width) {
                out[k++] = ' ';
            } else {
                out[k++] = cellOfText(p + offset, c);
                if (c.cells == 2) out[k++] = kCellWideTail;
            }
            offset += c.bytes;
            column0 += c.cells;
        }
    }
    while (k < width) out[k++] = ' ';
}

void writeChars(uint32_t col, uint32_t row, const char* chars, uint32_t count, bool keepAttr) {
    if (keepAttr) putCharsKeepAttr(col, row, chars, count);
    else putChars(col, row, chars, count, settings.textColour);
}

// One row: the line's text from cell column h, then blanks, composed on the stack (a piece at a
// time on a console wider than any real one), so that no buffer is needed.
void writeRow(const Window* w, uint32_t col, uint32_t row, const LineNode* line, uint32_t h,
              uint32_t width, bool keepAttr) {
    if (byteRow(w, line, h, width)) {
        uint32_t n = line && line->length > h ? std::min(line->length - h, width) : 0;
        putByteRow(col, row, n ? line->text() + h : nullptr, n, width, settings.textColour, keepAttr);
        return;
    }
    uint32_t piece[512];
    // Pieces end where no wide character is cut: each starts where the last one ended.
    for (uint32_t done = 0; done < width;) {
        uint32_t k = std::min(width - done, 512u);
        composeCells(piece, w, line, h + done, k);
        if (k < width - done && piece[k - 1] == ' ') {
            TextPlace t = placeOfColumn(w, line, h + done + k - 1);
            if (t.cells == 2 && t.column0 == h + done + k - 1 && k > 1) k--;   // into the next piece
        }
        putCells(col + done, row, piece, k, settings.textColour, keepAttr);
        done += k;
    }
}

// A window as wide as the screen: its rows composed in screenBuffer (sized with the console) and
// written at once, each run of byte rows in one write. false when the buffer cannot be had: the
// caller writes row by row.
bool drawFullWidth(const Window* w, const LineNode* line, uint32_t h, bool keepAttr) {
    uint32_t width = w->width, height = w->height;
    if (!screenBuffer || uint64_t(width) * height > screenBufferBytes) return false;
    ScreenBufferHold hold("window composition");
    if (!hold.held()) return false;
    char* out = reinterpret_cast<char*>(screenBuffer);
    uint32_t run = 0;   // the first row of the run of byte rows composed so far
    auto flush = [&](uint32_t end) {
        if (end > run) writeChars(w->left, w->top + run, out, width * (end - run), keepAttr);
    };
    const LineNode* first = line;
    RowCheck check(w, h, keepAttr);
    for (uint32_t r = 0; r < height; r++) {
        if (check.shows(w->top + r, line)) {
            flush(r);
            run = r + 1;
        } else if (byteRow(w, line, h, width)) {
            composeBytes(out + size_t(r - run) * width, line, h, width);
        } else {
            flush(r);
            writeRow(w, w->left, w->top + r, line, h, width, keepAttr);
            run = r + 1;
        }
        if (line) line = line->next;
    }
    flush(height);
    for (uint32_t r = 0; r < height; r++) {
        check.remember(w->top + r, first);
        if (first) first = first->next;
    }
    return true;
}
// --- syntax colours: a pass over a row's cells once its text is written ---------------------

// Bytes of a row whose classes are worked out at once (a row of more is coloured up to them).
constexpr uint32_t kClassSpan = 2048;

struct RowColours {
    Language language;
    uint8_t attrs[kSyntaxClasses];
};

// The syntax colours of w's rows, or false when its text is not coloured.
bool rowColours(const Window* w, RowColours* rc) {
    rc->language = syntaxLanguageOf(w);
    if (rc->language == Language::Plain) return false;
    // (worked out again only when the text colour changes)
    static uint8_t colour = 0, attrs[kSyntaxClasses] = {};
    if (colour != settings.textColour || attrs[ClassPlain] != colour) {
        colour = settings.textColour;
        syntaxAttributes(colour, attrs);
    }
    std::memcpy(rc->attrs, attrs, sizeof attrs);
    return true;
}

// A row of characters: each cell takes the class of its character's first byte (classes[i - a]
// for the bytes i in [a, b)); a wide character cut by the left edge shows as a blank, of no class.
void colourCells(const Window* w, const RowColours& rc, uint32_t row, const LineNode* line,
                 uint32_t start, uint32_t from, uint32_t width, const uint8_t* classes, uint32_t a,
                 uint32_t b) {
    uint8_t cells[kClassSpan];
    uint32_t k = 0;
    TextPlace t = placeOfColumn(w, line, start);
    uint32_t offset = t.offset;
    if (t.column0 < start) {
        cells[k++] = ClassPlain;
        offset += t.bytes;
    }
    while (k < width && k < kClassSpan && offset < b) {
        CharSpan c = charAtOffset(w, line, offset);
        for (uint32_t i = 0; i < c.cells && k < width && k < kClassSpan; i++) cells[k++] = classes[offset - a];
        offset += c.bytes ? c.bytes : 1;
    }
    putAttrsByClass(w->left + from, row, cells, k, rc.attrs);
}


// Colours the cells of cell columns [from, to) of the window's row showing `line` from cell
// column h (the text is written there already), the line starting in `state`; the state the
// next line starts in.
SyntaxState colourRow(const Window* w, const RowColours& rc, uint32_t row, const LineNode* line,
                      uint32_t h, uint32_t from, uint32_t to, SyntaxState state) {
    uint32_t width = to - from, n = line->length;
    uint32_t start = h + from;   // the text's first cell column coloured
    bool bytes = byteRow(w, line, start, width);
    uint32_t a = bytes ? start : placeOfColumn(w, line, start).offset;
    uint32_t b = bytes ? start + width : placeOfColumn(w, line, start + width).offset;
    if (b > n) b = n;
    // Lines of everyday length: their classes as drawn last, or worked out again.
    LineClasses known;
    if (lineClasses(rc.language, state, line, &known)) {
        if (a < b && bytes) putAttrsByClass(w->left + from, row, known.classes + a, b - a, rc.attrs);
        else if (a < b) colourCells(w, rc, row, line, start, from, width, known.classes, 0, b);
        return known.next;
    }
    if (a >= b) return scanLine(rc.language, state, line);
    if (b - a > kClassSpan) b = a + kClassSpan;
    uint8_t classes[kClassSpan];
    std::memset(classes, 0, b - a);
    ClassSpan span{classes, a, b};
    SyntaxState next = scanLine(rc.language, state, line, &span);
    if (bytes) putAttrsByClass(w->left + from, row, classes, b - a, rc.attrs);
    else colourCells(w, rc, row, line, start, from, width, classes, a, b);
    return next;
}

// The rows of w from screen row `top` on, `count` of them, the first showing `line` (number
// lineNo): coloured in the columns [from, to) of the window.
void colourRows(Window* w, const RowColours& rc, uint32_t top, uint32_t count, const LineNode* line,
                uint32_t lineNo, uint32_t from, uint32_t to) {
    uint32_t h = scrollColumn(w);
    SyntaxState s = syntaxStateAt(w, line, lineNo);
    for (uint32_t r = 0; r < count && line; r++, line = line->next) {
        SyntaxState next = colourRow(w, rc, top + r, line, h, from, to, s);
        // The last row's end decides whether the rows below look as they did.
        if (syntaxLineScanned(w, lineNo + r, next) && r + 1 == count) w->flags |= WinRedraw;
        s = next;
    }
}

// The line shown on a window row and its number, walked from the cursor's; null below the end.
const LineNode* lineOnRow(const Window* w, uint32_t row, uint32_t* lineNo) {
    const LineNode* line = w->curLine;
    uint32_t n = w->lineNo;
    for (uint32_t r = w->cursorY; line && r < row; r++, n++) line = line->next;
    for (uint32_t r = w->cursorY; line && r > row; r--, n--) line = line->prev;
    *lineNo = n;
    return line;
}
}  // namespace

void drawWindowText(Window* w) {
    if (!(displayFlags & DispLive)) return;
    const LineNode* line = w->curLine;
    uint32_t lineNo = w->lineNo;
    for (uint32_t back = w->cursorY - w->top; line && back > 0 && line->prev; back--, lineNo--)
        line = line->prev;
    uint32_t h = scrollColumn(w);
    bool keepAttr = displayFlags & DispTextOnly;
    bool fullWidth = w->width == screenCols && drawFullWidth(w, line, h, keepAttr);
    // (Rows of a narrower window share the grid's rows with their neighbours: always drawn.)
    const LineNode* row = line;
    for (uint32_t r = 0; !fullWidth && r < w->height; r++) {
        writeRow(w, w->left, w->top + r, row, h, w->width, keepAttr);
        if (row) row = row->next;
    }
    w->flags &= ~WinRedraw;
    RowColours rc;
    if (line && !keepAttr && rowColours(w, &rc)) {
        colourRows(w, rc, w->top, w->height, line, lineNo, 0, w->width);
        w->flags &= ~WinRedraw;   // every row below was drawn with what its last one gave
    }
}

void drawWindowRow(Window* w, uint32_t row) {
    if (!(displayFlags & DispLive) || !w->curLine) return;
    uint32_t lineNo;
    const LineNode* line = lineOnRow(w, row, &lineNo);
    if (!line) return;
    // A line shorter than the scroll offset shows as a blank row.
    uint32_t h = scrollColumn(w);
    writeRow(w, w->left, row, line, h, w->width, false);
    if (w->width == screenCols) RowCheck(w, h, false).remember(row, line);
    // (Colours written over the text mark the row written again: a coloured row is always
    // drawn in full.)
    RowColours rc;
    if (rowColours(w, &rc)) colourRows(w, rc, row, 1, line, lineNo, 0, w->width);
}

void paintTextColours(Window* w, uint32_t left, uint32_t top, uint32_t rightPlus1, uint32_t bottom) {
    paintAttrRect(left, top, rightPlus1, bottom, settings.textColour);
    RowColours rc;
    if (top > bottom || rightPlus1 <= left || !w->curLine || !rowColours(w, &rc)) return;
    uint32_t lineNo;
    const LineNode* line = lineOnRow(w, top, &lineNo);
    if (line) colourRows(w, rc, top, bottom - top + 1, line, lineNo, left - w->left, rightPlus1 - w->left);
}

void redrawPendingWindows() {
    if (!(displayFlags & DispLive) || !currentWindow) return;
    Window* q = currentWindow;
    for (uint32_t i = 0, n = currentWindow->windowCount; i < n; i++) {
        if (q->flags & WinRedraw) drawWindowText(q);
        q = q->nextInScreen;
    }
}

StatusLayout statusLayout(const Window* w) {
    StatusLayout a{};
    int32_t cols = int32_t(screenCols);
    a.rowWidth = std::max(5u, decimalDigits(w->lineNo));
    // Five digits fill the field up to the line marker; a longer number takes a blank more
    // before the marker, so that it still reads as a number of its own.
    uint32_t columnDigits = decimalDigits(w->column);
    a.colWidth = columnDigits <= 5 ? 5 : columnDigits + 1;
    a.rowAt = uint32_t(std::max(cols - int32_t(a.rowWidth), 0));
    a.rowMarkAt = a.rowAt >= 2 ? a.rowAt - 2 : 0;
    a.colAt = a.rowMarkAt >= a.colWidth ? a.rowMarkAt - a.colWidth : 0;
    a.colMarkAt = a.colAt >= 2 ? a.colAt - 2 : 0;
    bool binary = w->flags & WinBinary;
    // The name has the columns left of the last 50; where that leaves none (50 columns) it has
    // what the fields leave it.
    const int32_t want = cols > 50 ? cols - 50 : INT32_MAX;
    int32_t room = 0;
    // Two blanks between the fields as at 80 columns; then one; then without the key state
    // field (a terminal has no lock keys to show), then without the character value.
    for (int step = 0; step < 4; step++) {
        bool withKey = step < 2, withValues = binary && step < 3;
        int32_t gap = step == 0 ? 2 : 1;
        int32_t change = int32_t(a.colMarkAt) - gap - 2;
        int32_t key = withKey ? change - gap - 6 : -1;
        int32_t words = (withKey ? key : change) - gap - 11;
        // The value is shown after every command in a binary window, so its room is kept there;
        // elsewhere only the DispValues command shows it, at the same place.
        int32_t values = words - 9;
        a.changeAt = uint32_t(std::max(change, 0));
        a.keyAt = std::max(key, -1);
        a.wordsAt = std::max(words, -1);
        a.valuesAt = binary ? (withValues ? std::max(values, -1) : -1) : std::max(values, 0);
        room = std::min(want, (withValues ? values : words) - 1);
        if (room >= std::min(want, int32_t(kMinNameRoom))) break;
    }
    a.nameRoom = uint32_t(std::max(room, 0));
    return a;
}

uint32_t messageRoom() {
    Window* w = currentWindow;
    if (!w || (w->flags & WinShell)) return screenCols;
    // (The character value of a binary window covers eight columns in the middle; a message
    // cut to end before it would lose its name and still not fit.)
    StatusLayout a = statusLayout(w);
    return a.keyAt >= 0 ? uint32_t(a.keyAt) : a.changeAt;
}

void drawKeyStateField() {
    Window* w = currentWindow;
    if (!w || (w->flags & WinShell)) return;
    peekKey();   // takes in what the terminal sent meanwhile: keys, a stop, a resumption
    if ((displayFlags & DispMsgLock) || screenCols <= 26) return;
    StatusLayout a = statusLayout(w);
    if (a.keyAt < 0) return;
    // Only the insert flag is shown: WinRedraw and the others change without a need to redraw.
    bool changed = (w->flags & WinInsert) != shown.flags;
    if (!changed && !(displayFlags & DispStatusDirty)) return;
    shown.flags = w->flags & WinInsert;
    // The caps, num and scroll lock places stay dots: a terminal does not tell its lock state.
    char field[] = "[....]";
    if (w->flags & WinInsert) field[4] = 'i';
    putString(uint32_t(a.keyAt), lastRow, field, settings.statusColour);
}

void drawPositionField() {
    Window* w = currentWindow;
    if (!w || (w->flags & WinShell)) return;
    if ((displayFlags & DispMsgLock) || screenCols <= 16) return;
    bool changed = w->column != shown.column || w->lineNo != shown.lineNo ||
                   w->file->changeState != shown.changeState;
    if (!changed && !(displayFlags & DispStatusDirty)) return;
    StatusLayout lay = statusLayout(w);
    if (shown.cols && !sameLayout(w, lay)) {
        // A number needs more (or fewer) digits: every field moves, the whole line is drawn.
        displayFlags |= DispStatusDirty;
        drawStatusLine();
        return;
    }
    shown.column = w->column;
    shown.lineNo = w->lineNo;
    shown.changeState = w->file->changeState;
    uint8_t a = settings.statusColour;
    char number[16];
    putString(lay.changeAt, lastRow, w->file->changeState == 1 ? "Ch" : "Sv", a);
    putString(lay.colMarkAt, lastRow, "C\x10", a);
    std::snprintf(number, sizeof number, "%-*u", int(lay.colWidth), w->column);
    putString(lay.colAt, lastRow, number, a);
    putString(lay.rowMarkAt, lastRow, "R\x10", a);
    std::snprintf(number, sizeof number, "%-*u", int(lay.rowWidth), w->lineNo);
    putString(lay.rowAt, lastRow, number, a);
}

void setRecordingIndicator(uint32_t buffer) { recordingBuffer = buffer; }

void drawRecordingIndicator() {
    Window* w = currentWindow;
    if (!recordingBuffer || !w || (w->flags & WinShell) || (displayFlags & DispMsgLock)) return;
    StatusLayout lay = statusLayout(w);
    if (lay.wordsAt < 0) return;
    char text[16];
    std::snprintf(text, sizeof text, "M%u", recordingBuffer);
    // On the last column of the mode words: lastCol - 28 in the 80-column layout.
    putString(uint32_t(lay.wordsAt) + 10, lastRow, text, settings.statusColour);
}

void drawStatusLine() {
    Window* w = currentWindow;
    if (!w || (w->flags & WinShell)) return;
    if (!(displayFlags & DispStatusDirty) || (displayFlags & DispMsgLock)) return;
    uint8_t a = settings.statusColour;
    putBlanks(0, lastRow, screenCols, a);
    StatusLayout lay = statusLayout(w);
    rememberLayout(w, lay);
    drawKeyStateField();
    drawPositionField();
    // A name longer than its room shows as much of its end as fits (shown as the text is).
    uint32_t room = lay.nameRoom;
    size_t len = std::strlen(w->file->name);
    size_t from = textCells(w->file->name, len) <= room ? 0 : textTail(w->file->name, len, room);
    putText(0, lastRow, w->file->name + from, len - from, room, a);
    if (lay.wordsAt >= 0) {
        char words[16];
        std::snprintf(words, sizeof words, "%s %s", (w->flags & WinReadOnly) ? "RdOnly" : "      ",
                      (w->flags & WinBinary) ? "Bin " : "Text");
        putString(uint32_t(lay.wordsAt), lastRow, words, a);
    }
    drawRecordingIndicator();
    displayFlags &= ~DispStatusDirty;
}

void refreshScreen() {
    drawKeyStateField();
    redrawPendingWindows();
}

void resetRender() {
    shown = ShownStatus{};
    for (RowPicture& p : pictures) p.valid = false;
    recordingBuffer = 0;
}
