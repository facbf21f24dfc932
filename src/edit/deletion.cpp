// Deletion commands: characters, lines, the rest of a line, the next word, and joining lines.
#include "edit/deletion.h"

#include <cstring>

#include "config/settings.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "edit/linestore.h"
#include "edit/movement.h"
#include "edit/typing.h"
#include "platform/system.h"

namespace {
// Joins the cursor line (column 1, not line 1) onto the end of the line above it.
int joinToPrevious(Window* w) {
    LineNode* line = w->curLine;
    LineNode* above = line->prev;
    uint32_t length = line->length;
    uint32_t aboveLength = above->length;
    if (length > 0) {
        // The upper line grows only when the lower line's text does not fit behind its own.
        if (above->capacity - aboveLength < length) {
            LineNode* grown = resizeLine(above, above->capacity + length);
            if (!grown) return ResultNoMemory;
            above = grown;
            if (w->lineNo == 2) w->firstLine = above;
        }
        std::memcpy(above->text() + aboveLength, line->text(), length);
    }
    w->textIndex = aboveLength;
    above->length = aboveLength + length;
    w->curLine = above;
    bool wasLast = w->lineNo == w->lineCount;
    unlinkLine(line);
    if (wasLast) w->lastLine = above;
    // Other windows whose cursor was on the removed line follow it onto the joined line, one
    // row up as the line itself moved up, so their view still starts on the same line.
    uint32_t removedNo = w->lineNo;
    forEachFileWindow(w, [&](Window* q) {
        if (q == w || q->fileId != w->fileId || q->lineNo != removedNo) return;
        q->curLine = above;
        q->lineNo--;
        if (q->cursorY > q->top) q->cursorY--;
    });
    freeLine(line);
    w->cursorX = w->textIndex < w->width ? w->left + w->textIndex : w->right;
    w->column = w->textIndex + 1;
    w->lineCount--;
    w->lineNo--;
    if (w->cursorY > w->top) w->cursorY--;
    w->flags |= WinRedraw;
    syncSiblingWindows(w, -1);
    return ResultDone;
}

int delLastChar(Window* w) {
    LineNode* line = w->curLine;
    uint32_t i = w->textIndex, length = line->length;
    if (i > length) {
        moveCommand(w, CsrLeft);
    } else if (i > 0) {
        std::memmove(line->text() + i - 1, line->text() + i, length - i);
        line->length = length - 1;
        if (displayFlags & DispLive) drawWindowRow(w, w->cursorY);
        moveCommand(w, CsrLeft);
    } else if (w->lineNo > 1) {
        return joinToPrevious(w);
    }
    return ResultDone;
}

int delCurChar(Window* w) {
    uint32_t i = w->textIndex, length = w->curLine->length;
    if (i < length) {
        moveCommand(w, CsrRight);
        return delLastChar(w);
    }
    if (w->lineNo == w->lineCount) return ResultDone;
    // At or past the end: pad the line up to the cursor, then join the next line there.
    uint32_t startX = w->cursorX, startY = w->cursorY, startColumn = w->column;
    int result = typeChar(w, '.');
    if (result != ResultDone) return result;
    delLastChar(w);
    moveCommand(w, StartOfLine);
    moveCommand(w, CsrDn);
    result = delLastChar(w);
    if (result != ResultDone) {
        // The join ran out of memory: take the padding off again and go back where we were.
        LineNode* padded = w->curLine->prev;
        padded->length = length;
        w->curLine = padded;
        w->lineNo--;
        w->column = startColumn;
        w->textIndex = startColumn - 1;
        w->cursorX = startX;
        w->cursorY = startY;
        w->flags |= WinRedraw;
    }
    return result;
}

int delLine(Window* w) {
    int32_t removed = 0;
    if (w->lineCount == 1 || w->lineNo == w->lineCount) {
        w->curLine->length = 0;   // a file never loses its last line
    } else {
        LineNode* old = w->curLine;
        w->curLine = old->next;
        if (w->lineNo == 1) w->firstLine = w->curLine;
        unlinkLine(old);
        freeLine(old);
        w->lineCount--;
        removed = -1;
    }
    syncSiblingWindows(w, removed);
    if (displayFlags & DispLive) {
        scrollRegion(w->left, w->cursorY, w->right, w->bottom, true, settings.textColour);
        drawWindowRow(w, w->bottom);
    }
    return ResultDone;
}

void delEOL(Window* w) {
    if (w->textIndex < w->curLine->length) {
        w->curLine->length = w->textIndex;
        drawWindowRow(w, w->cursorY);
    }
}

bool onNonBlank(const Window* w) {
    return w->textIndex < w->curLine->length &&
           static_cast<unsigned char>(w->curLine->text()[w->textIndex]) > 32;
}

// Each deletion is a DelCurChar command of its own (recorded for undo one by one). A nested
// failure has been reported by its own dispatch already.
int delNextWord(Window* w) {
    bool deleted = false;
    while (onNonBlank(w) && !platformEndRequested()) {
        if (dispatch(w, DelCurChar) != ResultDone) return ResultDone;
        deleted = true;
    }
    if (deleted && w->textIndex >= w->curLine->length) return ResultDone;
    while (!onNonBlank(w) && !platformEndRequested()) {
        if (w->textIndex >= w->curLine->length && w->lineNo == w->lineCount) break;
        if (dispatch(w, DelCurChar) != ResultDone) break;
    }
    return ResultDone;
}
}  // namespace

int deleteCommand(Window* w, uint32_t code) {
    int result = ResultDone;
    switch (code) {
    case DelCurChar: result = delCurChar(w); break;
    case DelLastChar: result = delLastChar(w); break;
    case DelLine: result = delLine(w); break;
    case DelEOL: delEOL(w); break;
    case DelNextWord: result = delNextWord(w); break;
    default: break;
    }
    w->changeState = 1;
    syncSiblingWindows(w, 0);
    redrawScreen();
    savePlace(w, 1);
    return result;
}
