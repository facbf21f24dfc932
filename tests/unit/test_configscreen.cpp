// The configuration screen: the form's rows and columns, moving between its fields, what each
// kind of field does with a key, leaving with Enter or Esc, and the settings file inside it.
#include <string>
#include <vector>

#include "config/configscreen.h"
#include "config/settings.h"
#include "console/prompt.h"
#include "core/codes.h"
#include "core/settings.h"
#include "keys/bindings.h"
#include "platform/display.h"
#include "platform/dirs.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "scenario.h"
#include "scripted.h"

namespace {
const std::string kLeftMarker = "\xCC\xCD\xCD\xCD\x10";
const std::string kRightMarker = "\x11\xCD\xCD\xCD\xB9";

std::vector<uint32_t> repeated(uint32_t code, int n) { return std::vector<uint32_t>(size_t(n), code); }

std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint32_t> typed(const std::string& s) { return std::vector<uint32_t>(s.begin(), s.end()); }
}  // namespace

class ConfigScreen : public Scenario {
protected:
    Window* open() { return openText({"first line", "second line", "third line"}); }
    // Runs the form on these codes (it ends when they do, or with Enter or Esc).
    void form(const std::vector<uint32_t>& codes) {
        scriptCommands(codes);
        command(Config);
    }
    std::string at(uint32_t col, uint32_t r, size_t n) const { return row(r).substr(col, n); }
};

TEST_F(ConfigScreen, TheFormStandsAtItsRowsAndColumns) {
    open();
    form({});   // drawn, then waiting for the first key
    EXPECT_EQ(at(0, 0, 1), "\xC9");
    EXPECT_EQ(at(79, 0, 1), "\xBB");
    EXPECT_EQ(at(0, 22, 1), "\xC8");
    EXPECT_EQ(at(79, 22, 1), "\xBC");
    EXPECT_EQ(at(31, 0, 17), "\x10 CONFIGURATION \x11");
    EXPECT_EQ(at(0, 2, 39), kLeftMarker + "Auto indent" + std::string(20, '.') + "ON ");
    EXPECT_EQ(at(0, 6, 39), "\xBA    Regular expression searching...OFF");
    EXPECT_EQ(at(5, 11, 34), "Fast keyboard repeat (286/386).ON ");
    EXPECT_EQ(at(5, 13, 33), "Number of rows (EGA,VGA only)..25");
    EXPECT_EQ(at(5, 15, 37), "Binary file line length........75    ");
    EXPECT_EQ(at(5, 16, 71), "Keymap file" + std::string(20, '.') + std::string(40, ' '));
    EXPECT_EQ(at(5, 18, 40), "Help file" + std::string(22, '.') + "vorla.hlp");
    EXPECT_EQ(at(5, 20, 62), "Tabs" + std::string(27, '.') + ".c=4, .h=4, .pas=4, .asm=8, .=8");
    EXPECT_EQ(at(43, 2, 31), "Text foreground" + std::string(14, '.') + "7 ");
    EXPECT_EQ(at(43, 3, 31), "Text back" + std::string(20, '.') + "1 ");
    EXPECT_EQ(at(43, 5, 32), "Block foreground" + std::string(13, '.') + "15 ");
    EXPECT_EQ(at(43, 12, 31), "Status line back" + std::string(13, '.') + "1 ");
    EXPECT_EQ(attr(5, 2), 0x0F);
    EXPECT_EQ(attr(43, 2), settings.textColour);   // the colour lines show their colour
    EXPECT_EQ(attr(43, 6), settings.blockColour);
    EXPECT_EQ(attr(72, 6), 0x0F);
    EXPECT_EQ(row(23), std::string(80, ' '));   // the text under the form's last row
    ASSERT_FALSE(readStates().empty());
    EXPECT_FALSE(readStates().back().flags & DispLive);   // nothing else draws meanwhile
    EXPECT_TRUE(readStates().back().flags & DispMsgLock);
}

TEST_F(ConfigScreen, MovingWrapsRoundAndTheFormReopensWhereItWasLeft) {
    open();
    form({CsrUp, Abort});
    EXPECT_EQ(configPosition(), 24u);
    form({});   // reopened: the marker is on "Status line back" at once
    EXPECT_EQ(at(75, 12, 5), kRightMarker);
    EXPECT_EQ(at(0, 2, 5), "\xBA    ");
    form({CsrDn});
    EXPECT_EQ(configPosition(), 0u);
    EXPECT_EQ(at(0, 2, 5), kLeftMarker);
    EXPECT_EQ(at(75, 12, 5), "    \xBA");
}

TEST_F(ConfigScreen, FieldsActOnTheirKeys) {
    struct Case {
        const char* what;
        std::vector<uint32_t> keys;   // from the first field, then Enter
        uint8_t Settings::*field;
        uint8_t before, after;
    } cases[] = {
        {"Space flips a toggle", {CsrDn, ' '}, &Settings::sound, 1, 0},
        {"Right and Left flip it too", {CsrDn, CsrLeft, CsrRight, CsrLeft}, &Settings::sound, 0, 1},
        {"any value but 0 flips to 0", {' '}, &Settings::autoIndent, 7, 0},
        {"other keys do nothing", {'x', KeyNotBound, DelLine}, &Settings::autoIndent, 1, 1},
        {"rows step forward", repeated(CsrDn, 10) + std::vector<uint32_t>{CsrRight, ' '},
         &Settings::screenRows, 25, 50},
        {"rows step back round", repeated(CsrDn, 10) + std::vector<uint32_t>{CsrLeft},
         &Settings::screenRows, 25, 50},
        {"other rows step to 25", repeated(CsrDn, 10) + std::vector<uint32_t>{' '},
         &Settings::screenRows, 30, 25},
        {"other rows step back to 50", repeated(CsrDn, 10) + std::vector<uint32_t>{CsrLeft},
         &Settings::screenRows, 30, 50},
        {"a foreground of 0 less one is 15", repeated(CsrUp, 8) + std::vector<uint32_t>{CsrLeft},
         &Settings::textColour, 0x10, 0x1F},
        {"a foreground of 15 plus one is 0", repeated(CsrUp, 8) + std::vector<uint32_t>{CsrRight},
         &Settings::textColour, 0x1F, 0x10},
        {"the background is its own field", repeated(CsrUp, 7) + std::vector<uint32_t>{' ', ' '},
         &Settings::textColour, 0xF7, 0x17},
        {"the status line's background", {CsrUp, CsrLeft}, &Settings::statusColour, 0x1E, 0x0E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        open();
        settings.*c.field = c.before;
        form(c.keys + std::vector<uint32_t>{NewLine});
        EXPECT_EQ(settings.*c.field, c.after);
        EXPECT_TRUE(displayFlags & DispLive);
        EXPECT_FALSE(displayFlags & DispMsgLock);
        expectInvariants();
    }
}

TEST_F(ConfigScreen, AColourChangeShowsAtOnceAndEnterAppliesIt) {
    Window* w = open();
    form(repeated(CsrUp, 8) + std::vector<uint32_t>{CsrLeft});   // Text foreground 7 -> 6
    EXPECT_EQ(attr(43, 2), 0x16);
    EXPECT_EQ(attr(43, 3), 0x16);   // both lines of the colour
    EXPECT_EQ(at(72, 2, 3), "6  ");
    EXPECT_EQ(settings.textColour, 0x17);
    TearDown();
    SetUp();
    w = open();
    form(repeated(CsrUp, 8) + std::vector<uint32_t>{CsrLeft, NewLine});
    EXPECT_EQ(settings.textColour, 0x16);
    EXPECT_TRUE(w->flags & WinRedraw);
    settle();
    EXPECT_EQ(row(0).substr(0, 10), "first line");
    EXPECT_EQ(attr(0, 0), 0x16);
}

TEST_F(ConfigScreen, EscDropsTheEditsAndRestoresTheScreen) {
    open();
    settle();
    std::vector<std::string> before;
    for (uint32_t r = 0; r < 25; r++) before.push_back(row(r));
    form({CsrDn, ' ', CsrDn, ' ', Abort});
    EXPECT_EQ(settings.sound, 1);
    EXPECT_EQ(settings.createBak, 1);
    EXPECT_EQ(workingSettings.sound, 0);   // kept for a later SaveConfig from the editor
    for (uint32_t r = 0; r < 24; r++) EXPECT_EQ(row(r), before[r]) << "row " << r;
    EXPECT_TRUE(displayFlags & DispLive);
}

TEST_F(ConfigScreen, RowCountAppliedOnEnterOnly) {
    Window* w = open();
    form(repeated(CsrDn, 10) + std::vector<uint32_t>{' ', Abort});
    EXPECT_EQ(displayRows(), 25u);
    form({' ', NewLine});   // reopened on the row count
    EXPECT_EQ(settings.screenRows, 43);
    EXPECT_EQ(displayRows(), 43u);   // only a console whose size is ours changes
    EXPECT_EQ(lastRow, 42u);
    EXPECT_EQ(w->bottom, 41u);
    expectInvariants();
}

TEST_F(ConfigScreen, TextFields) {
    struct Case {
        const char* what;
        std::string preset;
        std::vector<uint32_t> keys;   // in the field
        std::string want;
    } cases[] = {
        {"typed text", "", typed("my.key"), "my.key"},
        {"emptied", "old.key", {DelLine}, ""},
        {"spaces only become empty", "old.key", std::vector<uint32_t>{DelLine} + typed("   "), ""},
        {"259 characters fit", "", typed(std::string(259, 'k')), std::string(259, 'k')},
        {"Esc keeps the old text", "old.key", std::vector<uint32_t>{DelLine, 'x', Abort}, "old.key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        open();
        std::snprintf(settings.keymapFile, kSettingText, "%s", c.preset.c_str());
        // Down to "Keymap file", where editing starts at once; Up leaves the field.
        form(repeated(CsrDn, 12) + c.keys + std::vector<uint32_t>{CsrUp, NewLine});
        EXPECT_EQ(std::string(settings.keymapFile), c.want);
        EXPECT_EQ(configPosition(), c.keys.back() == Abort ? 12u : 11u);
    }
}

TEST_F(ConfigScreen, TextLongerThanItsFieldIsRefusedNotCut) {
    open();
    std::snprintf(settings.helpFile, kSettingText, "keep.hlp");
    form(repeated(CsrDn, 14) + std::vector<uint32_t>{DelLine} + typed(std::string(300, 'h')) +
         std::vector<uint32_t>{CsrDn});
    EXPECT_TRUE(messageIs("Too long: at most 259 characters")) << message();
    EXPECT_STREQ(workingSettings.helpFile, "keep.hlp");
    EXPECT_EQ(attr(36, 18), 0x70);   // still in the field, to be shortened
    TearDown();
    SetUp();
    open();
    std::snprintf(settings.helpFile, kSettingText, "keep.hlp");
    form(repeated(CsrDn, 14) + std::vector<uint32_t>{DelLine} + typed(std::string(300, 'h')) +
         std::vector<uint32_t>{CsrDn, DelLine, 'n', CsrDn, NewLine});
    EXPECT_STREQ(settings.helpFile, "n");
}

TEST_F(ConfigScreen, BinaryLineLength) {
    struct Case {
        std::vector<uint32_t> keys;
        uint32_t want;
    } cases[] = {
        {{DelLine, '0'}, 0},
        {std::vector<uint32_t>{DelLine} + typed("12345"), 1234},   // a fifth digit is refused
        {{DelLine, 'x', '9'}, 9},                                  // so is a letter
        {{DelLine}, 0},
        {{DelLine, '5', Abort}, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        TearDown();
        SetUp();
        open();
        form(repeated(CsrDn, 11) + c.keys + std::vector<uint32_t>{CsrUp, NewLine});
        EXPECT_EQ(settings.binaryLineLength, c.want);
    }
}

TEST_F(ConfigScreen, SaveConfigAndReadConfigInsideTheForm) {
    open();
    findHomeDir();   // under this test's HOME
    form({ReadConfig});
    EXPECT_TRUE(messageIs("Config file not found")) << message();
    // SaveConfig on a toggle saves the form's values and makes them live; Esc keeps them.
    form({CsrDn, ' ', SaveConfig, Abort});
    EXPECT_EQ(settings.sound, 0);
    std::string file = readFile(".config/vorla/vorla.cnf");
    ASSERT_EQ(file.size(), 1320u);
    EXPECT_EQ(file[1], 0);
    // Inside a text field it saves the text being edited.
    form(repeated(CsrDn, 11) + std::vector<uint32_t>{DelLine, 'k', SaveConfig});
    EXPECT_TRUE(messageIs("Config saved")) << message();
    file = readFile(".config/vorla/vorla.cnf");
    EXPECT_EQ(file.substr(20, 2), std::string("k\0", 2));
    // ReadConfig brings the file's values into the form.
    settings.sound = 1;
    form({Abort});
    form({CsrUp, CsrUp, ReadConfig, NewLine});   // from "Keymap file" up to the row count
    EXPECT_EQ(settings.sound, 0);
    EXPECT_STREQ(settings.keymapFile, "k");
}

TEST_F(ConfigScreen, TooSmallAConsoleIsRefusedInWordsTheStatusFieldsLeaveAlone) {
    for (auto [cols, rows] : {std::pair{79u, 30u}, {120u, 23u}, {50u, 8u}}) {
        SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
        TearDown();
        SetUp();
        headlessStart(cols, rows);
        open();
        ASSERT_TRUE(buildDefaultBindings());
        uint32_t bells = headlessBells();
        EXPECT_EQ(runKeys({altLetterKey('C')}), -1);   // drawn as the editor waits for the next key
        EXPECT_TRUE(messageIs("Config needs 80 x 24 ")) << message();
        EXPECT_EQ(headlessBells(), bells + 1);
    }
}

TEST_F(ConfigScreen, AShrinkBelowItsSizeClosesTheFormWithoutItsChanges) {
    struct Case {
        uint32_t cols, rows;
        const char* said;
    } cases[] = {
        {79, 30, "Below 80 x 24: config closed, nothing changed "},
        {100, 20, "Below 80 x 24: config closed, nothing changed "},
        {60, 20, "Too small for config "},   // in the room the status fields leave
        {40, 12, "Too small for config "},   // (shown once the terminal grows)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
        TearDown();
        SetUp();
        open();
        ASSERT_TRUE(buildDefaultBindings());
        uint8_t sound = settings.sound;
        // Alt-C, Sound, turned over; then the terminal shrinks while the form waits for a key.
        keys({altLetterKey('C'), KeyDown, ' '});
        headlessQueueResize(c.cols, c.rows);
        EXPECT_EQ(run(), -1);
        EXPECT_EQ(settings.sound, sound);   // dropped, as Esc drops it
        EXPECT_TRUE(messageIs(c.said)) << message();
        EXPECT_EQ(row(0).substr(0, 11), "first line ");   // the editor, not a blank screen
        // Keys reach the editor again, not a form nobody sees.
        if (c.cols >= 50) {
            keys({'x'});
            EXPECT_EQ(run(), -1);
            EXPECT_EQ(lineText(1), "xfirst line");
        }
    }
}

TEST_F(ConfigScreen, AShrinkInsideATextFieldClosesTheFormToo) {
    open();
    ASSERT_TRUE(buildDefaultBindings());
    // Up from the first field to the last text field ("Tabs"), typed into, then the shrink.
    keys({altLetterKey('C')});
    for (int i = 0; i < 8; i++) keys({KeyUp});
    text("xyz");
    headlessQueueResize(70, 25);
    std::string tabs = settings.tabSettings;
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(std::string(settings.tabSettings), tabs);
    EXPECT_TRUE(messageIs("Too small for config ")) << message();
}

namespace {
std::vector<uint32_t> resizeScript;
size_t nextResizeCode = 0;
std::vector<std::string> rowsAfterResize;

// The scripted codes; before the last one the console becomes 100 x 30 and is laid out anew, as
// the command reader's wait does when the terminal reports it, and what it shows then is kept.
uint32_t codesWithResize() {
    if (nextResizeCode + 1 == resizeScript.size()) {
        headlessResize(100, 30);
        applyConsoleEvents(EventResize);
        rowsAfterResize.clear();
        for (uint32_t r = 0; r < 30; r++) {
            const Cell* c = displayRow(r);
            std::string s;
            for (uint32_t i = 0; i < 100; i++) s += char(c[i].ch);
            rowsAfterResize.push_back(s);
        }
    }
    if (nextResizeCode >= resizeScript.size()) throw ScenarioEnd{-1};
    return resizeScript[nextResizeCode++];
}
}  // namespace

TEST_F(ConfigScreen, AResizeDrawsTheFormAgainAndTheScreenIsRedrawnAfterIt) {
    open();
    resizeScript = {CsrDn, CsrDn, Abort};
    nextResizeCode = 0;
    nextCommand = codesWithResize;
    command(Config);
    ASSERT_EQ(rowsAfterResize.size(), 30u);
    EXPECT_EQ(rowsAfterResize[0].substr(31, 17), "\x10 CONFIGURATION \x11");
    EXPECT_EQ(rowsAfterResize[4].substr(0, 5), kLeftMarker);   // at the field it was on
    EXPECT_EQ(rowsAfterResize[4].substr(5, 34), "Create .BAK files..............ON ");
    EXPECT_EQ(displayCols(), 100u);
    settle();
    // The screen saved at the old size is not put back: the windows are drawn again.
    EXPECT_EQ(row(0).substr(0, 12), "first line  ");
    EXPECT_EQ(row(4).substr(0, 5), "     ");
}
