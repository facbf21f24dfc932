// The miscellaneous command group: modes and toggles, tab moves, the character value, date and
// time, opening a line, and the manual page lookup.
#include "tools/misc.h"

#include <cstdio>
#include <cstring>

#include "config/configscreen.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/settings.h"
#include "edit/movement.h"
#include "edit/undo.h"
#include "platform/system.h"
#include "text/linestore.h"
#include "tools/bracket.h"

namespace {
constexpr uint32_t kWordMax = 40;   // longest word handed to the manual

void toggleSetting(uint8_t& setting, const char* label) {
    setting = setting ? 0 : 1;
    char text[64];
    std::snprintf(text, sizeof text, "%s%s", label, setting ? "ON " : "OFF");
    showMessage(text);
}

// Every window of the current screen is drawn again, in its new colours.
void toggleSyntax() {
    toggleSetting(moreSettings.syntaxColours, "Syntax colours ");
    redrawScreen();
}

void toggleInsert(Window* w) {
    if (settings.sound) tone(w->flags & WinInsert ? 100 : 200, 100);
    w->flags ^= WinInsert;
    syncSiblingWindows(w);
}

void dispValues(Window* w) {
    if ((w->file->flags & FileNotLoaded) || !w->curLine) return;
    char field[32];
    if (w->textIndex < w->curLine->length) {
        unsigned code = static_cast<unsigned char>(w->curLine->text()[w->textIndex]);
        std::snprintf(field, sizeof field, "%uD %xH   ", code, code);
    } else {
        std::memset(field, ' ', 8);
    }
    // Column 32 at 80 columns; wherever the status line keeps room for it on other widths.
    int32_t at = statusLayout(w).valuesAt;
    if (at >= 0) putChars(uint32_t(at), lastRow, field, 8, settings.statusColour);
    displayFlags |= DispStatusDirty;
}

bool lockedInsert(const Window* w) { return (w->flags & WinReadOnly) && (w->flags & WinInsert); }

// Dispatches the code up to n times, until the cursor reaches the stop: tab stops are columns
// (cells), and a step over a wide character takes two of them, over a tab the cells up to its
// stop, so the steps end at the stop or just past it. A failure has been reported by its dispatch
// and ends the run, and so does a request to end the editor.
void repeatTowards(Window* w, uint32_t code, uint32_t n, uint32_t stop, bool right) {
    for (uint32_t k = 0; k < n && !platformEndRequested(); k++) {
        if (right ? w->column - 1 >= stop : w->column - 1 <= stop) return;
        if (dispatch(w, code) == ResultNoMemory) return;
    }
}

void tabForward(Window* w) {
    if (lockedInsert(w)) return;
    uint32_t width = tabStopsOf(w->file), i = w->column - 1;
    uint32_t n = width - i % width;
    repeatTowards(w, w->flags & WinInsert ? uint32_t(' ') : uint32_t(CsrRight), n, i + n, true);
}

void tabBackward(Window* w) {
    uint32_t i = w->column - 1;
    if (lockedInsert(w) || i == 0) return;
    uint32_t width = tabStopsOf(w->file);
    uint32_t n = i < width ? i : (i % width ? i % width : width);
    repeatTowards(w, w->flags & WinInsert ? uint32_t(DelLastChar) : uint32_t(CsrLeft), n, i - n, false);
}

void insertTime(Window* w) {
    if (w->flags & WinReadOnly) return;
    char text[64];
    formatDateTime(text);
    for (const char* p = text; *p && !platformEndRequested(); p++)
        if (dispatch(w, static_cast<unsigned char>(*p)) == ResultNoMemory) return;
}

void displayTime() {
    char text[64];
    formatDateTime(text);
    showMessage(text);
}

void insertLine(Window* w) {
    dispatch(w, StartOfLine);
    uint32_t linesBefore = w->file->lineCount;
    bool overwrite = !(w->flags & WinInsert);
    if (overwrite) w->flags |= WinInsert;
    dispatch(w, NewLine);
    if (overwrite) w->flags &= ~uint32_t(WinInsert);
    // Only go up onto the new line when there is one (not refused, memory sufficed).
    if (w->file->lineCount > linesBefore) dispatch(w, CsrUp);
}

void viewWord(Window* w) {
    const LineNode* line = w->curLine;
    uint32_t i = w->textIndex;
    const char* text = line ? line->text() : nullptr;
    if (!line || i >= line->length || text[i] == ' ') {
        showError("Move cursor to text first");
        return;
    }
    uint32_t start = i;
    while (start > 0 && text[start] != ' ') start--;
    if (text[start] == ' ') start++;
    char word[kWordMax + 1];
    uint32_t n = 0;
    while (start + n < line->length && n < kWordMax && text[start + n] != ' ' &&
           text[start + n] != '(' && text[start + n] != '\0') {
        word[n] = text[start + n];
        n++;
    }
    word[n] = 0;
    // A word starting with "-" would be read by man as an option.
    if (n == 0 || word[0] == '-') {
        showError("Move cursor to text first");
        return;
    }
    showMessage("Please wait...");
    const char* withBooks[] = {"man", "-S", settings.viewFiles, "--", word, nullptr};
    const char* plain[] = {"man", "--", word, nullptr};
    int status = platformRunProgram(settings.viewFiles[0] ? withBooks : plain);
    if (status == 0) return;
    char message[96];
    if (status < 0) std::snprintf(message, sizeof message, "Cannot run man");
    else std::snprintf(message, sizeof message, "No manual entry for %s", word);
    showError(message);
}
}  // namespace

int miscGroup(Window* w, uint32_t code) {
    switch (code) {
    case ToggleIns: toggleInsert(w); break;
    case BracketMatch: bracketMatch(w); break;
    case ToggleAutoIndent: toggleSetting(settings.autoIndent, "Auto indent "); break;
    case ToggleSound: toggleSetting(settings.sound, "Sound "); break;
    case ToggleCase: toggleSetting(settings.caseSensitive, "Case sensitive "); break;
    case Config: return configScreen(w);
    case DispValues: dispValues(w); break;
    case TabFwd: tabForward(w); break;
    case TabBackward: tabBackward(w); break;
    case InsTime: insertTime(w); break;
    case DispTime: displayTime(); break;
    case ToggleRegExp: toggleSetting(settings.regexSearch, "Regular expression "); break;
    case UNDO: return undoCommand(w);
    case InsLine: insertLine(w); break;
    case ViewWord: viewWord(w); break;
    case ToggleSyntax: toggleSyntax(); break;
    default: break;   // Abort, Quit and the unused codes
    }
    return ResultDone;
}

void formatDateTime(char* buffer) {
    DateTime t = platformNow();
    // A 12-hour clock: 0:xx is 12 AM, 12:xx is 12 PM; minutes always have two digits.
    int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
    std::snprintf(buffer, 64, "%d-%d-%d, %d:%02d %s", t.month, t.day, t.year, hour, t.minute,
                  t.hour >= 12 ? "PM" : "AM");
}
