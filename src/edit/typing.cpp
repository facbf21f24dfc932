// Typing, NewLine and auto-indent.
#include "edit/typing.h"

#include <cstring>

#include "core/settings.h"
#include "console/prompt.h"
#include "console/render.h"
#include "core/codes.h"
#include "text/linestore.h"
#include "edit/movement.h"
#include "files/names.h"

namespace {
// Grows the cursor line to `capacity`; false (nothing changed) when memory ran out.
bool growCurLine(Window* w, uint32_t capacity) {
    LineNode* grown = resizeLine(w->curLine, capacity);
    if (!grown) return false;
    w->curLine = grown;
    reseatLineEnds(w);
    return true;
}

// What every typed character and NewLine ends with.
int closeTyping(Window* w) {
    w->changeState = 1;
    syncSiblingWindows(w, 0);
    savePlace(w, 1);
    return ResultDone;
}

int typeByte(Window* w, char c) {
    LineNode* line = w->curLine;
    uint32_t i = w->textIndex, length = line->length;
    bool binary = w->flags & WinBinary;
    if (i > length && !binary) {
        // Typing in blank space past the end pads the line with spaces up to the cursor.
        if (i >= line->capacity) {
            if (!growCurLine(w, i + 10)) return ResultNoMemory;
            line = w->curLine;
        }
        std::memset(line->text() + length, ' ', i - length);
        line->text()[i] = c;
        line->length = i + 1;
        moveCommand(w, CsrRight);
        w->flags |= WinRedraw;
    } else if (binary && i >= length) {
        // A binary line never changes its length.
    } else {
        if (binary) w->flags &= ~uint32_t(WinInsert);
        bool insert = w->flags & WinInsert;
        uint32_t cap = line->capacity;
        if ((insert && length >= cap) || (!insert && length >= cap && i == cap)) {
            if (!growCurLine(w, cap + 10)) return ResultNoMemory;
            line = w->curLine;
        }
        if (insert || i == length) {
            std::memmove(line->text() + i + 1, line->text() + i, length - i);
            line->text()[i] = c;
            line->length = length + 1;
        } else {
            line->text()[i] = c;
        }
        moveCommand(w, CsrRight);
        drawWindowRow(w, w->cursorY);
    }
    return closeTyping(w);
}

// Splits the line at the cursor; the new line gets the indentation of this one (autoIndent).
int splitLine(Window* w, bool autoIndent) {
    LineNode* line = w->curLine;
    uint32_t i = w->textIndex, length = line->length;
    uint32_t b = autoIndent && settings.autoIndent ? leadingIndent(line, i) : 0;
    if (i == b) b = 0;
    uint32_t moved = length >= i ? length - i : 0;
    // One allocation of the final size: the text and the indentation fit, with 10 to spare.
    LineNode* fresh = allocLine(b + moved + 10);
    if (!fresh) return ResultNoMemory;
    std::memset(fresh->text(), ' ', b);
    if (length >= i) {
        std::memcpy(fresh->text() + b, line->text() + i, moved);
        fresh->length = b + moved;
        line->length = i;
    }
    linkAfter(line, fresh);
    if (!fresh->next) w->lastLine = fresh;
    w->lineCount++;
    syncSiblingWindows(w, +1);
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

int askWritable(Window* w) {
    showError("File has READ ONLY mode, change to READ/WRITE (Y,N)?");
    if (askYesNo() == 'Y') {
        uint32_t attributes = 0;
        // A file whose text could not be read stays read-only: a save would replace it with
        // the empty text the window holds.
        if ((w->flags & WinUnread) || fileUnreadable(w->fileName) ||
            getFileAttributes(w->fileName, &attributes) != 0 ||
            setFileAttributes(w->fileName, attributes & ~AttrReadOnly) != 0) {
            // The window stays read-only; the message stays on the line so it is seen.
            showError("opening file.");
            return 0;
        }
        w->flags &= ~uint32_t(WinReadOnly);
        drawStatusLine();
        return 1;
    }
    drawStatusLine();
    return 0;
}
