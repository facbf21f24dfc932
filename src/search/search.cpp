// Search and replace: the commands, the search across lines and the in-line replacement.
#include "search/search.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

#include "console/highlight.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/memory.h"
#include "core/settings.h"
#include "edit/movement.h"
#include "edit/undo.h"
#include "platform/utf8.h"
#include "text/textedit.h"

namespace {
constexpr uint32_t kStringBytes = 261;   // 259 typed characters, 260 picked up from the text
constexpr uint32_t kPromptBytes = 260;   // the input field's buffer: 259 characters
constexpr uint32_t kWordMax = 260;
constexpr char kArrowDown = 0x19, kArrowUp = 0x18;

char searchString[kStringBytes] = "";
char replaceString[kStringBytes] = "";
MatchRecord matchRecord{};

// --- the two engines ------------------------------------------------------------------------

uint32_t findForward(SearchPattern& p, const char* text, uint32_t n) {
    return p.regex ? regexFindForward(p.expression, p.progress, text, n)
                   : plainFindForward(p.plain, text, n);
}

uint32_t findReverse(SearchPattern& p, const char* text, uint32_t length, uint32_t limit) {
    return p.regex ? regexFindReverse(p.expression, p.progress, text, length, limit)
                   : plainFindReverse(p.plain, text, limit);
}

uint32_t matchLength(const SearchPattern& p) {
    return p.regex ? p.progress.matchLength : p.plain.length;
}

bool gaveUp(const SearchPattern& p) { return p.regex && p.progress.gaveUp; }

// --- picking a word up from the text ----------------------------------------------------------

bool isBlank(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Printable ASCII that is neither letter nor digit.
bool isPunctuation(uint8_t c) { return c > ' ' && c < 0x7F && !std::isalnum(c); }

// A NUL ends the word too: the search string could not hold it.
bool isWordByte(uint8_t c) { return c && !isBlank(c) && (c == '_' || !isPunctuation(c)); }

// The word at or after the cursor becomes the search string; false (and nothing changed) when
// there is none in the rest of the line. Forwards the cursor goes just past it.
bool pickWord(Window* w, bool forward) {
    const uint8_t* t = reinterpret_cast<const uint8_t*>(w->curLine->text());
    uint32_t length = w->curLine->length, i = w->textIndex;
    while (i < length && isBlank(t[i])) i++;
    uint32_t start = i;
    while (i < length && i - start < kWordMax && isWordByte(t[i])) i++;
    if (i == start) return false;
    std::memcpy(searchString, t + start, i - start);
    searchString[i - start] = 0;
    // Past the word a character at a time (one of several bytes is one step).
    if (forward)
        for (uint32_t k = w->textIndex; w->textIndex < i && k < i; k++) moveCommand(w, CsrRight);
    return true;
}

// --- prompts and messages -----------------------------------------------------------------------

// The arrow and the label on the cleared message row, the string edited after them; false when
// the user aborted (the string then stays as it was).
bool promptFor(char arrow, const char* label, char* string) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%s", arrow, label);
    showMessage(text);
    return editLine(10, lastRow, string, kPromptBytes, screenCols - 12, EditReplace,
                    settings.statusColour) != Abort;
}

void showTotal(int count, bool tooComplex) {
    char text[96];
    if (tooComplex) {
        std::snprintf(text, sizeof text,
                      "Expression too complex to search. Total replacements: %d.", count);
        showError(text);
    } else {
        std::snprintf(text, sizeof text, "Total replacements: %d.", count);
        showMessage(text);
    }
}

void showNotFound(char arrow, bool automatic, bool tooComplex) {
    char text[kStringBytes + 64];
    if (tooComplex) {
        std::snprintf(text, sizeof text, "%c Expression too complex to search.", arrow);
        showError(text);
    } else if (automatic) {
        std::snprintf(text, sizeof text, "%c Not found: \"%s\"", arrow, searchString);
        showMessage(text);
    } else {
        std::snprintf(text, sizeof text, "%c No match", arrow);
        showError(text);
    }
}

enum class Answer : uint8_t { Yes, No, All, Abort };

Answer askReplace(Window* w, char arrow) {
    char question[64];
    std::snprintf(question, sizeof question, "%c Replace? (Y)es/(N)o/(A)ll/(ESC)ape to abort.",
                  arrow);
    for (;;) {
        showMessage(question);
        setCursor(w->cursorX, w->cursorY);
        uint32_t code = readPromptKey();
        endMatchCells();
        if (code == Abort) return Answer::Abort;
        if (code >= 0x80) continue;   // pasted text and keys of 128 and up ask again
        switch (std::toupper(int(code))) {
        case 'Y': return Answer::Yes;
        case 'N': return Answer::No;
        case 'A': return Answer::All;
        default: break;
        }
    }
}

// The offset a search starts from: the cursor's, or the last byte's when the cursor stands
// beyond the end of the line (one past the last byte is still the cursor's own offset).
uint32_t startOffset(const Window* w) {
    uint32_t length = w->curLine->length;
    if (w->textIndex <= length) return w->textIndex;
    return length ? length - 1 : 0;
}

// The characters of a string as the window shows them (each a cursor step).
uint32_t charactersIn(const Window* w, const char* s) {
    uint32_t count = 0;
    bool utf8 = showsUtf8(w);
    for (size_t i = 0, n = std::strlen(s); i < n; count++) i += charAt(s + i, n - i, utf8).bytes;
    return count;
}

// The match under the view, in the block colour until the next key: drawn now, so that nothing
// drawn later covers it. Only for keys from the keyboard: a macro's searches pass unseen.
void highlightMatch(Window* w, const MatchRecord& r) {
    if (nextCommand != keyboardCommand || !(displayFlags & DispLive) || r.matchLength == 0) return;
    idleRefresh();
    uint32_t cursor0 = w->column - 1;
    uint32_t from = columnOfOffset(w, r.node, r.start);
    uint32_t to = columnOfOffset(w, r.node, r.start + r.matchLength);
    // Screen columns from the cursor's, clipped to the window.
    int64_t x0 = int64_t(w->cursorX) + int64_t(from) - int64_t(cursor0);
    int64_t x1 = int64_t(w->cursorX) + int64_t(to) - int64_t(cursor0);
    if (x0 < int64_t(w->left)) x0 = w->left;
    if (x1 > int64_t(w->right) + 1) x1 = int64_t(w->right) + 1;
    if (x1 <= x0) return;
    showMatchCells(uint32_t(x0), w->cursorY, uint32_t(x1 - x0), settings.blockColour);
}

void moveBy(Window* w, int64_t columns) {
    for (; columns > 0; columns--) moveCommand(w, CsrRight);
    for (; columns < 0; columns++) moveCommand(w, CsrLeft);
}
}  // namespace

// --- searching the file ---------------------------------------------------------------------

bool compileSearch(SearchPattern& p, const char* text, bool forward, bool characters) {
    p.regex = settings.regexSearch;
    bool folded = !settings.caseSensitive;
    if (!p.regex) {
        plainCompile(p.plain, text, uint32_t(std::strlen(text)), forward, folded);
        return true;
    }
    p.progress = RegexSearch{};
    RegexStatus status = regexCompile(p.expression, text, folded, characters);
    if (status == RegexStatus::Ok) return true;
    showError(regexErrorText(status));
    return false;
}

SearchOutcome searchFile(SearchPattern& e, MatchRecord& r, bool forward, bool refuseEmptyAtStart) {
    // An anchored expression matches only at a line's start.
    bool anchored = e.regex && e.expression.program[0];
    LineNode* line = r.node;
    uint32_t lineNo = r.lineNo;
    auto found = [&](uint32_t start) {
        r.node = line;
        r.lineNo = lineNo;
        r.start = start;
        r.matchLength = matchLength(e);
        return SearchOutcome::Found;
    };
    if (!forward) {
        uint32_t limit = anchored && r.start != 0 ? line->length : r.start;
        for (;;) {
            uint32_t at = findReverse(e, line->text(), line->length, limit);
            if (at < limit) return found(at);
            if (gaveUp(e)) return SearchOutcome::GaveUp;
            if (!line->prev) return SearchOutcome::NotFound;
            line = line->prev;
            lineNo--;
            limit = line->length;
        }
    }
    uint32_t offset = r.start;
    // The rest of the start line; an expression's subject ends at a NUL before the offset too.
    bool skipRest = (anchored && offset != 0) ||
                    (e.regex && std::memchr(line->text(), 0, offset));
    if (!skipRest && offset <= line->length) {
        const char* text = line->text() + offset;
        uint32_t n = line->length - offset;
        uint32_t at = findForward(e, text, n);
        if (at == 0 && n > 0 && refuseEmptyAtStart && matchLength(e) == 0)
            at = anchored ? n : 1 + findForward(e, text + 1, n - 1);
        if (at < n) return found(offset + at);
        if (gaveUp(e)) return SearchOutcome::GaveUp;
    }
    for (line = line->next, lineNo++; line; line = line->next, lineNo++) {
        uint32_t n = line->length;
        uint32_t at = findForward(e, line->text(), n);
        if (at < n) return found(at);
        if (gaveUp(e)) return SearchOutcome::GaveUp;
    }
    return SearchOutcome::NotFound;
}

bool replaceMatch(Window* w, const char* replacement, uint32_t n, MatchRecord& r) {
    uint64_t length = uint64_t(r.node->length) + n - r.replaceLength;
    if (length > UINT32_MAX) return false;
    return textReplace(w, r.node, r.lineNo, r.start, r.replaceLength, replacement, n,
                       uint32_t(length), &r.node);
}

// The matches of a line from a first one on, each searched for just past the one before (an
// empty one there passed over), as a replace-all finds them one at a time; the search never sees
// a replacement's bytes either way, as it starts past them. Walked twice over the same bytes with
// the engine in the same state each time (a regular expression's step allowance too), so both
// walks find the same matches, the second in the old bytes wherever the edit put them.
struct LineMatches {
    SearchPattern& e;
    RegexSearch start;        // the engine's state at the first match
    uint32_t first, firstLength;
    uint32_t firstNul;        // an expression's subject ends at a NUL: none is searched after it
    bool anchored;
    const char* replacement;
    uint32_t n;

    // Calls f(at, length) for each match of the text p (the line's bytes from `first` on, `tail`
    // of them; offsets are the line's).
    template <class F> void walk(const char* p, uint32_t tail, F f) {
        e.progress = start;
        uint32_t end = first + tail, at = first, len = firstLength;
        for (;;) {
            f(at, len);
            uint32_t from = at + len;
            if (anchored || from > end || firstNul < from) return;
            uint32_t m = end - from;
            const char* text = p + (from - first);
            uint32_t a = findForward(e, text, m);
            if (a == 0 && m > 0 && matchLength(e) == 0) a = 1 + findForward(e, text + 1, m - 1);
            if (a >= m) return;
            at = from + a;
            len = matchLength(e);
        }
    }
};

// The new bytes from the first match on: the old ones between the matches, the replacement for
// each.
void buildReplaced(void* context, char* out, const char* old, uint32_t oldLength) {
    LineMatches& m = *static_cast<LineMatches*>(context);
    uint32_t last = m.first;
    m.walk(old, oldLength, [&](uint32_t at, uint32_t len) {
        std::memmove(out, old + (last - m.first), at - last);
        out += at - last;
        std::memcpy(out, m.replacement, m.n);
        out += m.n;
        last = at + len;
    });
    std::memmove(out, old + (last - m.first), m.first + oldLength - last);
}

// Every match of r's line from the one at r.start on replaced in one edit of the line's bytes
// (textRebuildTail), so that a line of many matches costs its length, not its matches times its
// length. r.start ends at the start of the last replacement (matchLength that match's); the
// matches replaced, or -1 when out of memory (the line as it was). A search that gave up ends
// the run where it did, as it would have ended the loop.
int64_t replaceRestOfLine(Window* w, SearchPattern& e, MatchRecord& r, const char* replacement, uint32_t n) {
    const char* p = r.node->text();
    uint32_t length = r.node->length;
    const void* nul = e.regex ? std::memchr(p, 0, length) : nullptr;
    LineMatches m{e, e.progress, r.start, r.matchLength,
                  nul ? uint32_t(static_cast<const char*>(nul) - p) : length,
                  e.regex && e.expression.program[0], replacement, n};
    // First the count and the new length.
    int64_t count = 0, growth = 0;
    uint32_t lastStart = 0, lastLength = 0;
    m.walk(p + r.start, length - r.start, [&](uint32_t at, uint32_t len) {
        growth += int64_t(n) - int64_t(len);
        lastStart = uint32_t(int64_t(at) + growth - int64_t(n) + int64_t(len));
        lastLength = len;
        count++;
    });
    RegexSearch after = e.progress;
    after.end = nullptr;   // (what it knew of the line's bytes is about to go)
    int64_t newLength = int64_t(length - r.start) + growth;
    if (uint64_t(r.start) + uint64_t(newLength) > kLineMax) return -1;
    if (!textRebuildTail(w, r.node, r.lineNo, r.start, uint32_t(newLength), buildReplaced, &m, &r.node)) {
        e.progress = after;
        return -1;
    }
    e.progress = after;
    r.start = lastStart;
    r.matchLength = lastLength;
    return count;
}

// --- the commands ---------------------------------------------------------------------------

int searchCommand(Window* w, uint32_t code) {
    bool forward =
        code == NextMatch || code == SearchFwd || code == ReplaceFwd || code == AutoSearchFwd;
    bool replacing = code == ReplaceFwd || code == ReplaceRev;
    bool automatic = code == AutoSearchFwd || code == AutoSearchRev;
    char arrow = forward ? kArrowDown : kArrowUp;

    if (automatic) {
        if (!pickWord(w, forward)) {
            showMessage("No search string set");
            return ResultDone;
        }
    } else if (code != NextMatch && code != PrevMatch) {
        if (!promptFor(arrow, replacing ? " Replace: " : " Search : ", searchString) ||
            (replacing && !promptFor(arrow, " With   : ", replaceString))) {
            showAborted();
            return ResultDone;
        }
    }
    SearchPattern pattern;
    // In UTF-8 text an expression's . and classes take whole characters; plain text is bytes.
    if (!compileSearch(pattern, searchString, forward, showsUtf8(w))) return ResultDone;

    int count = 0;
    bool tooComplex = false;
    std::optional<DisplayScope> quiet;   // after All: nothing is drawn until the command ends
    if (!searchString[0]) {
        showMessage("No search string set");
        beep();
    } else {
        const uint32_t replacementLength = uint32_t(std::strlen(replaceString));
        bool all = false;
        // After a match was dealt with, an empty match where the cursor then stands is passed
        // over, so that a replace loop always gets on.
        bool refuseEmpty = false;
        // Forwards, the byte just past what was dealt with: where the cursor's column maps to an
        // earlier byte (a mark that joined the replacement's last character), the search still
        // goes on from there, never again over the same text.
        const LineNode* resumeLine = nullptr;
        uint32_t resumeAt = 0;
        for (;;) {
            MatchRecord& r = matchRecord;
            r.node = w->curLine;
            r.lineNo = w->lineNo;
            r.start = startOffset(w);
            if (forward && resumeLine == w->curLine && resumeAt > r.start && resumeAt <= w->curLine->length)
                r.start = resumeAt;
            resumeLine = nullptr;
            SearchOutcome outcome = searchFile(pattern, r, forward, refuseEmpty && forward);
            if (outcome != SearchOutcome::Found) {
                tooComplex = outcome == SearchOutcome::GaveUp;
                if (replacing) break;
                // The word's search goes back onto the word it went past.
                if (automatic && forward) moveBy(w, -int64_t(charactersIn(w, searchString)));
                showNotFound(arrow, automatic, tooComplex);
                return ResultDone;
            }
            moveTo(w, r.node, int32_t(int64_t(r.lineNo) - int64_t(w->lineNo)),
                   columnOfOffset(w, r.node, forward ? r.start + r.matchLength : r.start) + 1);
            if (all) {
                if (!quiet) quiet.emplace(0, DispLive);
            } else {
                w->flags |= WinRedraw;
            }
            if (!all) highlightMatch(w, r);
            if (!replacing) {
                char text[16];
                std::snprintf(text, sizeof text, "%c Match found", arrow);
                showMessage(text);
                return ResultDone;
            }
            Answer answer = all ? Answer::All : askReplace(w, arrow);
            if (answer == Answer::Abort) {
                // The loop ends; the command ends as every replace does, with the total.
                showAborted();
                break;
            }
            refuseEmpty = true;
            if (answer == Answer::No) {
                resumeLine = r.node;
                resumeAt = r.start + r.matchLength;
                continue;
            }
            all = answer == Answer::All;
            w->file->changeState = 1;
            if (all && forward) {
                // The rest of the line at once; the search goes on from past it.
                int64_t replaced = replaceRestOfLine(w, pattern, r, replaceString, replacementLength);
                if (replaced < 0) {
                    w->flags |= WinRedraw;   // what was replaced unseen must be drawn
                    return ResultNoMemory;
                }
                count += int(replaced);
                moveTo(w, w->curLine, 0, columnOfOffset(w, w->curLine, r.start + replacementLength) + 1);
                continue;
            }
            count++;
            r.replaceLength = r.matchLength;
            if (!replaceMatch(w, replaceString, replacementLength, r)) {
                w->flags |= WinRedraw;   // what was replaced unseen must be drawn
                return ResultNoMemory;
            }
            CellLayout l = layoutOf(w);
            if (forward && (l.utf8 || l.tabs))   // just past the replacement, its cells counted
                moveTo(w, w->curLine, 0, columnOfOffset(w, w->curLine, r.start + replacementLength) + 1);
            else if (forward)
                moveBy(w, int64_t(replacementLength) - int64_t(r.matchLength));
            resumeLine = r.node;
            resumeAt = r.start + replacementLength;
            // Each confirmed replacement is a step of undo; after All the rest make one.
            if (answer == Answer::Yes) endUndoStep(w);
        }
    }
    if (replacing) {
        showTotal(count, tooComplex);
        w->flags |= WinRedraw;
    }
    return ResultDone;
}

bool isSearchCode(uint32_t code) {
    switch (code) {
    case PrevMatch:
    case NextMatch:
    case SearchFwd:
    case SearchRev:
    case ReplaceFwd:
    case ReplaceRev:
    case AutoSearchFwd:
    case AutoSearchRev: return true;
    default: return false;
    }
}

int searchGroup(Window* w, uint32_t code) {
    if ((code == ReplaceFwd || code == ReplaceRev) && (w->flags & WinReadOnly)) return ResultDone;
    int result = searchCommand(w, code);
    // The other windows on the file follow what the search found or changed.
    syncSiblingWindows(w);
    return result;
}

void resetSearch() {
    searchString[0] = replaceString[0] = 0;
    matchRecord = MatchRecord{};
}
