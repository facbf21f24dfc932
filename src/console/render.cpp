// Window rendering, the status line and the idle refresh.
#include "console/render.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "config/settings.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "core/codes.h"
#include "edit/linestore.h"
#include "files/loading.h"

namespace {
// What the status fields showed last, so they are rewritten only when their values change.
struct ShownStatus {
    uint32_t shift = 0, flags = 0;
    uint32_t column = 0, lineNo = 0;
    int32_t changeState = 0;
} shown;

std::vector<char> rowBuffer;   // one row of a window narrower than the screen

// The text offset shown in the window's first column.
uint32_t scrollOffset(const Window* w) { return w->column - 1 - (w->cursorX - w->left); }

// Characters of `line` to show from offset h in a field of `width` (0 when none).
uint32_t visibleCount(const LineNode* line, uint32_t h, uint32_t width) {
    if (line->length > h + width) return width;
    if (line->length <= h) return 0;
    return line->length - h;
}

// The row's characters: text from offset h, then blanks up to width.
void composeRow(char* out, const LineNode* line, uint32_t h, uint32_t width) {
    uint32_t n = line ? visibleCount(line, h, width) : 0;
    if (n) std::memcpy(out, line->text() + h, n);
    std::memset(out + n, ' ', width - n);
}

void writeRow(uint32_t col, uint32_t row, const char* chars, uint32_t count) {
    if (displayFlags & DispTextOnly) putCharsKeepAttr(col, row, chars, count);
    else putChars(col, row, chars, count, settings.textColour);
}
}  // namespace

void drawWindowText(Window* w) {
    if (!(displayFlags & DispLive)) return;
    const LineNode* line = w->curLine;
    for (uint32_t back = w->cursorY - w->top; line && back > 0 && line->prev; back--)
        line = line->prev;
    uint32_t h = w->curLine ? scrollOffset(w) : 0;
    uint32_t width = w->width, height = w->height;
    bool fullWidth = width == screenCols;
    char* out = nullptr;
    if (fullWidth && reserveScreenBuffer(width * height)) {
        out = reinterpret_cast<char*>(screenBuffer);
    } else {
        fullWidth = false;
        if (rowBuffer.size() < width) rowBuffer.resize(width);
    }
    for (uint32_t r = 0; r < height; r++) {
        char* dest = fullWidth ? out + size_t(r) * width : rowBuffer.data();
        composeRow(dest, line, h, width);
        if (line) line = line->next;
        if (!fullWidth) writeRow(w->left, w->top + r, dest, width);
    }
    if (fullWidth) writeRow(w->left, w->top, out, width * height);
    w->flags &= ~WinRedraw;
    trimTypeahead(fullWidth ? TrimFullWindow : TrimWindowRows);
}

void drawWindowRow(Window* w, uint32_t row) {
    if (!(displayFlags & DispLive) || !w->curLine) return;
    const LineNode* line = w->curLine;
    for (uint32_t r = w->cursorY; line && r < row; r++) line = line->next;
    for (uint32_t r = w->cursorY; line && r > row; r--) line = line->prev;
    if (!line) return;
    if (rowBuffer.size() < w->width) rowBuffer.resize(w->width);
    // A line shorter than the scroll offset shows as a blank row.
    composeRow(rowBuffer.data(), line, scrollOffset(w), w->width);
    putChars(w->left, row, rowBuffer.data(), w->width, settings.textColour);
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
    putChars(0, lastRow, blankRow(), screenCols, a);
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

bool loadDeferredFile(Window* w) {
    if (!(w->flags & WinNotLoaded)) return true;
    if (loadFile(w, 0, w->flags) == ResultNoMemory) {
        reportOutOfMemory();
        // The file was not read: show an empty read-only text so no save can replace it.
        LineNode* empty = allocLine(0);
        if (!empty) {
            w->flags |= WinNotLoaded;   // try again when memory is back
            return false;
        }
        w->firstLine = w->lastLine = w->curLine = empty;
        w->lineCount = 1;
        w->flags |= WinReadOnly | WinRedraw;
    } else if (!*loadNoticeText()) {
        displayFlags |= DispStatusDirty;
        drawStatusLine();
    }   // an unreadable or binary file keeps its notice on the message line until a key
    syncSiblingWindows(w, 0);
    setCursor(w->cursorX, w->cursorY);
    return true;
}

void idleRefresh() {
    Window* w = currentWindow;
    if (!w || (w->flags & WinShell)) return;
    if (!loadDeferredFile(w)) return;
    drawKeyStateField();
    redrawPendingWindows();
    // A binary record is written back byte for byte: its blanks are data.
    if (settings.stripTrailing && w->curLine && !(w->flags & WinBinary)) {
        LineNode* line = w->curLine;
        uint32_t n = line->length;
        while (n > 0 && line->text()[n - 1] == ' ') n--;
        line->length = n;
    }
}

void resetRender() {
    shown = ShownStatus{};
    rowBuffer.clear();
}
