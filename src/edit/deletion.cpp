// Deletion commands: characters, lines, the rest of a line, the next word, and joining lines.
#include "edit/deletion.h"

#include <cstring>

#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/settings.h"
#include "edit/movement.h"
#include "edit/typing.h"
#include "platform/system.h"
#include "text/linestore.h"
#include "text/textedit.h"

namespace {
// Joins the cursor line (column 1, not line 1) onto the end of the line above it.
int joinToPrevious(Window* w) {
    LineNode* above = w->curLine->prev;
    uint32_t aboveColumns = lineColumns(w, above);
    // Every window on the cursor line, this one too, moves onto the joined line, one row up.
    if (!textJoin(w, above, w->lineNo - 1)) return ResultNoMemory;
    w->column = aboveColumns + 1;
    w->textIndex = offsetOfColumn(w, w->curLine, aboveColumns);
    w->cursorX = aboveColumns < w->width ? w->left + aboveColumns : w->right;
    w->flags |= WinRedraw;
    return ResultDone;
}

int delLastChar(Window* w) {
    LineNode* line = w->curLine;
    uint32_t i = w->textIndex, length = line->length;
    if (i > length) {
        moveCommand(w, CsrLeft);
    } else if (i > 0) {
        // The whole character before the cursor goes, and the cursor follows it left.
        uint32_t start;
        CharSpan c = charBefore(w, line, i, &start);
        uint32_t column = w->column;
        textDelete(w, line, w->lineNo, start, c.bytes);
        if (displayFlags & DispLive) drawWindowRow(w, w->cursorY);
        if (c.bytes == 1 && c.cells == 1 && !showsUtf8(w)) {
            moveCommand(w, CsrLeft);
        } else {
            moveTo(w, w->curLine, 0, column - c.cells);
            savePlace(w, 1);
        }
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
    if (w->lineNo == w->file->lineCount) return ResultDone;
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
        uint32_t paddedNo = w->lineNo - 1;
        textDelete(w, padded, paddedNo, length, padded->length - length);
        w->curLine = padded;
        w->lineNo = paddedNo;
        w->column = startColumn;
        w->textIndex = offsetOfColumn(w, padded, startColumn - 1);
        w->cursorX = startX;
        w->cursorY = startY;
        w->flags |= WinRedraw;
    }
    return result;
}

int delLine(Window* w) {
    if (w->file->lineCount == 1 || w->lineNo == w->file->lineCount) {
        textDelete(w, w->curLine, w->lineNo, 0, w->curLine->length);   // a file never loses its last line
    } else {
        textRemoveLines(w, w->curLine, w->lineNo, 1);   // windows on it go to the next line
    }
    if (displayFlags & DispLive) {
        scrollRegion(w->left, w->cursorY, w->right, w->bottom, true, settings.textColour);
        drawWindowRow(w, w->bottom);
    }
    return ResultDone;
}

void delEOL(Window* w) {
    LineNode* line = w->curLine;
    if (w->textIndex < line->length) {
        textDelete(w, line, w->lineNo, w->textIndex, line->length - w->textIndex);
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
        if (w->textIndex >= w->curLine->length && w->lineNo == w->file->lineCount) break;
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
    w->file->changeState = 1;
    syncSiblingWindows(w);
    redrawScreen();
    savePlace(w, 1);
    return result;
}
