// Messages, prompts, the input field and the pick list.
#include "console/prompt.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/keyboard.h"
#include "console/layout.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/utf8.h"

namespace {
FieldKey fieldKey = {};

// The prompts waiting for keys, outermost first: how each draws itself again after a resize.
struct PromptHook {
    PromptRedraw redraw;
    void* context;
};
constexpr int kPromptDepth = 8;
PromptHook prompts[kPromptDepth];
int promptDepth = 0;

bool abandoned = false;   // a prompt found no room after a resize (abandonPrompt)

// The message row a prompt or a key sequence holds, carried over a resize.
constexpr uint32_t kCarriedCells = 1024;
Cell carriedCells[kCarriedCells];
}  // namespace

PromptFrame::PromptFrame(PromptRedraw redraw, void* context) {
    if (promptDepth < kPromptDepth) prompts[promptDepth] = PromptHook{redraw, context};
    promptDepth++;
}

PromptFrame::~PromptFrame() {
    if (promptDepth > 0) promptDepth--;
}

void applyConsoleEvents(uint32_t events) {
    bool carry = (events & EventResize) && (displayFlags & DispMsgLock) && currentWindow &&
                 currentWindow != shellWindow;
    uint32_t carried = 0;
    if (carry) {
        carried = screenCols < kCarriedCells ? screenCols : kCarriedCells;
        for (uint32_t c = 0; c < carried; c++) carriedCells[c] = cellAt(c, lastRow);
    }
    handleConsoleEvents(events);
    if (!(events & EventResize) || (promptDepth == 0 && !carry)) return;
    if (!currentWindow) return;
    if (currentWindow != shellWindow) {
        // The text under the prompt first, then the prompt's row, then the prompts themselves.
        redrawPendingWindows();
        if (carry) {
            uint32_t n = carried < screenCols ? carried : screenCols;
            for (uint32_t c = 0; c < n; c++) putCell(c, lastRow, carriedCells[c]);
        }
    }
    // (On the shell screen that is the command line, kept inside the smaller console.)
    for (int i = 0; i < promptDepth && i < kPromptDepth; i++)
        if (prompts[i].redraw) prompts[i].redraw(prompts[i].context);
}

void abandonPrompt() { abandoned = true; }

bool takeAbandonedPrompt() {
    bool was = abandoned;
    abandoned = false;
    return was;
}

FieldKey setFieldKey(FieldKey key) {
    FieldKey replaced = fieldKey;
    fieldKey = key;
    return replaced;
}

void showMessage(const char* text) {
    if ((displayFlags & DispMsgLock) || (currentWindow && currentWindow == shellWindow)) return;
    putBlanks(0, lastRow, screenCols, settings.statusColour);
    putText(0, lastRow, text, std::strlen(text), screenCols, settings.statusColour);
    displayFlags |= DispStatusDirty;
}

void showError(const char* text) {
    beep();
    showMessage(text);
}

void showAborted() { showMessage("Command aborted"); }
void showPleaseWait() { showMessage("Please Wait..."); }

namespace {
const char* fitName(char* out, size_t size, uint32_t room, const char* format, const char* name,
                    const char* extra) {
    int fixed = std::snprintf(nullptr, 0, format, "", extra);
    size_t length = std::strlen(name);
    char cut[kNameMax + 4];
    const char* shown = name;
    // Room is counted in cells: a name shows as the text does.
    if (fixed >= 0 && size_t(fixed) + textCells(name, length) > room) {
        size_t avail = room > size_t(fixed) ? room - size_t(fixed) : 0;
        uint32_t keep = uint32_t(avail > 3 ? avail - 3 : 0);
        std::snprintf(cut, sizeof cut, "...%s", name + textTail(name, length, keep));
        shown = cut;
    }
    std::snprintf(out, size, format, shown, extra);
    return out;
}
}  // namespace

const char* nameMessage(char* out, size_t size, const char* format, const char* name,
                        const char* extra) {
    return fitName(out, size, messageRoom(), format, name, extra);
}

const char* nameQuestion(char* out, size_t size, const char* format, const char* name) {
    return fitName(out, size, screenCols, format, name, "");
}

void reportOutOfMemory() {
    if (currentWindow && currentWindow != shellWindow) {
        showError("*** Not Enough Memory ***");
        return;
    }
    beep();
    platformWriteNormal("\r\n*** Not Enough Memory ***");
}

uint32_t readPromptKey() {
    DisplayScope prompt(DispMsgLock | DispRawKey);
    return nextCommand();
}

namespace {
int askQuestion(bool abortable) {
    PromptFrame frame(nullptr, nullptr);   // the question is the message row, carried as it is
    for (;;) {
        uint32_t code = readPromptKey();
        if (code & CodePasted) continue;   // a paste never answers a question
        if (code < 0x100) {
            int c = std::toupper(int(code));
            if (c == 'Y' || c == 'N') return c;
        }
        if (abortable && code == Abort) return 0;
        beep();
    }
}
}  // namespace

int askYesNo() { return askQuestion(false); }
int askYesNoOrAbort() { return askQuestion(true); }

namespace {
// The input field's private copy of the text: edits reach the caller only when the input ends
// with a code other than Abort.
char fieldText[kNameMax];
// The pick list's type-ahead characters, and for each the bytes of the character it ends (so
// DelLastChar takes a character of several bytes back whole).
char typed[kNameMax];
uint8_t typedStep[kNameMax];

bool isUpperCaseable(uint32_t c) { return c >= 'a' && c <= 'z'; }

// The input field being edited.
struct Field {
    uint32_t col, row, width;
    bool onLastRow, toEdge;   // where a resize puts it: the new last row, the new right edge
    uint32_t length, cursor, offset;
    uint8_t attr;
};

// The field's text is shown as windows show theirs: cursor and offset are bytes, always at a
// character's start; a step is a whole character.
uint32_t charBytesAt(const Field& f, uint32_t at) {
    return at < f.length ? charAt(fieldText + at, f.length - at, utf8Display()).bytes : 1;
}

uint32_t charStartBefore(const Field& f, uint32_t at) {
    uint32_t start = 0;
    for (uint32_t i = 0; i < at;) {
        start = i;
        i += charBytesAt(f, i);
    }
    return start;
}

// Cells from the offset to the cursor (the cursor's place in the field).
uint32_t cursorCells(const Field& f) { return textCells(fieldText + f.offset, f.cursor - f.offset); }

void drawField(const Field& f) {
    uint32_t shown = f.length > f.offset
                         ? putText(f.col, f.row, fieldText + f.offset, f.length - f.offset, f.width, f.attr)
                         : 0;
    putBlanks(f.col + shown, f.row, f.width - shown, f.attr);
}

// Keeps the cursor inside the field's window on the text.
void scrollField(Field& f) {
    if (f.offset > f.cursor) f.offset = f.cursor;
    else if (!utf8Display() && f.offset + f.width <= f.cursor) f.offset = f.cursor + 1 - f.width;
    else
        while (f.offset < f.cursor && cursorCells(f) + 1 > f.width) f.offset += charBytesAt(f, f.offset);
}

// After a resize: the field on the new console, with what was typed so far.
void redrawField(void* context) {
    Field& f = *static_cast<Field*>(context);
    if (f.onLastRow) f.row = lastRow;
    if (f.row > lastRow) f.row = lastRow;
    if (f.col >= screenCols) f.col = screenCols - 1;
    uint32_t room = screenCols - f.col;
    f.width = f.toEdge || f.width > room ? room : f.width;
    scrollField(f);
    drawField(f);
    setCursor(f.col + cursorCells(f), f.row);
}
}  // namespace

uint32_t editLine(uint32_t col, uint32_t row, char* buffer, uint32_t size, uint32_t width,
                  uint32_t options, uint8_t attr) {
    if (size <= 1 || size > kNameMax) return Abort;
    const uint32_t max = size - 1;

    uint32_t textLength = 0;
    while (textLength <= max && buffer[textLength]) textLength++;
    if (textLength > max) textLength = 0;   // a preset that does not fit is dropped, not cut
    std::memcpy(fieldText, buffer, textLength);

    // The field never runs past the right edge, so the cursor always stays on screen.
    Field f{col, row, width, row == lastRow, col + width >= screenCols, textLength, textLength, 0,
            attr};
    if (col < screenCols) f.width = std::min(f.width, screenCols - col);
    if (f.width == 0) f.width = 1;
    f.offset = f.width > f.cursor ? 0 : f.cursor - f.width + 1;
    uint32_t& length = f.length;
    uint32_t& cursor = f.cursor;
    bool replace = options & EditReplace;
    bool insert = true;

    displayFlags &= ~DispStatusDirty;
    uint32_t savedCol, savedRow;
    getCursor(&savedCol, &savedRow);
    DisplayScope lock(DispMsgLock);
    PromptFrame frame(redrawField, &f);

    auto giveBack = [&] {
        std::memcpy(buffer, fieldText, length);
        buffer[length] = 0;
    };

    uint32_t code;
    for (;;) {
        scrollField(f);
        drawField(f);
        setCursor(f.col + cursorCells(f), f.row);

        code = nextCommand();
        bool keepReplace = false;
        bool ends = false;
        if (code & CodePasted) {
            // Pasted text is typed; a pasted line break is not an Enter and ends nothing.
            code &= ~CodePasted;
            if ((code >= 0x100 && !isCharCode(code)) || code == '\r' || code == '\n') code = NullCmd;
        }
        switch (code) {
        case CsrRight:
            if (cursor < length) cursor += charBytesAt(f, cursor);
            break;
        case CsrLeft:
            if (cursor > 0) cursor = charStartBefore(f, cursor);
            break;
        case StartOfLine: cursor = 0; break;
        case EndOfLine: cursor = length; break;
        case DelCurChar:
            if (cursor < length) {
                uint32_t k = charBytesAt(f, cursor);
                std::memmove(fieldText + cursor, fieldText + cursor + k, length - cursor - k);
                length -= k;
            }
            break;
        case DelLastChar:
            if (cursor > 0) {
                uint32_t start = charStartBefore(f, cursor), k = cursor - start;
                std::memmove(fieldText + start, fieldText + cursor, length - cursor);
                length -= k;
                cursor = start;
                if (f.offset > cursor) f.offset = cursor;
            }
            break;
        case DelLine:
            length = 0;
            cursor = 0;
            break;
        case ToggleIns: insert = !insert; break;
        case NewLine:
            giveBack();
            ends = true;
            break;
        case CsrUp:
        case CsrDn:
            if (options & EditVertExit) {
                giveBack();
                ends = true;
            } else {
                beep();
            }
            break;
        case DOSToggle:
            if (options & EditShellExit) {
                giveBack();
                ends = true;
            } else {
                beep();
            }
            break;
        case Abort: ends = true; break;
        case NullCmd: keepReplace = true; break;
        default: {
            if (fieldKey.act && code == fieldKey.code) {
                giveBack();
                DisplayScope message(0, DispMsgLock);
                fieldKey.act();
                break;
            }
            uint32_t c = code;
            if ((options & EditDigits) && (c < '0' || c > '9')) {
                beep();
                keepReplace = c >= 0x100;
                break;
            }
            if ((options & EditUpper) && isUpperCaseable(c)) c -= 'a' - 'A';
            if (isCharCode(c) && !(options & EditDigits) && validCodePoint(codePointOf(c))) {
                // A character of several bytes goes in whole, or not at all.
                char bytes[4];
                uint32_t n = encodeUtf8(codePointOf(c), bytes);
                if (replace) length = cursor = f.offset = 0;
                uint32_t over = insert || cursor == length ? 0 : charBytesAt(f, cursor);
                if (length - over + n > max) {
                    beep();
                    break;
                }
                std::memmove(fieldText + cursor + n, fieldText + cursor + over, length - cursor - over);
                std::memcpy(fieldText + cursor, bytes, n);
                length = length - over + n;
                cursor += n;
                break;
            }
            if (c >= 0x100) {
                beep();
                keepReplace = true;
                break;
            }
            if (c == 0) {   // a NUL would end the text early
                beep();
                break;
            }
            if (cursor >= max && !replace) {
                beep();
                break;
            }
            if (replace) length = cursor = f.offset = 0;
            if (insert) {
                if (length >= max) {
                    beep();
                    break;
                }
                std::memmove(fieldText + cursor + 1, fieldText + cursor, length - cursor);
                fieldText[cursor] = char(c);
                length++;
            } else if (cursor < length && charBytesAt(f, cursor) > 1) {
                uint32_t over = charBytesAt(f, cursor);   // the whole character under the cursor
                std::memmove(fieldText + cursor + 1, fieldText + cursor + over, length - cursor - over);
                fieldText[cursor] = char(c);
                length -= over - 1;
            } else {
                fieldText[cursor] = char(c);
                if (cursor == length) length++;
            }
            cursor++;
            break;
        }
        }
        if (ends) break;
        if (!keepReplace) replace = false;
    }
    lock.end();   // the caller's hold on the row, if it had one, is back

    setCursor(savedCol, savedRow);
    displayFlags |= DispStatusDirty;
    return code;
}

namespace {
// Geometry, items and selection of the pick list being shown.
struct PickList {
    const char* base;
    const char* const* messages;
    uint32_t count, stride, wanted;   // wanted: the width asked for
    uint32_t width, left, top, visible;
    uint32_t f = 0, s = 0, t = 0;     // first shown index, selected row, type-ahead length
};

const char* itemName(const PickList& p, uint32_t i) {
    const char* name;
    std::memcpy(&name, p.base + size_t(i) * p.stride, sizeof name);
    return name ? name : "";
}

// One row of the interior: a blank, the name cut to the list's width, blanks to the frame.
void drawItem(const PickList& p, uint32_t index, uint32_t k, uint8_t attr) {
    const char* name = itemName(p, index);
    uint32_t r = p.top + 1 + k;
    putChars(p.left + 1, r, " ", 1, attr);
    uint32_t n = putText(p.left + 2, r, name, std::strlen(name), p.width, attr);
    putBlanks(p.left + 2 + n, r, p.width - n, attr);
}

void blankInterior(const PickList& p) {
    fillRect(p.left + 1, p.top + 1, p.visible, p.width + 1, ' ', settings.textColour);
}

// The box for the console as it is now, centred; the selected item stays selected.
void placeList(PickList& p) {
    // A list wider than the console is narrowed; its names are cut to the new width.
    p.width = p.wanted + 3 > screenCols ? (screenCols > 3 ? screenCols - 3 : 1) : p.wanted;
    uint32_t h = lastRow > 5 ? lastRow - 2 : 3;
    uint32_t w = p.width + 3;
    p.visible = h - 2;
    p.left = lastCol / 2 > w / 2 ? lastCol / 2 - w / 2 : 0;
    p.top = lastRow / 2 > h / 2 ? lastRow / 2 - h / 2 : 0;
    if (p.s >= p.visible) {
        p.f += p.s - (p.visible - 1);
        p.s = p.visible - 1;
    }
}

void drawFrame(const PickList& p) {
    drawBox(p.left, p.top, p.visible + 2, p.width + 3, FrameDouble, settings.borderColour);
    blankInterior(p);
}

void drawItems(const PickList& p) {
    for (uint32_t k = 0; k < p.visible && p.f + k < p.count; k++)
        drawItem(p, p.f + k, k, settings.textColour);
}

void showSelection(const PickList& p) {
    if (p.count > 0) {
        if (p.messages) {
            DisplayScope message(0, DispMsgLock);
            showMessage(p.messages[p.f + p.s] ? p.messages[p.f + p.s] : "");
        }
        putAttrs(p.left + 1, p.top + 1 + p.s, p.width + 1, settings.blockColour);
    }
    uint32_t cells = 0;   // the cursor follows the typed characters as they are drawn
    for (uint32_t i = 0; i < p.t;) {
        CharSpan c = charAt(typed + i, p.t - i, utf8Display());
        cells += c.cells;
        i += c.bytes;
    }
    setCursor(std::min(p.left + 2 + cells, p.left + 1 + p.width), p.top + 1 + p.s);
    showCursor();
}

// After a resize: the whole list again, centred on the new console.
void redrawList(void* context) {
    PickList& p = *static_cast<PickList*>(context);
    placeList(p);
    drawFrame(p);
    drawItems(p);
    showSelection(p);
}

bool startsWithTyped(const char* name, uint32_t t) {
    for (uint32_t i = 0; i < t; i++) {
        int a = std::tolower(static_cast<unsigned char>(name[i]));
        int b = std::tolower(static_cast<unsigned char>(typed[i]));
        if (a != b || name[i] == 0) return false;
    }
    return true;
}

// First item starting with the type-ahead text, or count when none does.
uint32_t findTyped(const PickList& p, uint32_t t) {
    for (uint32_t i = 0; i < p.count; i++)
        if (startsWithTyped(itemName(p, i), t)) return i;
    return p.count;
}
}  // namespace

uint32_t pickFromList(const void* items, const char* const* messages, uint32_t count,
                      uint32_t stride, uint32_t width) {
    uint32_t savedCol, savedRow;
    getCursor(&savedCol, &savedRow);

    // 0xFFFF is the abort: no index offered may be mistaken for it.
    if (count > kPickAborted) count = kPickAborted;
    PickList p{static_cast<const char*>(items), messages, count, stride, width, 0, 0, 0, 0};
    placeList(p);
    drawFrame(p);

    uint32_t& f = p.f;
    uint32_t& s = p.s;
    uint32_t& t = p.t;
    bool drawAll = true, blank = false;
    uint32_t shownS = 0;
    uint32_t result;
    PromptFrame frame(redrawList, &p);
    for (;;) {
        if (blank) blankInterior(p);
        if (drawAll) {
            drawItems(p);
        } else if (s != shownS) {
            putAttrs(p.left + 1, p.top + 1 + shownS, p.width + 1, settings.textColour);
        }
        drawAll = blank = false;
        showSelection(p);

        uint32_t code = nextCommand();
        shownS = s;   // a resize meanwhile drew the list as it is now
        if (code & CodePasted) continue;   // a paste never chooses
        const uint32_t last = count ? count - 1 : 0;   // index of the last item
        bool done = false;
        switch (code) {
        case CsrUp:
            t = 0;
            if (s > 0) {
                s--;
            } else if (f > 0) {
                f--;
                scrollRegion(p.left + 1, p.top + 2, p.left + 1 + p.width, p.top + p.visible, false,
                             settings.textColour);
                drawItem(p, f, 0, settings.blockColour);
                if (p.visible > 1) drawItem(p, f + 1, 1, settings.textColour);
            }
            break;
        case CsrDn:
            t = 0;
            if (count == 0) break;
            if (s + 1 < p.visible && f + s < last) {
                s++;
            } else if (f + s < last) {
                f++;
                scrollRegion(p.left + 1, p.top + 1, p.left + 1 + p.width, p.top + p.visible - 1,
                             true, settings.textColour);
                if (s > 0) drawItem(p, f + s - 1, s - 1, settings.textColour);
                drawItem(p, f + s, s, settings.blockColour);
            }
            break;
        case PageUp:
            t = 0;
            if (f < p.visible) f = 0;
            else f -= f % p.visible ? f % p.visible : p.visible;
            drawAll = true;
            break;
        case PageDn:
            t = 0;
            if (f + p.visible < count) {
                f = (f / p.visible + 1) * p.visible;
                if (f + s > last) s = last - f;
                if (f + p.visible >= count) blank = true;
                drawAll = true;
            }
            break;
        case StartOfLine:
            t = 0;
            s = 0;
            break;
        case EndOfLine:
            t = 0;
            if (count == 0) break;
            s = f + p.visible < count ? p.visible - 1 : last - f;
            break;
        case NewLine:
            result = count ? f + s : kPickAborted;   // an empty list offers nothing to choose
            done = true;
            break;
        case Abort:
            result = kPickAborted;
            done = true;
            break;
        case DelLastChar:
            if (t == 0) {
                beep();
                break;
            }
            t -= typedStep[t - 1];
            if (t == 0) break;   // an empty prefix leaves the selection where it is
            [[fallthrough]];
        default: {
            bool typedChar = code != DelLastChar;
            uint32_t n = 0;
            if (typedChar) {
                char bytes[4];
                if (code != 0 && code < 0x100) {
                    bytes[0] = char(code);
                    n = 1;
                } else if (isCharCode(code) && validCodePoint(codePointOf(code))) {
                    n = encodeUtf8(codePointOf(code), bytes);
                }
                if (n == 0 || t + n >= kNameMax) {
                    beep();
                    break;
                }
                std::memcpy(typed + t, bytes, n);
                t += n;
                typedStep[t - 1] = uint8_t(n);
            }
            uint32_t i = findTyped(p, t);
            if (i == count) {
                if (typedChar) t -= n;
                beep();
                break;
            }
            if (i >= f && i < f + p.visible) {
                s = i - f;
            } else {
                f = i;
                s = 0;
                blank = drawAll = true;
            }
            break;
        }
        }
        if (done) break;
    }

    setCursor(savedCol, savedRow);
    return result;
}

void resetPrompt() {
    fieldText[0] = 0;
    typed[0] = 0;
    promptDepth = 0;
    abandoned = false;
}
