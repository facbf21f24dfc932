// Bracket matching: the partner of the bracket under the cursor.
#include "tools/bracket.h"

#include <cstdio>
#include <cstring>

#include "console/prompt.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/settings.h"
#include "core/state.h"
#include "edit/movement.h"
#include "text/linestore.h"

namespace {
constexpr const char* kOpeners = "{<[(";
constexpr const char* kClosers = ")]>}";

// The partner of a bracket character, or 0 for any other byte.
char partnerOf(char c) {
    switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    case '<': return '>';
    case '>': return '<';
    default: return 0;
    }
}

// Where the search stands: a line, an offset in it and its line number.
struct Position {
    LineNode* line;
    uint32_t offset;
    uint32_t lineNo;
};

// One character back, across line starts; false at the start of line 1.
bool stepBack(Position& p) {
    while (p.offset == 0) {
        if (!p.line->prev) return false;
        p.line = p.line->prev;
        p.lineNo--;
        p.offset = p.line->length;   // empty lines are passed over
    }
    p.offset--;
    return true;
}

// One character on, across line ends; false at the end of the last line.
bool stepForward(Position& p, uint32_t lineCount) {
    p.offset++;
    while (p.offset >= p.line->length) {
        if (p.lineNo >= lineCount || !p.line->next) return false;
        p.line = p.line->next;
        p.lineNo++;
        p.offset = 0;
        if (p.line->length > 0) break;
    }
    return true;
}

// The partner of the bracket at p, nesting counted; false when the text runs out first.
bool findPartner(Position& p, uint32_t lineCount) {
    char c = p.line->text()[p.offset];
    char partner = partnerOf(c);
    bool backward = std::strchr(kOpeners, partner) != nullptr;
    uint64_t depth = 1;
    for (;;) {
        bool more = backward ? stepBack(p) : stepForward(p, lineCount);
        if (!more) return false;
        char here = p.line->text()[p.offset];
        if (here == partner) depth--;
        else if (here == c) depth++;
        if (depth == 0) return true;
    }
}
}  // namespace

int bracketMatch(Window* w) {
    idleRefresh();
    LineNode* line = w->curLine;
    if (!line || w->textIndex >= line->length || !partnerOf(line->text()[w->textIndex])) {
        char text[64];
        std::snprintf(text, sizeof text, "Can only match these %s %s", kOpeners, kClosers);
        showError(text);
    } else {
        Position p{line, w->textIndex, w->lineNo};
        if (!findPartner(p, w->file->lineCount)) {
            showError("No match");
        } else {
            savePlace(w, 1);
            showMessage("ESC to put cursor on matching brace");
            {
                DisplayScope hint(DispMsgLock);
                moveTo(w, p.line, int32_t(int64_t(p.lineNo) - int64_t(w->lineNo)),
                       columnOfOffset(w, p.line, p.offset) + 1);
                idleRefresh();
                putAttrs(w->cursorX, w->cursorY, 1, settings.blockColour);
            }
            if (readPromptKey() != Abort) {
                displayFlags |= DispStatusDirty;
                dispatch(w, LastPlace);
            }
        }
    }
    displayFlags |= DispStatusDirty;
    w->flags |= WinRedraw;
    return ResultDone;
}
