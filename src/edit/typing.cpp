// Typing, NewLine and auto-indent.
#include "edit/typing.h"

#include <cstring>

#include "console/render.h"
#include "core/codes.h"
#include "core/settings.h"
#include "edit/movement.h"
#include "platform/utf8.h"
#include "text/linestore.h"
#include "text/textedit.h"

namespace {
// What every typed character and NewLine ends with.
int closeTyping(Window* w) {
    w->file->changeState = 1;
    syncSiblingWindows(w);
    savePlace(w, 1);
    return ResultDone;
}

// Past the bytes just typed at offset i: a whole character to the right, or, for a mark that
// joined the character before it, where the cursor stood.
void pastTyped(Window* w, uint32_t i, uint32_t n, bool plain) {
    if (plain) {
        moveCommand(w, CsrRight);
        return;
    }
    moveTo(w, w->curLine, 0, columnOfOffset(w, w->curLine, i + n) + 1);
    savePlace(w, 1);
}

// Types the bytes of one character (n of them; `joins`: a mark that joins the character before
// it, which never overwrites).
int typeBytes(Window* w, const char* c, uint32_t n, bool joins) {
    LineNode* line = w->curLine;
    uint32_t i = w->textIndex, length = line->length, cap = lineCapacity(line);
    bool binary = w->flags & WinBinary;
    // One byte below 0x80 is a column of its own in either display: the step is CsrRight.
    bool plain = n == 1 && (static_cast<unsigned char>(c[0]) < 0x80 || !showsUtf8(w));
    if (i > length && !binary) {
        // Typing in blank space past the end pads the line with spaces up to the cursor; a line
        // too short for that grows to the cursor offset + 10.
        if (!textInsert(w, line, w->lineNo, i, c, n, i + 9 + n)) return ResultNoMemory;
        pastTyped(w, i, n, plain);
        w->flags |= WinRedraw;
    } else if (binary && i >= length) {
        // A binary line never changes its length.
    } else {
        if (binary) w->flags &= ~uint32_t(WinInsert);
        bool insert = (w->flags & WinInsert) || joins;
        // Inserting into a full line, or appending to it, grows it by 10. Overwriting replaces
        // the whole character under the cursor.
        uint32_t under = i < length ? charAtOffset(w, line, i).bytes : 0;
        bool typed = insert || i == length ? textInsert(w, line, w->lineNo, i, c, n, cap + 10)
                                           : textReplace(w, line, w->lineNo, i, under, c, n, cap + n);
        if (!typed) return ResultNoMemory;
        pastTyped(w, i, n, plain);
        drawWindowRow(w, w->cursorY);
    }
    return closeTyping(w);
}

int typeByte(Window* w, char c) { return typeBytes(w, &c, 1, false); }

// A character of UTF-8 text: typed whole; in a binary window its bytes replace bytes one by one.
int typeCharacter(Window* w, uint32_t cp) {
    if (!validCodePoint(cp)) return ResultDone;   // (a macro file can hold any number)
    char bytes[4];
    uint32_t n = encodeUtf8(cp, bytes);
    if (w->flags & WinBinary) {
        for (uint32_t k = 0; k < n; k++) {
            int result = typeByte(w, bytes[k]);
            if (result != ResultDone) return result;
        }
        return ResultDone;
    }
    return typeBytes(w, bytes, n, showsUtf8(w) && charWidth(cp) == 0);
}

// Splits the line at the cursor; the new line gets the indentation of this one (autoIndent).
int splitLine(Window* w, bool autoIndent) {
    uint32_t i = w->textIndex;
    uint32_t b = autoIndent && settings.autoIndent ? leadingIndent(w->curLine, i) : 0;
    if (i == b) b = 0;
    if (!textSplit(w, w->curLine, w->lineNo, i, b)) return ResultNoMemory;
    // The indentation's cells: the same on both lines, which start with the same blanks.
    uint32_t cells = b ? columnOfOffset(w, w->curLine, b) : 0;
    w->column = cells + 1;
    w->textIndex = b;
    w->cursorX = cells < w->width ? w->left + cells : w->right;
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
    uint32_t c = commandOf(code);
    // A line break that came from a paste carries its own indentation: no auto-indent.
    if (c == NewLine) return newLine(w, !pasted);
    if (isCharCode(c)) return typeCharacter(w, codePointOf(c));
    if (c >= 0x100) return ResultDone;
    return typeByte(w, char(c));
}

uint32_t leadingIndent(const LineNode* line, uint32_t limit) {
    const char* text = line->text();
    uint32_t k = 0;
    auto blank = [&](uint32_t at) { return text[at] == ' ' || text[at] == '\t'; };
    while (k < limit && k < line->length && blank(k)) k++;
    return k < line->length && !blank(k) ? k : 0;
}
