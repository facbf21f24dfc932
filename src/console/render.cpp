// Window rendering, the status line and the drawing part of the idle step.
#include "console/render.h"

#include <cstdio>
#include <cstring>

#include "console/keyboard.h"
#include "console/screen.h"
#include "core/settings.h"
#include "text/linestore.h"

namespace {
// What the status fields showed last, so they are rewritten only when their values change.
struct ShownStatus {
    uint32_t shift = 0, flags = 0;
    uint32_t column = 0, lineNo = 0;
    int32_t changeState = 0;
} shown;

// The text offset shown in the window's first column, in the line's bytes.
uint32_t scrollOffset(const Window* w, const LineNode* line) {
    return offsetOfColumn(line, w->column - 1 - (w->cursorX - w->left));
}

// Bytes of `line` to show from offset h in a field of `width` columns (0 when none).
uint32_t visibleCount(const LineNode* line, uint32_t h, uint32_t width) {
    if (lineColumns(line) > h + width) return width;
    if (lineColumns(line) <= h) return 0;
    return lineColumns(line) - h;
}

// The row's characters into `out`: text from offset h, then blanks up to width.
void composeRow(char* out, const LineNode* line, uint32_t h, uint32_t width) {
    uint32_t n = line ? visibleCount(line, h, width) : 0;
    if (n) std::memcpy(out, line->text() + h, n);
    std::memset(out + n, ' ', width - n);
}

void writeChars(uint32_t col, uint32_t row, const char* chars, uint32_t count, bool keepAttr) {
    if (keepAttr) putCharsKeepAttr(col, row, chars, count);
    else putChars(col, row, chars, count, settings.textColour);
}

// One row: the line's text from offset h, then blanks, composed on the stack (a piece at a time
// on a console wider than any real one), so that no buffer is needed.
void writeRow(uint32_t col, uint32_t row, const LineNode* line, uint32_t h, uint32_t width,
              bool keepAttr) {
    char piece[512];
    if (width <= sizeof piece) {
        composeRow(piece, line, h, width);
        writeChars(col, row, piece, width, keepAttr);
        return;
    }
    uint32_t n = line ? visibleCount(line, h, width) : 0;
    for (uint32_t done = 0; done < width;) {
        uint32_t k = width - done < sizeof piece ? width - done : uint32_t(sizeof piece);
        uint32_t fromText = done < n ? (n - done < k ? n - done : k) : 0;
        if (fromText) std::memcpy(piece, line->text() + h + done, fromText);
        std::memset(piece + fromText, ' ', k - fromText);
        writeChars(col + done, row, piece, k, keepAttr);
        done += k;
    }
}

// A window as wide as the screen: its rows composed in screenBuffer (sized with the console) and
// written at once. false when the buffer cannot be had: the caller writes row by row.
bool drawFullWidth(const Window* w, const LineNode* line, uint32_t h, bool keepAttr) {
    uint32_t width = w->width, height = w->height;
    if (!screenBuffer || uint64_t(width) * height > screenBufferBytes) return false;
    ScreenBufferHold hold("window composition");
    if (!hold.held()) return false;
    char* out = reinterpret_cast<char*>(screenBuffer);
    for (uint32_t r = 0; r < height; r++) {
        composeRow(out + size_t(r) * width, line, h, width);
        if (line) line = line->next;
    }
    writeChars(w->left, w->top, out, width * height, keepAttr);
    return true;
}
}  // namespace

void drawWindowText(Window* w) {
    if (!(displayFlags & DispLive)) return;
    const LineNode* line = w->curLine;
    for (uint32_t back = w->cursorY - w->top; line && back > 0 && line->prev; back--)
        line = line->prev;
    uint32_t h = w->curLine ? scrollOffset(w, w->curLine) : 0;
    bool keepAttr = displayFlags & DispTextOnly;
    bool fullWidth = w->width == screenCols && drawFullWidth(w, line, h, keepAttr);
    for (uint32_t r = 0; !fullWidth && r < w->height; r++) {
        writeRow(w->left, w->top + r, line, h, w->width, keepAttr);
        if (line) line = line->next;
    }
    w->flags &= ~WinRedraw;
    trimTypeahead(fullWidth ? TrimFullWindow : TrimWindowRows);
}

void drawWindowRow(Window* w, uint32_t row) {
    if (!(displayFlags & DispLive) || !w->curLine) return;
    const LineNode* line = w->curLine;
    for (uint32_t r = w->cursorY; line && r < row; r++) line = line->next;
    for (uint32_t r = w->cursorY; line && r > row; r--) line = line->prev;
    if (!line) return;
    // A line shorter than the scroll offset shows as a blank row.
    writeRow(w->left, row, line, scrollOffset(w, line), w->width, false);
}

void redrawPendingWindows() {
    if (!(displayFlags & DispLive) || !currentWindow) return;
    Window* q = currentWindow;
    for (uint32_t i = 0, n = currentWindow->windowCount; i < n; i++) {
        if (q->flags & WinRedraw) drawWindowText(q);
        q = q->nextInScreen;
    }
}

void drawKeyStateField() {
    Window* w = currentWindow;
    if (!w || (w->flags & WinShell)) return;
    peekKey();
    if ((displayFlags & DispMsgLock) || screenCols <= 26) return;
    // Only the insert flag is shown: WinRedraw and the others change without a need to redraw.
    bool changed = shiftState != shown.shift || (w->flags & WinInsert) != shown.flags;
    if (!changed && !(displayFlags & DispStatusDirty)) return;
    shown.shift = shiftState;
    shown.flags = w->flags & WinInsert;
    char field[] = "[....]";
    if (shiftState & 0x40) field[1] = 'c';
    if (shiftState & 0x20) field[2] = 'n';
    if (shiftState & 0x10) field[3] = 's';
    if (w->flags & WinInsert) field[4] = 'i';
    putString(screenCols - 26, lastRow, field, settings.statusColour);
}

void drawPositionField() {
    Window* w = currentWindow;
    if (!w || (w->flags & WinShell)) return;
    if ((displayFlags & DispMsgLock) || screenCols <= 16) return;
    bool changed = w->column != shown.column || w->lineNo != shown.lineNo ||
                   w->changeState != shown.changeState;
    if (!changed && !(displayFlags & DispStatusDirty)) return;
    shown.column = w->column;
    shown.lineNo = w->lineNo;
    shown.changeState = w->changeState;
    uint8_t a = settings.statusColour;
    char number[16];
    putString(screenCols - 18, lastRow, w->changeState == 1 ? "Ch" : "Sv", a);
    putString(screenCols - 14, lastRow, "C\x10", a);
    std::snprintf(number, sizeof number, "%-5u", w->column);
    putString(screenCols - 12, lastRow, number, a);
    putString(screenCols - 7, lastRow, "R\x10", a);
    std::snprintf(number, sizeof number, "%-5u", w->lineNo);
    putString(screenCols - 5, lastRow, number, a);
}

void drawStatusLine() {
    Window* w = currentWindow;
    if (!w || (w->flags & WinShell)) return;
    if (!(displayFlags & DispStatusDirty) || (displayFlags & DispMsgLock)) return;
    uint8_t a = settings.statusColour;
    putBlanks(0, lastRow, screenCols, a);
    drawKeyStateField();
    drawPositionField();
    uint32_t room = screenCols - 50;
    size_t len = std::strlen(w->fileName);
    const char* name = len > room ? w->fileName + (len - room) : w->fileName;
    putChars(0, lastRow, name, uint32_t(len > room ? room : len), a);
    char words[16];
    std::snprintf(words, sizeof words, "%s %s", (w->flags & WinReadOnly) ? "RdOnly" : "      ",
                  (w->flags & WinBinary) ? "Bin " : "Text");
    putString(screenCols - 39, lastRow, words, a);
    displayFlags &= ~DispStatusDirty;
}

void refreshScreen() {
    drawKeyStateField();
    redrawPendingWindows();
}

void resetRender() { shown = ShownStatus{}; }
