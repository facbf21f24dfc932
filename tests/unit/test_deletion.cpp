// Deletion: characters, joins, lines, the rest of a line, the next word; siblings and memory.
#include <string>
#include <vector>

#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/commands.h"
#include "core/memory.h"
#include "text/linestore.h"
#include "scenario.h"
#include "platform/headless.h"

namespace {
using Lines = std::vector<std::string>;

// One row of the table: text is opened, the cursor is put at lineNo and column, code is run, and
// want, wantLine and wantColumn are what must be left. Lines and columns count from 1, and column
// may lie beyond the end of its line, which is how the blank-space and padding rows are written.
struct DeleteCase {
    const char* what;
    Lines text;
    uint32_t lineNo, column;
    uint32_t code;
    Lines want;
    uint32_t wantLine, wantColumn;
};
}  // namespace

// Runs every row through the same steps and checks text, cursor and bookkeeping together. Example
// of the padding row: DelCurChar in column 8 of "ab" fills columns 3 to 7 with five blanks, so
// "cd" from the next line lands in column 8, where the cursor still stands.
TEST_F(Edit, DeletionCommands) {
    const DeleteCase cases[] = {
        {"DelLastChar in column 1 of line 1", {"ab", "cd"}, 1, 1, DelLastChar, {"ab", "cd"}, 1, 1},
        {"DelLastChar in blank space", {"ab"}, 1, 6, DelLastChar, {"ab"}, 1, 5},
        {"DelLastChar inside", {"abcd"}, 1, 3, DelLastChar, {"acd"}, 1, 2},
        {"DelLastChar after the end", {"abcd"}, 1, 5, DelLastChar, {"abc"}, 1, 4},
        {"DelLastChar joins line 2 to line 1", {"ab", "cd", "ef"}, 2, 1, DelLastChar, {"abcd", "ef"}, 1, 3},
        {"DelLastChar joins the last line", {"ab", "cd"}, 2, 1, DelLastChar, {"abcd"}, 1, 3},
        {"DelLastChar joins an empty line", {"ab", "", "x"}, 2, 1, DelLastChar, {"ab", "x"}, 1, 3},
        {"DelLastChar onto an empty line", {"", "cd"}, 2, 1, DelLastChar, {"cd"}, 1, 1},
        {"DelCurChar inside", {"abcd"}, 1, 2, DelCurChar, {"acd"}, 1, 2},
        {"DelCurChar at the end joins", {"ab", "cd"}, 1, 3, DelCurChar, {"abcd"}, 1, 3},
        {"DelCurChar past the end pads the gap", {"ab", "cd", "e"}, 1, 8, DelCurChar, {"ab     cd", "e"}, 1, 8},
        {"DelCurChar at the end of the last line", {"ab", "cd"}, 2, 3, DelCurChar, {"ab", "cd"}, 2, 3},
        {"DelCurChar past the end of the last line", {"ab"}, 1, 9, DelCurChar, {"ab"}, 1, 9},
        {"DelLine in the middle", {"a", "b", "c"}, 2, 5, DelLine, {"a", "c"}, 2, 5},
        {"DelLine on line 1", {"a", "b"}, 1, 1, DelLine, {"b"}, 1, 1},
        {"DelLine on the last line empties it", {"a", "b"}, 2, 2, DelLine, {"a", ""}, 2, 2},
        {"DelLine on the only line empties it", {"abc"}, 1, 2, DelLine, {""}, 1, 2},
        {"DelEOL inside", {"abcdef"}, 1, 3, DelEOL, {"ab"}, 1, 3},
        {"DelEOL past the end", {"ab"}, 1, 6, DelEOL, {"ab"}, 1, 6},
        {"DelNextWord: the word and the blanks", {"foo   bar"}, 1, 1, DelNextWord, {"bar"}, 1, 1},
        {"DelNextWord: the rest of the word", {"foo bar"}, 1, 2, DelNextWord, {"fbar"}, 1, 2},
        {"DelNextWord: a word ending its line", {"foo", "bar"}, 1, 1, DelNextWord, {"", "bar"}, 1, 1},
        {"DelNextWord: blanks and line breaks", {"foo  ", "", " \t bar"}, 1, 4, DelNextWord, {"foobar"}, 1, 4},
        {"DelNextWord on the last line", {"x", "ab cd"}, 2, 1, DelNextWord, {"x", "cd"}, 2, 1},
        {"DelNextWord stops at the end of the file", {"ab  ", "   "}, 1, 3, DelNextWord, {"ab"}, 1, 3},
        {"DelNextWord at the end of the file", {"ab"}, 1, 3, DelNextWord, {"ab"}, 1, 3},
        {"DelNextWord at a line end", {"ab", "  cd"}, 1, 3, DelNextWord, {"abcd"}, 1, 3},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a fresh fixture, since the window, its flags and the file's changeState
        // would otherwise carry over from the row before.
        TearDown();
        SetUp();
        Window* w = openText(c.text);
        place(w, c.lineNo, c.column, c.lineNo - 1);
        // Cleared here so that finding the flag set after the command proves that the command set
        // it.
        w->flags &= ~uint32_t(WinRedraw);
        EXPECT_EQ(command(c.code), ResultDone);
        EXPECT_EQ(lines(), c.want);
        EXPECT_EQ(w->lineNo, c.wantLine);
        EXPECT_EQ(w->column, c.wantColumn);
        // The count is stored apart from the linked lines, so a join or a removed line has to
        // update both.
        EXPECT_EQ(w->file->lineCount, c.want.size());
        // The closing steps run even when nothing was deleted.
        EXPECT_EQ(w->file->changeState, 1);
        EXPECT_TRUE(w->flags & WinRedraw);
        EXPECT_EQ(w->places[1].lineNo, c.wantLine);
        EXPECT_EQ(w->places[1].column, c.wantColumn);
        expectInvariants();
    }
}

// The dispatcher keeps every deletion out of binary windows, and out of read-only ones unless
// the user makes them writable.
TEST_F(Edit, DeletionIsRefusedInBinaryAndReadOnlyWindows) {
    for (uint32_t code : {uint32_t(DelCurChar), uint32_t(DelLastChar), uint32_t(DelLine),
                          uint32_t(DelEOL), uint32_t(DelNextWord)}) {
        SCOPED_TRACE(commandName(code));
        TearDown();
        SetUp();
        Window* w = openText({"ab cd", "ef"});
        place(w, 2, 1, 1);   // column 1 of line 2: every command would change something
        if (code == DelCurChar || code == DelEOL || code == DelNextWord) place(w, 1, 1, 0);
        w->flags |= WinBinary;
        // Blanks the message row first, so that any text found there afterwards comes from the
        // command.
        putString(0, 24, std::string(80, ' ').c_str(), 0x07);
        uint32_t bells = headlessBells();
        EXPECT_EQ(command(code), ResultDone);
        EXPECT_EQ(lines(), (Lines{"ab cd", "ef"}));
        // A deletion command that runs leaves 1 here, even when it deletes nothing; a state still
        // at 2 shows that its closing steps were not reached.
        EXPECT_EQ(w->file->changeState, 2);
        EXPECT_EQ(headlessBells(), bells);   // silently
        EXPECT_EQ(row(24).substr(0, 30), std::string(30, ' '));
        // The same window serves for the read-only half, which relies on the binary half having
        // left text and cursor alone.
        w->flags &= ~uint32_t(WinBinary);
        w->flags |= WinReadOnly;
        // The answer has to be waiting before the command starts, because the question is asked
        // while it runs.
        text("n");
        EXPECT_EQ(command(code), ResultDone);
        EXPECT_EQ(lines(), (Lines{"ab cd", "ef"}));
        EXPECT_EQ(w->file->changeState, 2);
        EXPECT_TRUE(w->flags & WinReadOnly);
        expectInvariants();
    }
}

TEST_F(Edit, JoinGrowsTheUpperLineOnlyWhenNeeded) {
    Window* w = openText({"ab", "cd", "efghijklmnopq"});
    uint32_t room = capacity(1);   // 12: "cd" fits behind "ab"
    for (int i = 0; i < 50; i++) {   // splitting and joining again does not inflate the line
        place(w, 1, 2, 0);
        command(NewLine);
        command(DelLastChar);
    }
    EXPECT_EQ(capacity(1), room);
    place(w, 2, 1, 1);
    command(DelLastChar);
    EXPECT_EQ(capacity(1), room);
    EXPECT_EQ(lineText(1), "abcd");
    place(w, 2, 1, 1);
    command(DelLastChar);   // 13 more bytes do not fit in 12: capacity + the lower length
    // The joined text needs 4 + 13 = 17 bytes, more than 12, so the line grows to 12 + 13 = 25.
    EXPECT_EQ(capacity(1), room + 13);
    EXPECT_EQ(lineText(1), "abcdefghijklmnopq");
    expectInvariants();
}

TEST_F(Edit, JoinKeepsTheViewAndTheLineEnds) {
    Window* w = openText({"first", "second", "third"});
    place(w, 2, 1, 1);
    command(DelLastChar);
    EXPECT_EQ(w->cursorY, 0u);
    // cursorX counts from 0 while column counts from 1: the join lands in column 6, behind the
    // five characters of "first".
    EXPECT_EQ(w->cursorX, 5u);
    EXPECT_EQ(w->file->firstLine, w->curLine);
    // Two lines are left, so the joined line must link straight to the last one.
    EXPECT_EQ(w->file->firstLine->next, w->file->lastLine);
    settle();
    EXPECT_EQ(row(0).substr(0, 12), "firstsecond ");
    EXPECT_EQ(row(1).substr(0, 6), "third ");
    // A join past the window's width puts the cursor on the right edge.
    Window* v = w;
    place(v, 1, 1, 0);
    // Typing 90 characters before the 11 of "firstsecond" makes 101, so "third" joins at column
    // 102, beyond an 80-column window.
    for (int i = 0; i < 90; i++) command('x');
    place(v, 2, 1, 1);
    command(DelLastChar);
    EXPECT_EQ(v->column, 102u);
    EXPECT_EQ(v->cursorX, 79u);
    expectInvariants();
}

TEST_F(Edit, DelLineScrollsTheRowsBelowUp) {
    Window* w = openText({"a", "b", "c", "d"});
    // Draws the four lines first. Nothing settles after DelLine, so the rows checked below must
    // have been moved by the command itself.
    settle();
    place(w, 2, 1, 1);
    command(DelLine);
    EXPECT_EQ(row(1).substr(0, 2), "c ");
    EXPECT_EQ(row(2).substr(0, 2), "d ");
    EXPECT_EQ(row(3).substr(0, 2), "  ");
    EXPECT_EQ(w->curLine->text()[0], 'c');
    expectInvariants();
}

TEST_F(Edit, JoinUnderTheSiblingsCursorKeepsItOnTheJoinedLine) {
    Window* a = openText({"one", "two", "three", "four"});
    Window* b = sibling(a);
    place(b, 3, 2, 2);
    place(a, 3, 1, 2);
    command(DelLastChar);   // "three" joins "two"
    EXPECT_EQ(b->lineNo, 2u);
    // The sibling must be moved to the joined line's node; otherwise its curLine would point to a
    // line that is no longer in the file.
    EXPECT_EQ(b->curLine, a->curLine);
    EXPECT_EQ(b->file->lineCount, 3u);
    EXPECT_TRUE(b->flags & WinRedraw);
    expectInvariants();
    // The same through DelCurChar at the end of the line above.
    place(b, 3, 1, 2);
    // "twothree" has 8 characters, so column 9 is exactly its end and the join adds no padding.
    // This time the sibling's line, "four", is the one that disappears.
    place(a, 2, 9, 1);
    command(DelCurChar);
    EXPECT_EQ(lines(), (Lines{"one", "twothreefour"}));
    EXPECT_EQ(b->lineNo, 2u);
    EXPECT_EQ(b->curLine, a->curLine);
    expectInvariants();
}

TEST_F(Edit, LinesRemovedInsideTheSiblingsViewLeaveItOnALine) {
    Window* c = openText({"a", "b", "c", "d", "e"});
    Window* d = sibling(c);
    place(d, 5, 1, 4);
    place(c, 2, 1, 1);
    command(DelLine);
    command(DelLine);
    EXPECT_EQ(d->file->lineCount, 3u);
    EXPECT_LE(d->lineNo, 3u);
    expectInvariants();
}

TEST_F(Edit, OutOfMemoryInAJoinChangesNothing) {
    struct Case {
        const char* what;
        uint32_t lineNo, column;
        uint32_t code;
    } cases[] = {
        {"DelLastChar in column 1", 2, 1, DelLastChar},
        {"DelCurChar at the end", 1, 4, DelCurChar},
        {"DelCurChar past the end", 1, 9, DelCurChar},
        {"DelCurChar far past the capacity", 1, 40, DelCurChar},
        {"DelNextWord over a line break", 1, 4, DelNextWord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Window* w = openText({"abc", "def", "ghi"});
        // Full lines: every join must grow the upper line.
        for (LineNode* p = w->file->firstLine; p; p = p->next) {
            // Cutting the capacity to the length leaves no spare room. The result may be a
            // different node, so firstLine, lastLine and the loop's own pointer are all set to it
            // before the walk goes on.
            LineNode* full = resizeLine(p, p->length);
            if (p == w->file->firstLine) w->file->firstLine = full;
            if (p == w->file->lastLine) w->file->lastLine = full;
            p = full;
        }
        // curLine may still name the node from before the resize, so it is set again before the
        // cursor is placed.
        w->curLine = w->file->firstLine;
        place(w, c.lineNo, c.column, c.lineNo - 1);
        uint32_t x = w->cursorX, y = w->cursorY;
        // No allocation succeeds from here until memFailNever(), so the shortage covers the
        // command alone and not the setup or the checks.
        memFailAfter(0, true);
        command(c.code);
        memFailNever();
        EXPECT_EQ(lines(), (std::vector<std::string>{"abc", "def", "ghi"}));
        EXPECT_EQ(w->lineNo, c.lineNo);
        EXPECT_EQ(w->column, c.column);
        EXPECT_EQ(w->cursorX, x);
        EXPECT_EQ(w->cursorY, y);
        EXPECT_TRUE(messageIs("*** Not Enough Memory ***")) << message();
        expectInvariants();
    }
}
