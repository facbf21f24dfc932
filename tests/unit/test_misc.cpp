// The miscellaneous group: toggles, the value display, tab moves, date and time, InsLine and
// the manual lookup.
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/tabs.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "scenario.h"
#include "platform/headless.h"
#include "tools/misc.h"

namespace {
// Arguments of the last fakeRunner call, copied as strings. A test clears it before a command, so
// an empty list afterwards means that no program was run.
std::vector<std::string> ranArgs;
// What fakeRunner returns. A test sets it before the command to play a program that succeeds,
// fails or cannot be started.
int runStatus = 0;

// The argument list must end in a null pointer, as for exec. Clearing first keeps one call's
// arguments from being appended to those of the call before.
int fakeRunner(const char* const argv[]) {
    ranArgs.clear();
    for (const char* const* a = argv; *a; a++) ranArgs.emplace_back(*a);
    return runStatus;
}
}  // namespace

// Each command runs twice, so both directions are checked whatever value the setting starts with.
TEST_F(Edit, TogglesFlipTheirSettingAndSaySo) {
    struct Case {
        uint32_t code;
        // A pointer to member lets one loop body read a different setting in each case.
        uint8_t Settings::*field;
        const char* label;
    } cases[] = {
        {ToggleAutoIndent, &Settings::autoIndent, "Auto indent "},
        {ToggleSound, &Settings::sound, "Sound "},
        {ToggleCase, &Settings::caseSensitive, "Case sensitive "},
        {ToggleRegExp, &Settings::regexSearch, "Regular expression "},
    };
    openText({"x"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (int i = 0; i < 2; i++) {
            uint8_t before = settings.*c.field;
            command(c.code);
            // The field must hold exactly 0 or 1, not just some nonzero value.
            EXPECT_EQ(settings.*c.field, before ? 0 : 1);
            std::string want = std::string(c.label) + (before ? "OFF" : "ON ");
            // "ON " is padded to the width of "OFF", so the shorter word leaves no F behind. The
            // extra cell compared must be blank too.
            EXPECT_EQ(row(24).substr(0, want.size() + 1), want + " ");
        }
    }
}

TEST_F(Edit, ToggleInsFlipsTheModeOfThisWindowOnly) {
    Window* a = openText({"x"});
    Window* b = sibling(a);
    bool before = a->flags & WinInsert;
    command(ToggleIns);
    EXPECT_NE(bool(a->flags & WinInsert), before);
    EXPECT_EQ(bool(b->flags & WinInsert), before);
    // The other window keeps its own insert mode but is still marked for redrawing.
    EXPECT_TRUE(b->flags & WinRedraw);
    command(ToggleIns);
    EXPECT_EQ(bool(a->flags & WinInsert), before);
}

TEST_F(Edit, DispValuesShowsTheCodeUnderTheCursor) {
    struct Case {
        // A std::string and not a C string, because one case is a line holding a single zero byte.
        std::string line;
        uint32_t column;
        const char* want;
    } cases[] = {
        {"A", 1, "65D 41H "},
        {"\xc8", 1, "200D c8H"},
        {std::string(1, '\0'), 1, "0D 0H   "},
        {"\xff", 1, "255D ffH"},
        {"ab", 3, "        "},   // past the end: blanks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        // The fixture is already set up when the test body begins, so each case tears it down
        // first and then starts with a fresh editor.
        TearDown();
        SetUp();
        Window* w = openText({c.line});
        // The # signs show where the display begins and ends: it must fill columns 32 to 39 and
        // leave two # on either side. Short values are padded to these eight cells, as in "65D 41H
        // ".
        putString(0, 24, std::string(80, '#').c_str(), 0x07);
        place(w, 1, c.column, 0);
        command(DispValues);
        EXPECT_EQ(row(24).substr(30, 12), std::string("##") + c.want + "##");
        EXPECT_EQ(attr(32, 24), settings.statusColour);
        // Column 40 is the first cell after the display, so its colour must be the old one.
        EXPECT_EQ(attr(40, 24), 0x07);
    }
    // The last case is not torn down, so its window is still the current one. With FileNotLoaded
    // set, the command must not even blank the eight cells.
    Window* w = currentWindow;
    w->file->flags |= FileNotLoaded;
    putString(32, 24, "untouch.", 0x07);
    command(DispValues);
    EXPECT_EQ(row(24).substr(32, 8), "untouch.");
}

// With a width of 8 the stops are columns 1, 9, 17, 25 and 33. In insert mode TabFwd from column 6
// types three spaces to reach 9, and TabBackward from column 12 deletes "ijk" on its way to 9.
// From column 40, past the text, there is nothing to delete and the cursor goes to 33.
TEST_F(Edit, TabMovesGoToTheTabStops) {
    struct Case {
        const char* what;
        uint32_t code;
        // Read-only matters just where the text would change: TabFwd is refused in insert mode,
        // but in overwrite mode it only moves the cursor.
        bool insert, readOnly;
        uint32_t column;
        const char* want;
        uint32_t wantColumn;
    } cases[] = {
        {"TabFwd from offset 0 inserts a full step", TabFwd, true, false, 1, "        abcdefghijklmnop", 9},
        {"TabFwd from offset 5", TabFwd, true, false, 6, "abcde   fghijklmnop", 9},
        {"TabFwd on a stop", TabFwd, true, false, 9, "abcdefgh        ijklmnop", 17},
        {"TabFwd in overwrite mode moves", TabFwd, false, false, 6, "abcdefghijklmnop", 9},
        {"TabFwd read-only in overwrite mode moves", TabFwd, false, true, 6, "abcdefghijklmnop", 9},
        {"TabFwd read-only in insert mode does nothing", TabFwd, true, true, 6, "abcdefghijklmnop", 6},
        {"TabBackward before the first stop", TabBackward, true, false, 7, "ghijklmnop", 1},
        {"TabBackward after a stop", TabBackward, true, false, 12, "abcdefghlmnop", 9},
        {"TabBackward on a stop", TabBackward, true, false, 17, "abcdefghqrst", 9},
        {"TabBackward in overwrite mode moves", TabBackward, false, false, 12, "abcdefghijklmnop", 9},
        {"TabBackward in column 1", TabBackward, true, false, 1, "abcdefghijklmnop", 1},
        {"TabBackward past the end moves", TabBackward, true, false, 40, "abcdefghijklmnop", 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // No width is set for .txt: the built-in 8.
        std::string line = c.code == TabBackward && c.column == 17 ? "abcdefghijklmnopqrst"
                                                                    : "abcdefghijklmnop";
        Window* w = openText({line}, "notes.txt");
        // Only the overwrite cases touch the flag, so the others rely on openText giving a window
        // in insert mode.
        if (!c.insert) w->flags &= ~uint32_t(WinInsert);
        if (c.readOnly) w->flags |= WinReadOnly;
        place(w, 1, c.column, 0);
        command(c.code);
        EXPECT_EQ(lineText(1), c.want);
        EXPECT_EQ(w->column, c.wantColumn);
        expectInvariants();
    }
}

TEST_F(Edit, TabMovesUseTheWidthOfTheFileExtension) {
    Window* w = openText({"abcdefgh"}, "text.c");   // ".c=4" by default
    place(w, 1, 6, 0);
    command(TabFwd);
    EXPECT_EQ(lineText(1), "abcde   fgh");
    // From column 9 a full step of 4 leads to column 5 and deletes the "e" and the three spaces,
    // which leaves "abcdfgh".
    command(TabBackward);   // on a stop: a full step back
    EXPECT_EQ(w->column, 5u);
    EXPECT_EQ(lineText(1), "abcdfgh");
    command(TabBackward);
    EXPECT_EQ(w->column, 1u);
    EXPECT_EQ(lineText(1), "fgh");
    // The setting changes while the file is open, so the width must be looked up at each move and
    // not remembered from when the file was opened.
    std::strcpy(settings.tabSettings, ".c=0");   // a width of 0 moves by 8
    place(w, 1, 1, 0);
    command(TabFwd);
    EXPECT_EQ(w->column, 9u);
}

TEST_F(Edit, HugeTabWidthsMoveByTheBound) {
    // A width of 2^31 would type two thousand million spaces one by one.
    Window* w = openText({"abc"}, "text.c");
    std::strcpy(settings.tabSettings, ".c=2147483648");
    place(w, 1, 1, 0);
    command(TabFwd);
    EXPECT_EQ(lineText(1), std::string(kMaxTabWidth, ' ') + "abc");
    EXPECT_EQ(w->column, kMaxTabWidth + 1);
    // Going back takes the same bounded step, so it removes exactly the spaces that TabFwd typed.
    command(TabBackward);
    EXPECT_EQ(lineText(1), "abc");
    // The skip moves obey the same bound but leave the text alone, so the cursor ends far past the
    // end of "abc".
    command(SkipRight);
    EXPECT_EQ(w->column, kMaxTabWidth + 1);
    command(SkipLeft);
    EXPECT_EQ(w->column, 1u);
    expectInvariants();
}

TEST_F(Edit, RepeatedStepsStopWhenTheEditorIsToEnd) {
    // A recorded TERM or HUP ends the run between two steps; the next key read then ends the
    // editor (on a terminal).
    Window* w = openText({"abcdefgh word"}, "text.c");
    std::strcpy(settings.tabSettings, ".c=64");
    // The request is already there before the first command, so none of the three may type or
    // delete a single character.
    headlessRequestEnd();
    place(w, 1, 1, 0);
    command(TabFwd);
    command(InsTime);
    command(DelNextWord);
    EXPECT_EQ(lineText(1), "abcdefgh word");
    // In overwrite mode the tab would only move the cursor, and those steps must stop as well.
    w->flags &= ~uint32_t(WinInsert);
    command(TabFwd);
    EXPECT_EQ(w->column, 1u);
}

TEST_F(Edit, DateAndTime) {
    Window* w = openText({"[]"});
    // The fields run year, month, day, hour, minute. Hour 13 shows as 1 PM, and only the minute is
    // padded to two digits.
    headlessSetClock(DateTime{1995, 3, 7, 13, 7, 0});
    command(DispTime);
    EXPECT_TRUE(messageIs("3-7-1995, 1:07 PM ")) << message();
    // Column 2 lies between the brackets, which show that InsTime adds no blank at the end, unlike
    // the message above.
    place(w, 1, 2, 0);
    command(InsTime);
    EXPECT_EQ(lineText(1), "[3-7-1995, 1:07 PM]");
    struct Case {
        DateTime when;
        const char* want;
    } cases[] = {
        {{1995, 3, 7, 12, 5, 0}, "3-7-1995, 12:05 PM"},    // noon is PM
        {{2001, 12, 31, 0, 0, 0}, "12-31-2001, 12:00 AM"},  // midnight is 12 AM
        {{2024, 1, 2, 23, 59, 0}, "1-2-2024, 11:59 PM"},
        {{2026, 12, 22, 7, 5, 0}, "12-22-2026, 7:05 AM"},
        {{2026, 12, 22, 0, 30, 0}, "12-22-2026, 12:30 AM"},
        {{2026, 12, 22, 12, 59, 0}, "12-22-2026, 12:59 PM"},
        {{2026, 12, 22, 11, 59, 0}, "12-22-2026, 11:59 AM"},
    };
    for (const Case& c : cases) {
        headlessSetClock(c.when);
        char text[64];
        formatDateTime(text);
        EXPECT_STREQ(text, c.want);
    }
    // The clock now stands at another time, so an insertion that slipped through would change the
    // line.
    w->flags |= WinReadOnly;
    command(InsTime);
    EXPECT_EQ(lineText(1), "[3-7-1995, 1:07 PM]");
}

TEST_F(Edit, InsLineOpensALineAboveTheCursor) {
    for (bool insert : {true, false}) {
        SCOPED_TRACE(insert ? "insert mode" : "overwrite mode");
        TearDown();
        SetUp();
        Window* w = openText({"    one", "    two", "three"});
        if (!insert) w->flags &= ~uint32_t(WinInsert);
        place(w, 2, 6, 1);
        command(InsLine);
        EXPECT_EQ(lines(), (std::vector<std::string>{"    one", "", "    two", "three"}));
        EXPECT_EQ(w->lineNo, 2u);
        EXPECT_EQ(w->cursorY, 1u);
        EXPECT_EQ(w->column, 1u);
        // The command must leave the window in the mode it found, overwrite mode included.
        EXPECT_EQ(bool(w->flags & WinInsert), insert);
        expectInvariants();
    }
}

TEST_F(Edit, InsLineRefusedInAReadOnlyWindowStaysPut) {
    Window* w = openText({"one", "two"});
    w->flags |= WinReadOnly;
    place(w, 2, 2, 1);
    text("n");
    command(InsLine);
    EXPECT_EQ(w->file->lineCount, 2u);
    EXPECT_EQ(w->lineNo, 2u);
}

// The word starts after the nearest blank to the left and stops before a parenthesis. From column
// 9 of "printf(x);" the start is therefore column 1 and the word "printf"; in "(x)" nothing is
// left. A tab does not count as a blank.
TEST_F(Edit, ViewWordLooksTheWordUpInTheManual) {
    headlessSetProgramRunner(fakeRunner);
    struct Case {
        std::string line;
        uint32_t column;
        std::string word;   // empty: refused
    } cases[] = {
        {"printf(x);", 1, "printf"},
        {"printf(x);", 4, "printf"},
        {"printf(x);", 9, "printf"},   // the start is found by blanks only
        {"  a.b,c\td  next", 5, "a.b,c\td"},
        {"x " + std::string(50, 'w'), 10, std::string(40, 'w')},   // at most 40 characters
        {"word", 5, ""},     // past the end
        {"a b", 2, ""},      // on a blank
        {"", 1, ""},         // an empty line
        {"ls -la", 5, ""},   // would be read as an option
        {"(x)", 2, ""},      // nothing before the parenthesis
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " at " + std::to_string(c.column));
        TearDown();
        SetUp();
        // Set again after SetUp, so that a case does not depend on whether the fixture keeps the
        // runner.
        headlessSetProgramRunner(fakeRunner);
        ranArgs.clear();
        runStatus = 0;
        Window* w = openText({c.line});
        place(w, 1, c.column, 0);
        command(ViewWord);
        if (c.word.empty()) {
            EXPECT_TRUE(ranArgs.empty());
            EXPECT_TRUE(messageIs("Move cursor to text first")) << message();
        } else {
            // The "--" ends man's options, so what follows can only be taken as a page name.
            EXPECT_EQ(ranArgs, (std::vector<std::string>{"man", "--", c.word}));
            EXPECT_TRUE(messageIs("Please wait...")) << message();
        }
    }
}

TEST_F(Edit, ViewWordUsesTheBooksSettingAndReportsAMissingPage) {
    headlessSetProgramRunner(fakeRunner);
    openText({"printf"});
    // A setting that is not empty is passed on as one argument after -S, ahead of the "--".
    std::strcpy(settings.viewFiles, "3:2");
    runStatus = 16;
    command(ViewWord);
    EXPECT_EQ(ranArgs, (std::vector<std::string>{"man", "-S", "3:2", "--", "printf"}));
    EXPECT_TRUE(messageIs("No manual entry for printf")) << message();
    // Counted after the first failure, so the check below covers the bell of the second command
    // alone.
    uint32_t bells = headlessBells();
    runStatus = -1;   // man could not be started
    command(ViewWord);
    EXPECT_TRUE(messageIs("Cannot run man")) << message();
    EXPECT_EQ(headlessBells(), bells + 1);
}
