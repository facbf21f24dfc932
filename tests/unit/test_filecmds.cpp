// The file command group: inserting a file, opening files beside the window and in new screens,
// the separators those leave, and the settings commands.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "config/settings.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/memory.h"
#include "files/filecmds.h"
#include "files/picker.h"
#include "platform/dirs.h"
#include "platform/headless.h"
#include "scenario.h"
#include "scripted.h"
#include "console/layout.h"

namespace {
// The casts put these codes, all above 127, into plain char, the element type of the strings that
// row texts are compared with.
constexpr char kVert = char(186), kHorz = char(205), kJunction = char(254);

// Returns n + 1 entries, the last one empty to stand for the end line, so numbered(20) gives l1 to
// l20 and a 21st entry.
std::vector<std::string> numbered(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; i++) out.push_back("l" + std::to_string(i));
    out.push_back("");
    return out;
}
}  // namespace

// Fixture for commands that prompt for a file name. A test opens a text, queues the reply with
// answer, then runs the command, which takes its input from that script. The results are read from
// the window fields, the message and the console cells. Because input is scripted, entries left
// over afterwards show that a command never prompted.
class FileCommands : public Scenario {
protected:
    // The "File:" prompt will be answered with this name.
    void answer(const std::string& name) {
        // The prompt reads in this order: the characters of the name, then the NewLine that
        // accepts it.
        scriptCommands({});
        scriptText(name);
        scriptMore({NewLine});
    }
    void goToLine(Window* w, uint32_t lineNo) {
        cursorTo(w, lineNo);
        w->cursorY = w->top + lineNo - 1;
    }
    // Console columns of a row that hold separator characters, as a string of them.
    std::string column(uint32_t col, uint32_t from, uint32_t to) const {
        // Both ends are included, so rows 0 to 23 give 24 characters.
        std::string s;
        for (uint32_t r = from; r <= to; r++) s += ch(col, r);
        return s;
    }
};

// --- InsFile --------------------------------------------------------------------------------

TEST_F(FileCommands, InsertFileBeforeTheCurrentLine) {
    writeFile("three.c", "i1\ni2\ni3\n");
    Window* w = openText(numbered(20));
    goToLine(w, 10);
    answer(path("three.c"));
    EXPECT_EQ(command(InsFile), ResultDone);
    EXPECT_TRUE(messageIs("File Inserted"));
    EXPECT_EQ(w->file->lineCount, 24u);   // 23 lines and the end line
    EXPECT_EQ(w->lineNo, 10u);
    EXPECT_EQ(w->cursorY, 9u);
    EXPECT_EQ(lineText(9), "l9");
    EXPECT_EQ(lineText(10), "i1");
    EXPECT_EQ(lineText(12), "i3");
    EXPECT_EQ(lineText(13), "l10");
    // An insert leaves changeState at 1; the next test expects 2 when nothing went in.
    EXPECT_EQ(w->file->changeState, 1);
    expectInvariants();

    // On line 1 the inserted text becomes the start of the file.
    goToLine(w, 1);
    answer(path("three.c"));
    command(InsFile);
    EXPECT_EQ(lines().front(), "i1");
    // Inserting at the top replaces the head of the line list, so firstLine has to move to i1 and
    // have nothing before it. Otherwise l1 would still be taken as the start.
    EXPECT_EQ(w->file->firstLine->prev, nullptr);
    EXPECT_EQ(w->curLine, w->file->firstLine);
    EXPECT_EQ(w->file->lineCount, 27u);
    expectInvariants();
}

// An empty file, a missing one and a directory each give their own message, while the lines and
// changeState stay as they were. The command still returns ResultDone, so only the message tells
// these cases apart.
TEST_F(FileCommands, InsertFileThatInsertsNothing) {
    writeFile("empty.c", "");
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    struct Case {
        std::string name;
        const char* message;
    };
    Window* w = openText({"a", ""});
    for (const Case& c : std::vector<Case>{{path("empty.c"), "File is Empty"},
                                           {path("missing.c"), "File Not Found"},
                                           {path("sub"), "Bad file name"}}) {
        answer(c.name);
        EXPECT_EQ(command(InsFile), ResultDone);
        EXPECT_TRUE(messageIs(c.message)) << c.name << ": " << message();
        EXPECT_EQ(lines(), (std::vector<std::string>{"a", ""}));
        EXPECT_EQ(w->file->changeState, 2);
    }
    // A read-only window asks nothing.
    w->flags |= WinReadOnly;
    answer(path("empty.c"));
    command(InsFile);
    EXPECT_GT(scriptLeft(), 0u);
    expectInvariants();
}

// --- ReadVert, ReadHorz and the separators ----------------------------------------------------

TEST_F(FileCommands, ReadVertSplitsSideBySide) {
    writeFile("other.c", "o\n");
    Window* w = openText({"a", ""});
    // The cursor is placed at column 60, in the half that the new window will take, so the split
    // has to move it. The column field counts from 1, the other two from 0.
    w->cursorX = 60;
    w->column = 61;
    w->textIndex = 60;
    answer(path("other.c"));
    EXPECT_EQ(command(ReadVert), ResultDone);
    Window* n = currentWindow;
    ASSERT_NE(n, w);
    EXPECT_EQ(std::string(n->file->name), path("other.c"));
    EXPECT_NE(n->file->id, w->file->id);
    // The 80 columns divide into 40 for the old window, one for the separator and 39 for the new
    // one: 0 to 39, 40, and 41 to 79.
    EXPECT_EQ((std::vector<uint32_t>{w->left, w->right, w->width}), (std::vector<uint32_t>{0, 39, 40}));
    EXPECT_EQ((std::vector<uint32_t>{n->left, n->right, n->width, n->top, n->bottom}),
              (std::vector<uint32_t>{41, 79, 39, 0, 23}));
    EXPECT_EQ(n->cursorX, 41u);
    EXPECT_EQ(n->cursorY, 0u);
    EXPECT_EQ(w->cursorX, 39u);   // pulled into the narrowed window
    EXPECT_EQ(w->windowCount, 2u);
    EXPECT_EQ(n->windowCount, 2u);
    EXPECT_EQ(w->nextInScreen, n);
    // Column 40 holds the vertical line from the top row to the last text row.
    EXPECT_EQ(column(40, 0, 23), std::string(24, kVert));
    EXPECT_EQ(attr(40, 0), settings.borderColour);
    EXPECT_EQ(attr(40, 23), settings.borderColour);
    expectInvariants();
}

TEST_F(FileCommands, ReadHorzSplitsOneAboveTheOther) {
    Window* w = openText(numbered(30));
    goToLine(w, 21);
    answer(path("new.c"));
    EXPECT_EQ(command(ReadHorz), ResultDone);
    Window* n = currentWindow;
    // The 24 text rows divide like the columns: 12 above, one separator row, 11 below.
    EXPECT_EQ((std::vector<uint32_t>{w->top, w->bottom, w->height}), (std::vector<uint32_t>{0, 11, 12}));
    EXPECT_EQ((std::vector<uint32_t>{n->top, n->bottom, n->height, n->left, n->right}),
              (std::vector<uint32_t>{13, 23, 11, 0, 79}));
    EXPECT_EQ(n->cursorY, 13u);
    EXPECT_EQ(w->cursorY, 11u);
    EXPECT_EQ(row(12), std::string(80, kHorz));   // 205 at both ends too
    expectInvariants();
}

TEST_F(FileCommands, SeparatorsOfFourWindowsCross) {
    Window* a = openText({"a", ""});
    answer(path("c.c"));
    command(ReadHorz);   // a above, c below
    Window* c = currentWindow;
    answer(path("d.c"));
    command(ReadVert);   // c left, d right
    // The commands split the current window, so a has to be made current again. Otherwise d would
    // be split instead.
    currentWindow = a;
    answer(path("b.c"));
    command(ReadVert);   // a left, b right
    ASSERT_EQ(a->windowCount, 4u);
    (void)c;
    EXPECT_EQ(column(40, 0, 11), std::string(12, kVert));
    EXPECT_EQ(column(40, 13, 23), std::string(11, kVert));
    // The two vertical lines meet the horizontal one at column 40, and only that cell becomes a
    // junction: 40 + 1 + 39 makes 80.
    EXPECT_EQ(row(12), std::string(40, kHorz) + kJunction + std::string(39, kHorz));
    expectInvariants();
}

TEST_F(FileCommands, SeparatorTableGrowsWithTheWindows) {
    // 8 x 6 windows on a large console: far more segments than a fixed table of 96 holds.
    headlessStart(400, 121);
    Window* first = openText({""});
    // Each cell is 50 columns by 20 rows including its separators. The first window covers columns
    // 0 to 48 and rows 0 to 18, leaving column 49 and row 19 for the lines.
    const uint32_t cols = 8, rows = 6, w = 400 / cols, h = 120 / rows;
    Window* prev = first;
    for (uint32_t i = 0; i < cols * rows; i++) {
        Window* q = i == 0 ? first : newWindow(first->file);
        q->left = (i % cols) * w;
        q->right = q->left + w - 2;
        // The last cell of a row has no separator to its right, so it takes that column as well.
        // The bottom row of cells does the same with its spare row.
        if (i % cols == cols - 1) q->right = lastCol;
        q->top = (i / cols) * h;
        q->bottom = q->top + h - 2;
        if (i / cols == rows - 1) q->bottom = lastRow - 1;
        q->width = q->right - q->left + 1;
        q->height = q->bottom - q->top + 1;
        q->cursorX = q->left;
        q->cursorY = q->top;
        // The first window is already in the ring. The others need a current line and a link after
        // their predecessor, which keeps ring order equal to grid order.
        if (i > 0) {
            q->curLine = first->file->firstLine;
            linkWindowAfter(prev, q);
            prev = q;
        }
    }
    // The ring has no end marker: the walk starts after first and stops on coming back to it, so
    // first gets its count separately.
    for (Window* q = first->nextInScreen; q != first; q = q->nextInScreen) q->windowCount = cols * rows;
    first->windowCount = cols * rows;
    drawSeparators();
    EXPECT_EQ(ch(49, 0), kVert);
    EXPECT_EQ(ch(49, 19), kJunction);
    EXPECT_EQ(ch(10, 19), kHorz);
    EXPECT_EQ(ch(0, 19), kHorz);
    EXPECT_EQ(ch(399, 19), kHorz);
    // Column 349 is 6 * 50 + 49, the line between the seventh and eighth cells, and row 119 is the
    // last text row.
    EXPECT_EQ(ch(349, 119), kVert);

    // Without memory for the table the same cells are drawn.
    std::vector<std::string> drawn;
    for (uint32_t r = 0; r < lastRow; r++) drawn.push_back(row(r));
    // The cells are blanked first, or the lines from the first drawing would satisfy the
    // comparison even if the second drew nothing.
    for (uint32_t r = 0; r < lastRow; r++) fillRect(0, r, 1, screenCols, ' ', 7);
    memFailAfter(0, true);
    drawSeparators();
    memFailNever();
    for (uint32_t r = 0; r < lastRow; r++) EXPECT_EQ(row(r), drawn[r]) << "row " << r;
}

TEST_F(FileCommands, ReadBesideLimitsAndRefusals) {
    Window* w = openText({"a", ""});
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    answer(path("sub"));
    command(ReadVert);
    EXPECT_TRUE(messageIs("Bad file name"));
    EXPECT_EQ(w->windowCount, 1u);

    scriptCommands({Abort});
    command(ReadHorz);
    EXPECT_EQ(w->windowCount, 1u);
    EXPECT_TRUE(messageIs("Command aborted"));

    // minSplitWidth is 20 on 80 columns: 21 columns cannot be split, 7 rows neither.
    w->right = 20;
    w->width = 21;
    tileAround(w);
    uint32_t windows = w->windowCount;
    answer(path("x.c"));
    command(ReadVert);
    EXPECT_TRUE(messageIs("Cannot be split further"));
    EXPECT_GT(scriptLeft(), 0u);   // no prompt
    w->bottom = 6;
    w->height = 7;
    tileAround(w);
    // The count is read again after tileAround, which may add windows of its own; the check below
    // is about the refused split alone.
    windows = w->windowCount;
    command(ReadHorz);
    EXPECT_TRUE(messageIs("Cannot be split further"));
    EXPECT_EQ(w->windowCount, windows);
}

// The line ending, changeState and binary flag are set by hand to values that a fresh load of the
// file would not be expected to give, so finding them in the new window shows that it uses the
// record already open.
TEST_F(FileCommands, ReadBesideAnOpenFileSharesIt) {
    for (uint32_t code : {ReadHorz, ReadVert}) {
        Window* w = openText({"shared", ""});
        w->file->lineEnd = LineEndCRLF;
        w->file->changeState = 1;
        w->flags |= WinBinary;
        answer(path("text.c"));
        command(code);
        Window* n = currentWindow;
        EXPECT_TRUE(messageIs("Buffer exists elsewhere"));
        EXPECT_EQ(n->file, w->file);   // one record for the file, not a copy of it
        EXPECT_EQ(w->file->windows, 2u);
        EXPECT_EQ(n->curLine, w->file->firstLine);
        EXPECT_EQ(n->file->changeState, 1);
        EXPECT_EQ(n->file->lineEnd, LineEndCRLF);
        EXPECT_TRUE(n->flags & WinBinary);
        EXPECT_EQ(n->lineNo, 1u);
        expectInvariants();
        // Both calls are needed before the next code: the split layout has to go, and the next
        // round expects one window on an 80 by 25 console.
        resetEditor();
        headlessStart(80, 25);
    }
}

TEST_F(FileCommands, ReadVertCarriesBinaryModeAndNoMarks) {
    Window* w = openText({"a", "b", ""});
    w->flags |= WinBinary;
    w->places[2] = {1, 2, 0, 1, 0};   // mark 1 on line 2 of this file
    answer(path("other.c"));
    command(ReadVert);
    Window* n = currentWindow;
    // Binary mode follows the window that the command was run from, even though the file is a
    // different one.
    EXPECT_TRUE(n->flags & WinBinary);
    EXPECT_EQ(n->places[2].lineNo, 0u);   // a mark of the other file means nothing here
    EXPECT_EQ(w->places[2].lineNo, 2u);
}

TEST_F(FileCommands, OutOfMemoryLeavesTheLayoutAsItWas) {
    for (uint32_t code : {ReadVert, ReadHorz, ReadNext, ReadPrev}) {
        Window* w = openText({"a", ""});
        int result = ResultNoMemory;
        // Each round lets one more allocation succeed before the failure, so every point where
        // memory can run out is tried in turn until the command succeeds. The limit of 50 stops
        // the loop if it never does.
        for (long n = 0; result == ResultNoMemory && n < 50; n++) {
            answer(path("new.c"));
            memFailAfter(n, true);
            result = command(code);
            memFailNever();
            // The checks below describe an untouched layout, which holds only after a failed
            // attempt.
            if (result != ResultNoMemory) break;
            EXPECT_EQ(currentWindow, w) << std::hex << code << " " << n;
            EXPECT_EQ(w->windowCount, 1u) << std::hex << code << " " << n;
            EXPECT_EQ(w->nextScreen, w);
            EXPECT_EQ((std::vector<uint32_t>{w->right, w->bottom}), (std::vector<uint32_t>{79, 23}));
            expectInvariants();
        }
        // Tells a command that finally succeeded from a loop that merely reached its limit.
        EXPECT_EQ(result, ResultDone) << std::hex << code;
        EXPECT_NE(currentWindow, w);
        expectInvariants();
        resetEditor();
        headlessStart(80, 25);
    }
}

TEST_F(FileCommands, NamesTooLongAreRefusedAtThePromptAndInThePicker) {
    // Typed: fits the field, but not once made absolute. Refused with its reason, not cut.
    Window* w = openText({"one", ""});
    for (uint32_t code : {ReadNext, InsFile, ReadVert}) {
        // Ten characters short of kNameMax leaves no room for the directory put in front of a
        // relative name.
        answer(std::string(kNameMax - 10, 'n'));
        EXPECT_EQ(command(code), ResultDone);
        EXPECT_EQ(currentWindow, w);
        EXPECT_EQ(w->nextScreen, w);
        EXPECT_EQ(w->windowCount, 1u);
        EXPECT_TRUE(messageWithName("File name too long: ", std::string(kNameMax - 10, 'n'), ""))
            << std::hex << code;
    }
    // Chosen in the picker: a file whose full name would not fit.
    std::string deep = makeDeepDirectory(3900, std::string(240, 'm') + ".c");
    // The directory with its short pattern has to fit here, while the same directory with the
    // 242-character file name must not.
    char pattern[kNameMax];
    std::snprintf(pattern, sizeof pattern, "%s/*.c", deep.c_str());
    scriptCommands({CsrDn, NewLine, Abort});   // past "../" onto the file, then leave
    EXPECT_EQ(pickFile(pattern), nullptr);
    // The fixed text is 20 characters and the dots make 23. The name is shortened at its front, so
    // its end, mmm.c, can still be looked for.
    EXPECT_EQ(message().substr(0, 23), "File name too long: ...");
    EXPECT_NE(message().find("mmm.c"), std::string::npos) << message();
}

// --- ReadNext and ReadPrev ------------------------------------------------------------------

TEST_F(FileCommands, ReadNextOnAnOpenFileSharesItsLines) {
    Window* w = openText({"one", ""});
    w->file->lineEnd = LineEndCRLF;
    answer(path("text.c"));
    EXPECT_EQ(command(ReadNext), ResultDone);
    Window* n = currentWindow;
    ASSERT_NE(n, w);
    // The screens form a ring: with two of them, each is the other's next.
    EXPECT_EQ(w->nextScreen, n);
    EXPECT_EQ(n->nextScreen, w);
    EXPECT_EQ(n->file, w->file);
    EXPECT_EQ(n->file->lineEnd, LineEndCRLF);
    // ReadHorz and ReadVert announce a shared file with this message; ReadNext shares it without
    // saying so.
    EXPECT_FALSE(messageIs("Buffer exists elsewhere"));
    EXPECT_EQ((std::vector<uint32_t>{n->left, n->top, n->right, n->bottom}),
              (std::vector<uint32_t>{0, 0, 79, 23}));
    expectInvariants();
}

TEST_F(FileCommands, ReadNextAndReadPrevPlaceTheNewScreen) {
    Window* a = openText({"a", ""});
    answer(path("b.c"));
    command(ReadNext);
    Window* b = currentWindow;
    answer(path("c.c"));
    command(ReadNext);   // after b
    Window* c = currentWindow;
    EXPECT_EQ(b->nextScreen, c);
    EXPECT_EQ(c->nextScreen, a);
    EXPECT_NE(c->file->id, b->file->id);

    answer(path("d.c"));
    // The new screen goes between the current one and its predecessor, turning a, b, c into a, b,
    // d, c.
    command(ReadPrev);   // just before c
    Window* d = currentWindow;
    EXPECT_EQ(b->nextScreen, d);
    EXPECT_EQ(d->nextScreen, c);
    EXPECT_EQ(c->prevScreen, d);
    EXPECT_EQ(std::string(d->file->name), path("d.c"));
    expectInvariants();
}

TEST_F(FileCommands, ReadNextReadOnlyOption) {
    writeFile("ro.c", "x\n");
    Window* w = openText({"a", ""});
    (void)w;
    // The option is typed in front of the name, and the file name checked below no longer contains
    // it.
    answer("-R " + path("ro.c"));
    command(ReadNext);
    EXPECT_TRUE(currentWindow->flags & WinReadOnly);
    EXPECT_EQ(std::string(currentWindow->file->name), path("ro.c"));
}

// --- the rest of the group ------------------------------------------------------------------

TEST_F(FileCommands, LoadFileDoesNothing) {
    Window* w = openText({"a", ""});
    scriptCommands({NewLine});
    EXPECT_EQ(command(LoadFile), ResultDone);
    // The NewLine is still waiting, so the command read no input at all.
    EXPECT_EQ(scriptLeft(), 1u);
    EXPECT_EQ(currentWindow, w);
    EXPECT_EQ(w->windowCount, 1u);
}

TEST_F(FileCommands, ConfigCommands) {
    openText({"a", ""});
    findHomeDir();   // under this test's HOME
    command(ReadConfig);
    EXPECT_TRUE(messageIs("Config file not found"));
    // The value 0 is saved, then changed to 1 in memory, so finding 0 again after ReadConfig can
    // only come from the file.
    settings.sound = 0;
    fillWorkingSettings();
    command(SaveConfig);
    EXPECT_TRUE(messageIs("Config saved")) << message();
    struct stat st;
    ASSERT_EQ(stat(settingsPath(), &st), 0);
    // Fixes the size of the saved settings, so a change to what is stored shows up here.
    EXPECT_EQ(st.st_size, 1320);
    settings.sound = 1;
    command(ReadConfig);
    EXPECT_TRUE(messageIs("Config loaded"));
    EXPECT_EQ(settings.sound, 0);
}

TEST_F(FileCommands, UnreadableFileOpenedBesideOrAfterSaysWhy) {
    // /proc/self/mem is a regular file whose read fails, whoever runs the test.
    for (uint32_t code : {ReadHorz, ReadVert, ReadNext, ReadPrev}) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        Window* w = openText({"a", ""});
        answer("/proc/self/mem");
        EXPECT_EQ(command(code), ResultDone);
        Window* n = currentWindow;
        ASSERT_NE(n, w);
        // The failed read still opens a window, but a read-only one, and the command reports
        // ResultDone; the reason appears only in the message.
        EXPECT_TRUE(n->flags & WinReadOnly);
        // The layout and the status line are drawn after the load: the reason must outlast them.
        std::string why = std::string("Cannot read ") + n->file->name + ": Input/output error";
        EXPECT_TRUE(messageIs(why)) << message();
        expectInvariants();
        resetEditor();
        headlessStart(80, 25);
    }
}
