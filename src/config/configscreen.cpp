// The configuration screen: a form of 25 fields at fixed rows, edited with the arrows, Space and
// the input field, drawn in its own colours over the saved screen.
#include "config/configscreen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/settings.h"
#include "console/keyboard.h"
#include "console/layout.h"
#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/settings.h"
#include "core/state.h"

namespace {
// Runs a modal form over the editing screen that changes workingSettings and copies it to settings
// when the form ends with NewLine; Abort skips that copy. The table kFields ties each position to
// a screen row and a member of Settings, and drawing, stepping and editing all go through it.
// runForm carries one key from turn to turn: the key that ended a field or was read at a marker is
// acted on at the top of the next turn. Text and number fields open an input field as soon as they
// are reached, the others wait for a key. configScreen saves the screen before the form and
// restores or redraws it afterwards.
constexpr uint8_t kFormAttr = 0x0F;    // bright white on black
constexpr uint8_t kFieldAttr = 0x70;   // black on light grey, while a field is edited
constexpr uint32_t kFormCols = 80, kFormRows = 23;
// The columns depend on the widths below: labels start at 5 and are padded to 31, so values start
// at 36; colour labels start at 43 and are padded to 29, so their numbers start at 72. Change them
// together.
constexpr uint32_t kLabelCol = 5, kValueCol = 36, kColourCol = 43, kNibbleCol = 72;
constexpr uint32_t kLabelWidth = 31, kColourLabelWidth = 29;
constexpr uint32_t kTextShown = 40;    // columns of a text field's value
constexpr const char* kTooLong = "Too long: at most 259 characters";

// Toggle, RowCount and Colour are changed in place by step; Number and Text are edited in an input
// field.
enum Kind { Toggle, RowCount, Number, Text, Colour };

// Members are named by pointer to member, so the table holds no addresses and is applied to
// workingSettings. The pointer a kind does not use is null: Text uses only `text`, Number uses
// neither and works on binaryLineLength directly.
struct FormField {
    uint32_t row;
    Kind kind;
    const char* label;
    uint8_t Settings::*byte;                // toggles, the row count, colours
    char (Settings::*text)[kSettingText];   // text fields
    bool background;                        // colours: the high nibble
};

// The order here is the order in which the up and down arrows visit the fields. Each colour takes
// two entries that share one byte, foreground in the low nibble and background in the high one. An
// entry's kind must match the pointer it fills, since drawValue and step use it unchecked.
constexpr FormField kFields[kConfigPositions] = {
    {2, Toggle, "Auto indent", &Settings::autoIndent, nullptr, false},
    {3, Toggle, "Sound", &Settings::sound, nullptr, false},
    {4, Toggle, "Create .BAK files", &Settings::createBak, nullptr, false},
    {5, Toggle, "Case sensitive searching", &Settings::caseSensitive, nullptr, false},
    {6, Toggle, "Regular expression searching", &Settings::regexSearch, nullptr, false},
    {7, Toggle, "Strip trailing spaces on save", &Settings::stripTrailing, nullptr, false},
    {8, Toggle, "Insert mode on entry", &Settings::insertOnEntry, nullptr, false},
    {9, Toggle, "Expand tabs on load", &Settings::expandTabsOnLoad, nullptr, false},
    {10, Toggle, "Compress spaces on save", &Settings::compressOnSave, nullptr, false},
    {11, Toggle, "Fast keyboard repeat (286/386)", &Settings::fastRepeat, nullptr, false},
    {13, RowCount, "Number of rows (EGA,VGA only)", &Settings::screenRows, nullptr, false},
    {15, Number, "Binary file line length", nullptr, nullptr, false},
    {16, Text, "Keymap file", nullptr, &Settings::keymapFile, false},
    {17, Text, "Macro file", nullptr, &Settings::macroFile, false},
    {18, Text, "Help file", nullptr, &Settings::helpFile, false},
    {19, Text, "View Files", nullptr, &Settings::viewFiles, false},
    {20, Text, "Tabs", nullptr, &Settings::tabSettings, false},
    {2, Colour, "Text", &Settings::textColour, nullptr, false},
    {3, Colour, "Text", &Settings::textColour, nullptr, true},
    {5, Colour, "Block", &Settings::blockColour, nullptr, false},
    {6, Colour, "Block", &Settings::blockColour, nullptr, true},
    {8, Colour, "Border", &Settings::borderColour, nullptr, false},
    {9, Colour, "Border", &Settings::borderColour, nullptr, true},
    {11, Colour, "Status line", &Settings::statusColour, nullptr, false},
    {12, Colour, "Status line", &Settings::statusColour, nullptr, true},
};
constexpr uint32_t kFirstRightMarker = 16;   // fields from here on are marked on the right

uint32_t position = 0;   // the current field; kept from one visit to the next

// The text being edited in a text field: it may grow past the field's 259 characters, and is
// refused then rather than cut.
char editing[4096];
// The field of workingSettings that `editing` will be copied to, set while editText has its input
// field open and null otherwise.
char* editingField = nullptr;

// "label......" of `width` characters, then `value`.
void dotted(char* out, size_t size, const char* label, uint32_t width, const char* value) {
    std::snprintf(out, size, "%s", label);
    // Dots fill up to `width`, so that values line up: "Sound" gets 26 dots for a width of 31. The
    // loop stops one short of `size` to keep room for the terminator.
    size_t n = std::strlen(out);
    while (n < width && n + 1 < size) out[n++] = '.';
    out[n] = 0;
    std::snprintf(out + n, size - n, "%s", value);
}

void drawValue(uint32_t i) {
    const FormField& f = kFields[i];
    char line[512];
    switch (f.kind) {
    case Toggle:
        // The blank after ON covers the last letter of an OFF drawn before it.
        dotted(line, sizeof line, f.label, kLabelWidth, workingSettings.*f.byte ? "ON " : "OFF");
        putString(kLabelCol, f.row, line, kFormAttr);
        break;
    case RowCount: {
        uint8_t rows = workingSettings.*f.byte;
        dotted(line, sizeof line, f.label, kLabelWidth, rows == 25 ? "25" : rows == 43 ? "43" : "50");
        putString(kLabelCol, f.row, line, kFormAttr);
        break;
    }
    case Number: {
        char value[24];
        // The four blanks wipe the digits of a longer number: 80 drawn over 1000 would otherwise
        // read 8000.
        std::snprintf(value, sizeof value, "%u    ", unsigned(workingSettings.binaryLineLength));
        dotted(line, sizeof line, f.label, kLabelWidth, value);
        putString(kLabelCol, f.row, line, kFormAttr);
        break;
    }
    case Text: {
        // A text value carries no padding of its own, so its columns are cleared first, or a
        // shorter value would leave the tail of the old one.
        putBlanks(kValueCol, f.row, kTextShown, kFormAttr);
        dotted(line, sizeof line, f.label, kLabelWidth, workingSettings.*f.text);
        uint32_t n = uint32_t(std::strlen(line));
        putChars(kLabelCol, f.row, line, n < kLabelWidth + kTextShown ? n : kLabelWidth + kTextShown,
                 kFormAttr);
        break;
    }
    case Colour: {
        uint8_t colour = workingSettings.*f.byte;
        char label[48];
        std::snprintf(label, sizeof label, "%s%s", f.label, f.background ? " back" : " foreground");
        dotted(line, sizeof line, label, kColourLabelWidth, "");
        putString(kColourCol, f.row, line, colour);   // shown in the colour being set
        char nibble[8];
        // For colour 0x1E the background row shows 1 and the foreground row 14. The blank removes
        // the second digit when 10 becomes 9.
        std::snprintf(nibble, sizeof nibble, "%u ", unsigned(f.background ? colour >> 4 : colour & 15));
        putString(kNibbleCol, f.row, nibble, kFormAttr);
        break;
    }
    }
}

void drawValues() {
    for (uint32_t i = 0; i < kConfigPositions; i++) drawValue(i);
}

void drawForm() {
    fillRect(0, 0, kFormRows, kFormCols, ' ', kFormAttr);
    drawBox(0, 0, kFormRows, kFormCols, FrameDouble, kFormAttr);
    // Written after the box, because it replaces part of the top border; 17 characters from column
    // 31 sit in the middle of 80.
    putString(31, 0, "\x10 CONFIGURATION \x11", kFormAttr);
}

void drawLeftMarker(uint32_t row) { putChars(0, row, "\xCC\xCD\xCD\xCD\x10", 5, kFormAttr); }

void drawMarker(uint32_t i) {
    if (i < kFirstRightMarker) drawLeftMarker(kFields[i].row);
    else putChars(75, kFields[i].row, "\x11\xCD\xCD\xCD\xB9", 5, kFormAttr);
}

// Clears both edges and puts the frame's side back, so it need not know on which side the field
// was marked.
void removeMarker(uint32_t i) {
    putChars(0, kFields[i].row, "\xBA    ", 5, kFormAttr);
    putChars(75, kFields[i].row, "    \xBA", 5, kFormAttr);
}

bool formFits() { return screenCols >= kFormCols && lastRow >= kFormRows; }
bool shrunk = false;   // the console became too small for the open form

// After a resize: the form again on the new console (an input field draws itself after it). On
// one too small for it the form ends as Esc ends it: its changes are dropped.
void redrawForm(void*) {
    if (!formFits()) {
        shrunk = true;
        abandonPrompt();
        return;
    }
    drawForm();
    drawValues();
    drawMarker(position);
}

// SaveConfig typed inside a text field saves the field's text with the rest.
void saveWithEditedField() {
    if (std::strlen(editing) >= kSettingText) {
        showError(kTooLong);
        return;
    }
    if (editingField) std::strcpy(editingField, editing);
    saveConfig();
}

// The form's text fields take SaveConfig over from the editor's for as long as one is edited.
struct SaveHookScope {
    FieldKey editors = setFieldKey(FieldKey{SaveConfig, saveWithEditedField});
    ~SaveHookScope() {
        setFieldKey(editors);
        editingField = nullptr;
    }
};

bool onlySpaces(const char* s) {
    for (; *s; s++)
        if (*s != ' ') return false;
    return true;
}

// Returns the key that ended the input field, which runForm then treats like any other: an arrow
// moves on, and NewLine or Abort ends the whole form.
uint32_t editText(const FormField& f) {
    drawLeftMarker(f.row);
    char* field = workingSettings.*f.text;
    std::strcpy(editing, field);
    showCursor();
    uint32_t code;
    {
        editingField = field;
        SaveHookScope save;
        for (;;) {
            code = editLine(kValueCol, f.row, editing, sizeof editing, kTextShown, EditVertExit,
                            kFieldAttr);
            // Abort gets out even with a text that is too long, since that text is dropped. Any
            // other key leaves only when text and terminator fit the field, which the strcpy below
            // relies on.
            if (code == Abort || std::strlen(editing) < kSettingText) break;
            // runForm holds DispMsgLock for as long as the form runs; it is lifted here just for
            // this message.
            DisplayScope message(0, DispMsgLock);
            showError(kTooLong);   // the text stays in the field to be shortened
        }
    }
    // A text of nothing but spaces is stored as empty.
    if (code != Abort) std::strcpy(field, onlySpaces(editing) ? "" : editing);
    hideCursor();
    // Repaints the value in the form's colours and from its first character; after Abort this
    // shows the old value again.
    putBlanks(kValueCol, f.row, kTextShown, kFormAttr);
    uint32_t n = uint32_t(std::strlen(field));
    putChars(kValueCol, f.row, field, n < kTextShown ? n : kTextShown, kFormAttr);
    return code;
}

uint32_t editNumber(const FormField& f) {
    drawLeftMarker(f.row);
    char text[24];
    std::snprintf(text, sizeof text, "%u", unsigned(workingSettings.binaryLineLength));
    showCursor();
    uint32_t code = editLine(kValueCol, f.row, text, 5, 6, EditDigits | EditVertExit, kFieldAttr);
    // An emptied field gives 0, as strtoul finds no digits.
    if (code != Abort) workingSettings.binaryLineLength = uint32_t(std::strtoul(text, nullptr, 10));
    hideCursor();
    putBlanks(kValueCol, f.row, 6, kFormAttr);
    putString(kValueCol, f.row, text, kFormAttr);
    return code;
}

// A toggle, the row count or a colour acting on a key; nothing for other keys.
void step(const FormField& f, uint32_t key) {
    // The key comes from the turn before. On arrival at a field it is an arrow up or down, or 0 on
    // the first turn, so nothing changes until a key is read there.
    bool forward = key == ' ' || key == CsrRight;
    bool back = key == CsrLeft;
    if (!forward && !back) return;
    uint8_t& value = workingSettings.*f.byte;
    switch (f.kind) {
    case Toggle: value = value == 0 ? 1 : 0; break;
    case RowCount:
        // Forward goes 25, 43, 50 and round to 25. A value outside these three becomes 25 going
        // forward and 50 going back.
        if (forward) value = value == 25 ? 43 : value == 43 ? 50 : 25;
        else value = value == 50 ? 43 : value == 43 ? 25 : 50;
        break;
    case Colour: {
        uint8_t shift = f.background ? 4 : 0;
        uint8_t nibble = uint8_t((value >> shift) & 15);
        // Adding 15 modulo 16 steps back by one: 7 + 15 = 22, and 22 & 15 = 6. Both directions
        // wrap, 15 to 0 and 0 to 15.
        nibble = uint8_t((nibble + (forward ? 1 : 15)) & 15);
        // Only the chosen nibble is replaced: 0x1E with its background stepped forward keeps 0x0E
        // and becomes 0x2E.
        value = uint8_t((value & ~(15 << shift)) | (nibble << shift));
        break;
    }
    default: break;
    }
}

// The form's loop; returns the key that ended it (NewLine or Abort).
uint32_t runForm() {
    DisplayScope lock(DispMsgLock);
    PromptFrame frame(redrawForm, nullptr);
    drawForm();
    drawValues();
    uint32_t key = 0;   // none yet
    for (;;) {
        // Must come before the position changes, or the old field would keep its marker.
        removeMarker(position);
        if (key == CsrDn) {
            position = (position + 1) % kConfigPositions;
        } else if (key == CsrUp) {
            // The position is unsigned, so the count is added before 1 is taken off: from 0 this
            // gives 24, the last field.
            position = (position + kConfigPositions - 1) % kConfigPositions;
        } else if (key == ReadConfig || key == SaveConfig) {
            // A save that failed has said why; a settings file that could not be read is named.
            if (key == ReadConfig ? !loadSettings() : !saveSettings()) {
                if (key == ReadConfig) {
                    DisplayScope message(0, DispMsgLock);
                    showError("Config file not found");
                }
            }
            hideCursor();
            // Reading the settings file may have changed any of the values, not just the current
            // one.
            drawValues();
        }
        const FormField& f = kFields[position];
        if (f.kind == Text || f.kind == Number) {
            key = f.kind == Text ? editText(f) : editNumber(f);
        } else {
            step(f, key);
            drawMarker(position);
            // All values are drawn again because one step can show in two rows: both entries of a
            // colour are painted in the byte they share. A plain move changes no value.
            if (key != CsrUp && key != CsrDn) drawValues();
            key = readPromptKey();
        }
        if (key == NewLine || key == Abort) return key;
    }
}
}  // namespace

// What is said on a console too small for the form; short, as the status fields leave at
// least 24 columns of the message line (at 50 columns).
constexpr const char* kNeedsRoom = "Config needs 80 x 24";
constexpr const char* kShrunkLong = "Below 80 x 24: config closed, nothing changed";
constexpr const char* kShrunkShort = "Too small for config";

int configScreen(Window*) {
    if (!formFits()) {
        showError(kNeedsRoom);
        return ResultDone;
    }
    shrunk = false;
    uint8_t rowsBefore = settings.screenRows;
    idleRefresh();
    fillWorkingSettings();
    uint32_t key;
    {
        DisplayScope quiet(0, DispLive);
        {
            // The screen under the form comes back as it was, unless the console changed size.
            uint32_t cols = screenCols, rows = lastRow;
            bool room = reserveScreenBuffer(screenCellBytes());
            ScreenBufferHold hold("the screen saved under the configuration screen");
            bool saved = room && hold.held();
            if (saved) saveScreenCells(screenBuffer, screenCellBytes());
            hideCursor();
            key = runForm();
            showCursor();
            if (saved && cols == screenCols && rows == lastRow) restoreScreenCells(screenBuffer, screenCellBytes());
            else {
                redrawScreen();
                drawSeparators();
            }
        }
        if (key == NewLine) {
            settings = workingSettings;
            redrawScreen();   // in the new colours
            drawSeparators();
        }
        setTypematic(settings.fastRepeat);
        if (settings.screenRows != rowsBefore) applyScreenRows(1);
    }
    displayFlags |= DispStatusDirty | DispLive;
    drawStatusLine();
    if (shrunk) {
        shrunk = false;
        showError(std::strlen(kShrunkLong) <= messageRoom() ? kShrunkLong : kShrunkShort);
    }
    return ResultDone;
}

uint32_t configPosition() { return position; }

void resetConfigScreen() {
    position = 0;
    shrunk = false;
    editing[0] = 0;
    editingField = nullptr;
}
