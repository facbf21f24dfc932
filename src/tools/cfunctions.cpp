// C function list: a small lexer and an eight-state machine over its tokens, not a C parser. A
// definition is an identifier, a parenthesised list, then anything but a comma, a semicolon or
// a line end, outside every brace block; a define directive contributes its macro's name.
#include "tools/cfunctions.h"

#include <algorithm>
#include <cstring>

#include "console/layout.h"
#include "console/prompt.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/memory.h"
#include "core/state.h"
#include "edit/movement.h"
#include "text/lineindex.h"
#include "text/linestore.h"

namespace {
constexpr int kEndOfText = -1;
constexpr uint32_t kSortedPrefix = 60;   // characters the sort compares

enum Token {
    TokIdentifier, TokComma, TokSemicolon, TokDirective, TokOpenParen, TokCloseParen,
    TokOpenBrace, TokCloseBrace, TokNewline, TokEnd,
};

// The scanner's position in the line list and what it last read.
struct Scanner {
    const LineNode* line;
    uint32_t offset;
    uint32_t lineIndex;      // 0-based
    int32_t column;          // characters read so far on this line (briefly -1 after a push-back)
    char identifier[kFunctionName];
    uint32_t identifierLength;
};

// The next byte; a line end reads as a newline; kEndOfText after the last line.
int readChar(Scanner& s) {
    if (s.offset < s.line->length) return static_cast<unsigned char>(s.line->text()[s.offset++]);
    if (!s.line->next) return kEndOfText;
    s.line = s.line->next;
    s.offset = 0;
    s.lineIndex++;
    return '\n';
}

// One character back; at the start of a line back onto the previous line's end, so that the
// newline is read again.
void pushBack(Scanner& s) {
    if (s.offset > 0) {
        s.offset--;
    } else if (s.line->prev) {
        s.line = s.line->prev;
        s.offset = s.line->length;
        s.lineIndex--;
    }
}

bool isIdentifierChar(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Keeps the first 63 characters of an identifier; the rest is read and dropped.
void appendIdentifier(Scanner& s, int c) {
    if (s.identifierLength + 1 < kFunctionName) s.identifier[s.identifierLength++] = char(c);
}

Token nextToken(Scanner& s) {
    enum { Normal, InString, InCharacter, InIdentifier, InBlockComment, InLineComment };
    int state = Normal;
    for (;;) {
        int c = readChar(s);
        if (c == kEndOfText) return TokEnd;   // an identifier being read is dropped
        if (c == '\n') s.column = 0;
        else s.column++;
        switch (state) {
        case Normal:
            switch (c) {
            case '\n': return TokNewline;
            case '"': state = InString; break;
            case '\'': state = InCharacter; break;
            case '#':
                if (s.column == 1) return TokDirective;
                break;
            case '(': return TokOpenParen;
            case ')': return TokCloseParen;
            case '{': return TokOpenBrace;
            case '}': return TokCloseBrace;
            case ',': return TokComma;
            case ';': return TokSemicolon;
            case '/': {
                int d = readChar(s);
                if (d == kEndOfText) return TokEnd;
                if (d == '*' || d == '/') {
                    s.column++;
                    state = d == '*' ? InBlockComment : InLineComment;
                } else {
                    pushBack(s);   // a lone slash is ignored
                }
                break;
            }
            case '\\':
                // The escaped character does not count in the column.
                if (readChar(s) == kEndOfText) return TokEnd;
                break;
            default:
                if (isIdentifierChar(c)) {
                    state = InIdentifier;
                    s.identifierLength = 0;
                    appendIdentifier(s, c);
                }
                break;
            }
            break;
        case InString:
        case InCharacter:
            if (c == (state == InString ? '"' : '\'')) state = Normal;
            else if (c == '\\' && readChar(s) == kEndOfText) return TokEnd;
            break;
        case InIdentifier:
            if (isIdentifierChar(c)) {
                appendIdentifier(s, c);
                break;
            }
            pushBack(s);
            s.column--;
            s.identifier[s.identifierLength] = 0;
            return TokIdentifier;
        case InBlockComment:
            if (c == '*') {
                int d = readChar(s);
                if (d == kEndOfText) return TokEnd;
                if (d == '/') {
                    s.column++;
                    state = Normal;
                } else {
                    pushBack(s);
                }
            }
            break;
        case InLineComment:
            if (c == '\n') state = Normal;   // the line end of a line comment is no token
            break;
        }
    }
}

// Appends a record; false when the list could not grow.
bool record(CFunctionList* list, const char* name, uint32_t line) {
    if (list->count == list->capacity) {
        // Doubling keeps a file with thousands of defines from copying its list each time.
        uint32_t grown = list->capacity ? list->capacity * 2 : 16;
        if (grown <= list->capacity) return false;
        void* block = memRealloc(list->records, size_t(grown) * sizeof(CFunction));
        if (!block) return false;
        list->records = static_cast<CFunction*>(block);
        list->capacity = grown;
    }
    CFunction& r = list->records[list->count++];
    // Names are cut to the record's field; the rest of the field stays NUL.
    std::memset(r.name, 0, sizeof r.name);
    std::memcpy(r.name, name, strnlen(name, kFunctionName - 1));
    r.line = line;
    return true;
}

int lowered(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : static_cast<unsigned char>(c); }

// strnicmp over the sorted prefix.
int compareNames(const char* a, const char* b) {
    for (uint32_t i = 0; i < kSortedPrefix; i++) {
        int x = lowered(a[i]), y = lowered(b[i]);
        if (x != y) return x - y;
        if (x == 0) return 0;
    }
    return 0;
}

// Brings the chosen line (a 0-based index used as a 1-based line number) to the window's top.
// One move, found through the line index, ends where stepping there line by line would: on the
// target (line 1 for index 0, at most the last line), in the same column.
void jumpTo(Window* w, uint32_t target) {
    if (target < 1) target = 1;
    if (target > w->file->lineCount) target = w->file->lineCount;
    if (target != w->lineNo)
        moveTo(w, lineAt(w, target), int32_t(int64_t(target) - int64_t(w->lineNo)), w->column);
    dispatch(w, StartOfLine);
    dispatch(w, MakeTopLine);
}
}  // namespace

bool scanCFunctions(const LineNode* first, CFunctionList* list) {
    if (!first) return true;
    Scanner s{};
    s.line = first;
    int state = 0;
    uint64_t parens = 0, braces = 0;
    char candidate[kFunctionName] = "";
    for (;;) {
        Token t = nextToken(s);
        if (t == TokEnd) return true;
        bool ok = true;
        switch (state) {
        case 0:   // outside
            if (t == TokIdentifier) state = 1;
            else if (t == TokDirective) state = 5;
            else if (t == TokOpenBrace) state = 4, braces = 1;
            break;
        case 1:   // after an identifier
            if (t == TokIdentifier || t == TokNewline) break;
            if (t == TokOpenParen) {
                std::memcpy(candidate, s.identifier, sizeof candidate);
                state = 3;
                parens = 1;
            } else {
                state = 0;
            }
            break;
        case 2:   // after a parameter list
            if (t == TokNewline) break;
            if (t == TokComma || t == TokSemicolon) {   // a declaration or a call
                state = 0;
                break;
            }
            ok = record(list, candidate, s.lineIndex);
            if (t == TokOpenBrace) state = 4, braces = 1;
            else state = 0;
            break;
        case 3:   // inside parentheses
            if (t == TokOpenParen) parens++;
            else if (t == TokCloseParen && --parens == 0) state = 2;
            break;
        case 4:   // inside braces
            if (t == TokOpenBrace) braces++;
            else if (t == TokCloseBrace && --braces == 0) state = 0;
            break;
        case 5:   // after a directive mark
            state = t == TokIdentifier && std::strcmp(s.identifier, "define") == 0 ? 6 : 7;
            break;
        case 6:   // after "define": the macro's name
            ok = record(list, s.identifier, s.lineIndex);
            state = 7;
            break;
        default:   // the rest of a directive line
            if (t == TokNewline) state = 0;
            break;
        }
        if (!ok) {
            freeCFunctions(list);
            return false;
        }
    }
}

void sortCFunctions(CFunctionList* list) {
    std::sort(list->records, list->records + list->count,
              [](const CFunction& a, const CFunction& b) { return compareNames(a.name, b.name) < 0; });
}

uint32_t shownCFunctions(const CFunctionList* list, const char* shown[kFunctionsShown],
                         uint32_t* width) {
    uint32_t n = std::min(list->count, kFunctionsShown);
    *width = 0;
    for (uint32_t i = 0; i < n; i++) {
        shown[i] = list->records[i].name;
        uint32_t length = uint32_t(std::strlen(shown[i]));
        if (*width < length) *width = length + 2;
    }
    return n;
}

void freeCFunctions(CFunctionList* list) {
    memFree(list->records);
    *list = CFunctionList{};
}

int cFunctionList(Window* w) {
    showPleaseWait();
    CFunctionList list{};
    bool built;
    {
        DisplayScope wait(DispMsgLock);
        built = scanCFunctions(w->file->firstLine, &list);
    }
    if (!built) {
        showError("Not enough memory to build function list");
        return ResultDone;
    }
    sortCFunctions(&list);
    const char* shown[kFunctionsShown];
    uint32_t width;
    uint32_t count = shownCFunctions(&list, shown, &width);
    showMessage("Select C function to goto,   ESC to abort");
    {
        DisplayScope hint(DispMsgLock);
        uint32_t chosen = pickFromList(shown, nullptr, count, sizeof shown[0], width);
        DisplayScope quiet(0, DispLive);   // the moves are drawn once, at the end
        if (chosen < count) jumpTo(w, list.records[chosen].line);
    }
    freeCFunctions(&list);
    // The box may have covered the other windows of the screen and their separators.
    redrawScreen();
    drawSeparators();
    w->flags |= WinRedraw;
    return ResultDone;
}
