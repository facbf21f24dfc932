// Typing, NewLine and auto-indent.
#include "edit/typing.h"

#include <cstring>

#include "console/render.h"
#include "core/codes.h"
#include "core/settings.h"
#include "edit/movement.h"
#include "text/linestore.h"
#include "text/textedit.h"

namespace {
// What every typed character and NewLine ends with.
int closeTyping(Window* w) {
    w->changeState = 1;
    syncSiblingWindows(w);
    savePlace(w, 1);
    return ResultDone;
}

int typeByte(Window* w, char c) {
    LineNode* line = w->curLine;
    uint32_t i = w->textIndex, length = line->length, cap = lineCapacity(line);
    bool binary = w->flags & WinBinary;
    if (i > length && !binary) {
        // Typing in blank space past the end pads the line with spaces up to the cursor; a line
        // too short for that grows to the cursor offset + 10.
        if (!textInsert(w, line, w->lineNo, i, &c, 1, i + 10)) return ResultNoMemory;
        moveCommand(w, CsrRight);
        w->flags |= WinRedraw;
    } else if (binary && i >= length) {
        // A binary line never changes its length.
    } else {
        if (binary) w->flags &= ~uint32_t(WinInsert);
        bool insert = w->flags & WinInsert;
        // Inserting into a full line, or appending to it, grows it by 10.
        bool typed = insert || i == length ? textInsert(w, line, w->lineNo, i, &c, 1, cap + 10)
                                           : textReplace(w, line, w->lineNo, i, 1, &c, 1, cap);
        if (!typed) return ResultNoMemory;
        moveCommand(w, CsrRight);
        drawWindowRow(w, w->cursorY);
    }
    return closeTyping(w);
}

// Splits the line at the cursor; the new line gets the indentation of this one (autoIndent).
int splitLine(Window* w, bool autoIndent) {
    uint32_t i = w->textIndex;
    uint32_t b = autoIndent && settings.autoIndent ? leadingIndent(w->curLine, i) : 0;
    if (i == b) b = 0;
    if (!textSplit(w, w->curLine, w->lineNo, i, b)) return ResultNoMemory;
    w->column = b + 1;
    w->textIndex = b;
    w->cursorX = b < w->width ? w->left + b : w->right;
    moveCommand(w, CsrDn);
    return ResultDone;
}

int newLine(Window* w, bool autoIndent) {
    if (!(w->flags & WinInsert)) {
        moveCommand(w, CsrDn);
        moveCommand(w, StartOfLine);
    } else if (!(w->flags & WinBinary)) {
        int result = splitLine(w, autoIndent);
        if (result != ResultDone) return result;
    }
    w->flags |= WinRedraw;
    return closeTyping(w);
}
}  // namespace

int typeChar(Window* w, uint32_t code) {
    bool pasted = code & CodePasted;
    uint32_t c = code & 0xFFFF;
    // A line break that came from a paste carries its own indentation: no auto-indent.
    if (c == NewLine) return newLine(w, !pasted);
    if (c >= 0x100) return ResultDone;
    return typeByte(w, char(c));
}

uint32_t leadingIndent(const LineNode* line, uint32_t limit) {
    const char* text = line->text();
    uint32_t k = 0;
    while (k < limit && k < line->length && text[k] == ' ') k++;
    return k < line->length && text[k] != ' ' ? k : 0;
}
