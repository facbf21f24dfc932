// Typing: insert and overwrite, blank space past the end, binary mode, growth, NewLine and
// auto-indent, the read-only question, sibling windows and running out of memory.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/render.h"
#include "core/codes.h"
#include "core/memory.h"
#include "edit/typing.h"
#include "keys/bindings.h"
#include "files/loading.h"
#include "text/linestore.h"
#include "scenario.h"
#include "platform/headless.h"
#include "platform/input.h"

TEST_F(Edit, TypingInBlankSpacePadsWithSpaces) {
    Window* w = openText({"", "next"});
    place(w, 1, 10, 0);
    EXPECT_EQ(command('x'), ResultDone);
    EXPECT_EQ(lineText(1), "         x");
    EXPECT_EQ(w->column, 11u);
    EXPECT_TRUE(w->flags & WinRedraw);
    EXPECT_EQ(w->file->changeState, 1);
    EXPECT_EQ(w->places[1].column, 11u);
    EXPECT_GE(capacity(1), 10u);
    settle();
    EXPECT_EQ(row(0).substr(0, 11), "         x ");
    expectInvariants();
}

TEST_F(Edit, InsertAndOverwrite) {
    struct Case {
        const char* what;
        bool insert;
        const char* line;
        uint32_t column;
        const char* want;
    } cases[] = {
        {"insert inside", true, "abcd", 2, "aXbcd"},
        {"insert at the end", true, "abcd", 5, "abcdX"},
        {"overwrite inside", false, "abcd", 2, "aXcd"},
        {"overwrite at the end appends", false, "abcd", 5, "abcdX"},
        {"overwrite past the end pads", false, "ab", 5, "ab  X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Window* w = openText({c.line});
        if (!c.insert) w->flags &= ~uint32_t(WinInsert);
        place(w, 1, c.column, 0);
        command('X');
        EXPECT_EQ(lineText(1), c.want);
        EXPECT_EQ(w->column, c.column + 1);
        redrawPendingWindows();   // the row is drawn now or marked for the idle redraw
        EXPECT_EQ(row(0).substr(0, 6), (std::string(c.want) + "      ").substr(0, 6));
        expectInvariants();
    }
}

TEST_F(Edit, LinesGrowByTheGrowthPolicy) {
    Window* w = openText({"abcd"});
    LineNode* full = resizeLine(w->curLine, 4);   // length = capacity
    w->curLine = full;
    reseatLineEnds(w);
    // Overwrite inside a full line: no growth.
    w->flags &= ~uint32_t(WinInsert);
    command('A');
    EXPECT_EQ(capacity(1), 4u);
    // Overwrite at the end of a full line: capacity + 10.
    place(w, 1, 5, 0);
    command('E');
    EXPECT_EQ(capacity(1), 14u);
    // Insert into a full line: capacity + 10, exactly.
    w->flags |= WinInsert;
    place(w, 1, 1, 0);
    while (w->curLine->length < lineCapacity(w->curLine)) command('-');
    command('+');
    EXPECT_EQ(capacity(1), 24u);
    EXPECT_EQ(lineText(1), "---------+Abcd" "E");
    // Past the end at or beyond the capacity: cursor offset + 10.
    place(w, 1, 41, 0);
    command('z');
    EXPECT_EQ(capacity(1), 50u);
    EXPECT_EQ(w->curLine->length, 41u);
    expectInvariants();
}

TEST_F(Edit, AnEmptyLineWithoutRoomGrowsToTen) {
    for (bool insert : {true, false}) {
        SCOPED_TRACE(insert ? "insert" : "overwrite");
        TearDown();
        SetUp();
        Window* w = openText({"x"});
        freeLineList(w->file->firstLine);
        w->file->firstLine = w->file->lastLine = w->curLine = allocLine(0);   // as an empty line loads
        if (!insert) w->flags &= ~uint32_t(WinInsert);
        command('a');
        EXPECT_EQ(lineText(1), "a");
        EXPECT_EQ(capacity(1), 10u);
        expectInvariants();
    }
}

TEST_F(Edit, BinaryModeNeverChangesALineLength) {
    Window* w = openText({"abcd"});
    w->flags |= WinBinary | WinInsert;
    place(w, 1, 2, 0);
    command('X');
    EXPECT_EQ(lineText(1), "aXcd");             // replaced, not inserted
    EXPECT_FALSE(w->flags & WinInsert);         // the first character turns insert off
    place(w, 1, 5, 0);
    w->file->changeState = 2;
    command('Y');
    EXPECT_EQ(lineText(1), "aXcd");             // at the end nothing is typed
    EXPECT_EQ(w->file->changeState, 1);               // but the file counts as changed
    place(w, 1, 9, 0);
    command('Z');
    EXPECT_EQ(lineText(1), "aXcd");
    w->flags |= WinInsert;
    command(NewLine);                            // no split in binary mode
    EXPECT_EQ(w->file->lineCount, 1u);
    EXPECT_EQ(row(24).substr(32, 8), "        ");   // the value display: past the end
    place(w, 1, 1, 0);
    command(NullCmd);
    EXPECT_EQ(row(24).substr(32, 8), "97D 61H ");
    expectInvariants();
}

TEST_F(Edit, NewLineAndAutoIndent) {
    struct Case {
        const char* what;
        std::string line;
        uint32_t column;
        bool autoIndent;
        std::string wantOld, wantNew;
        uint32_t wantColumn;
    } cases[] = {
        {"split after the indentation", "    foo bar", 8, true, "    foo", "     bar", 5},
        {"split on the first non-blank", "    foo", 5, true, "    ", "foo", 1},
        {"split inside the indentation", "    foo", 3, true, "  ", "  foo", 1},
        {"at the end of an indented line", "  ab", 5, true, "  ab", "  ", 3},
        {"past the end of an indented line", "  ab", 9, true, "  ab", "", 3},
        {"a line of blanks", "    ", 5, true, "    ", "", 1},
        {"no indentation", "abc", 2, true, "a", "bc", 1},
        {"column 1", "  abc", 1, true, "", "  abc", 1},
        {"auto indent off", "    foo bar", 8, false, "    foo", " bar", 1},
        // Tabs are kept as they are: a recipe line of a make file stays one.
        {"a tab indents too", "\tfoo", 6, true, "\tf", "\too", 5},
        {"blanks and tabs as they are", " \tab", 6, true, " \ta", " \tb", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Window* w = openText({c.line, "after"});
        settings.autoIndent = c.autoIndent;
        place(w, 1, c.column, 0);
        EXPECT_EQ(command(NewLine), ResultDone);
        EXPECT_EQ(lines(), (std::vector<std::string>{c.wantOld, c.wantNew, "after"}));
        EXPECT_EQ(w->lineNo, 2u);
        EXPECT_EQ(w->column, c.wantColumn);
        EXPECT_EQ(w->cursorX, c.wantColumn - 1);
        EXPECT_EQ(w->cursorY, 1u);
        EXPECT_EQ(w->file->changeState, 1);
        EXPECT_TRUE(w->flags & WinRedraw);
        // Room for the indentation and the moved text, with 10 to spare.
        uint32_t room = c.wantNew.empty() ? c.wantColumn - 1 : uint32_t(c.wantNew.size());
        EXPECT_EQ(lineCapacity(w->curLine), room + 10);
        expectInvariants();
    }
}

TEST_F(Edit, PastedLineBreaksDoNotIndent) {
    Window* w = openText({"    foo"});
    command(EndOfLine);
    command(NewLine | CodePasted);
    EXPECT_EQ(lines(), (std::vector<std::string>{"    foo", ""}));
    EXPECT_EQ(w->column, 1u);
}

TEST_F(Edit, NewLineOnTheLastLine) {
    Window* w = openText({"one", "two"});
    place(w, 2, 4, 1);
    command(NewLine);
    EXPECT_EQ(w->file->lineCount, 3u);
    EXPECT_EQ(w->file->lastLine, w->curLine);
    EXPECT_EQ(w->file->lastLine->prev->next, w->file->lastLine);
    expectInvariants();
    // In overwrite mode NewLine only moves: on the last line to column 1.
    w->flags &= ~uint32_t(WinInsert);
    w->file->changeState = 2;
    place(w, 3, 3, 2);
    command(NewLine);
    EXPECT_EQ(w->file->lineCount, 3u);
    EXPECT_EQ(w->lineNo, 3u);
    EXPECT_EQ(w->column, 1u);
    EXPECT_EQ(w->file->changeState, 1);
    place(w, 1, 3, 0);
    command(NewLine);
    EXPECT_EQ(w->lineNo, 2u);
    EXPECT_EQ(w->column, 1u);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two", ""}));
    expectInvariants();
}

TEST_F(Edit, ReadOnlyQuestion) {
    Window* w = openText({"abc"});
    w->flags |= WinReadOnly;
    text("n");
    EXPECT_EQ(command('x'), ResultDone);
    EXPECT_EQ(lineText(1), "abc");
    EXPECT_TRUE(w->flags & WinReadOnly);
    EXPECT_EQ(w->file->changeState, 2);
    // Yes, but the file's attributes cannot be changed (there is no such file).
    text("y");
    command(NewLine);
    EXPECT_TRUE(messageIs("opening file.")) << message();
    EXPECT_TRUE(w->flags & WinReadOnly);
    EXPECT_EQ(w->file->lineCount, 1u);
}

TEST_F(Edit, ReadOnlyQuestionAnsweredYes) {
    std::string p = writeFile("locked.c", "abc\n");
    chmod(p.c_str(), 0444);
    Window* w = openText({"abc"}, "locked.c");
    w->flags |= WinReadOnly;
    text("y");
    command('x');
    EXPECT_FALSE(w->flags & WinReadOnly);
    EXPECT_EQ(lineText(1), "xabc");
    EXPECT_EQ(access(p.c_str(), W_OK), 0);
}

// A window on a file that could not be read holds none of its text: making it writable would let
// a save replace the file with what the window shows, so the question cannot clear it.
TEST_F(Edit, ReadOnlyQuestionKeepsAnUnreadFileReadOnly) {
    struct Case {
        const char* what;
        const char* name;
        bool needsUser;   // root reads any file
    } cases[] = {
        {"a directory", "d", false},
        {"a file without read permission", "secret.c", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsUser && geteuid() == 0) continue;
        TearDown();
        SetUp();
        mkdir(path("d").c_str(), 0755);
        std::string secret = writeFile("secret.c", "precious\n");
        chmod(secret.c_str(), 0200);
        Window* w = openText({"x"});
        std::snprintf(w->file->name, kNameMax, "%s", path(c.name).c_str());
        freeLineList(w->file->firstLine);
        w->file->lineCount = 0;   // as a window is before its file is read
        ASSERT_EQ(loadFile(w, 0, w->flags).result, ResultDone);
        ASSERT_TRUE(w->flags & WinReadOnly);
        text("y");
        command('x');
        EXPECT_TRUE(w->flags & WinReadOnly);
        EXPECT_EQ(lines(), (std::vector<std::string>{""}));
        EXPECT_TRUE(messageIs("opening file.")) << message();
        struct stat st;
        ASSERT_EQ(stat(secret.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0200u);   // its permissions were not touched
    }
}

TEST_F(Edit, ReadOnlyQuestionKeepsAWindowWhoseLoadFailedReadOnly) {
    // Out of memory while its file was read: the window holds none of the file's text.
    std::string file = writeFile("big.c", "precious\n");
    chmod(file.c_str(), 0444);
    Window* w = openText({""});
    std::snprintf(w->file->name, kNameMax, "%s", file.c_str());
    w->flags |= WinReadOnly;
    w->file->flags |= FileUnread;
    text("y");
    command('x');
    EXPECT_TRUE(w->flags & WinReadOnly);
    EXPECT_EQ(lines(), (std::vector<std::string>{""}));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(Edit, TypingMarksTheSiblingForRedraw) {
    Window* a = openText({"abc", "def"});
    Window* b = sibling(a);
    place(b, 2, 1, 1);
    command(EndOfLine);
    for (int i = 0; i < 20; i++) command('x');   // grows (and moves) the line
    EXPECT_TRUE(b->flags & WinRedraw);
    EXPECT_EQ(b->file->changeState, 1);
    EXPECT_EQ(b->file->firstLine, a->file->firstLine);
    // On the same line the sibling follows the grown line.
    place(b, 1, 1, 0);
    b->flags &= ~uint32_t(WinRedraw);
    for (int i = 0; i < 20; i++) command('y');
    EXPECT_EQ(b->curLine, a->curLine);
    EXPECT_TRUE(b->flags & WinRedraw);
    // A split above the sibling's line, in its view or not, keeps it on its line.
    place(b, 2, 1, 0);
    LineNode* bLine = b->curLine;
    command(NewLine);
    EXPECT_EQ(b->lineNo, 3u);
    EXPECT_EQ(b->file->lineCount, 3u);
    EXPECT_EQ(b->curLine, bLine);
    place(b, 3, 1, 2);
    bLine = b->curLine;
    place(a, 1, 1, 0);
    command(NewLine);
    EXPECT_EQ(b->lineNo, 4u);
    EXPECT_EQ(b->curLine, bLine);
    expectInvariants();
}

TEST_F(Edit, OutOfMemoryWhileTypingChangesNothing) {
    struct Case {
        const char* what;
        bool insert;
        uint32_t column;
        uint32_t code;
    } cases[] = {
        {"insert into a full line", true, 2, 'x'},
        {"overwrite at the end of a full line", false, 5, 'x'},
        {"past the end beyond the capacity", true, 30, 'x'},
        {"NewLine's new line", true, 3, NewLine},
        {"NewLine past the end", true, 9, NewLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Window* w = openText({"  abcd", "next"});
        LineNode* full = resizeLine(w->curLine, 6);
        w->curLine = full;
        reseatLineEnds(w);
        if (!c.insert) w->flags &= ~uint32_t(WinInsert);
        place(w, 1, c.column == 5 ? 7 : c.column, 0);
        uint32_t column = w->column;
        memFailAfter(0, true);
        int result = command(c.code);
        memFailNever();
        EXPECT_EQ(result, ResultNoMemory);
        EXPECT_EQ(lines(), (std::vector<std::string>{"  abcd", "next"}));
        EXPECT_EQ(w->lineNo, 1u);
        EXPECT_EQ(w->column, column);
        EXPECT_EQ(w->file->lineCount, 2u);
        EXPECT_TRUE(messageIs("*** Not Enough Memory ***")) << message();
        expectInvariants();
    }
}

TEST_F(Edit, APasteThatRunsOutOfMemoryIsReportedAndTheEditorGoesOn) {
    // A large paste while every allocation fails: each key that needs memory is refused and
    // reported, nothing else happens, and the keys after the paste still work.
    Window* w = openText({"ab"});
    ASSERT_TRUE(buildDefaultBindings());
    w->curLine = resizeLine(w->curLine, 2);   // full: every pasted byte needs memory
    reseatLineEnds(w);
    for (int i = 0; i < 5000; i++) headlessQueueKey(uint32_t('a' + i % 26) | CodePasted);
    headlessQueueKey(KeyEnter | CodePasted);
    memFailAfter(0, true);
    run();
    memFailNever();
    EXPECT_EQ(lines(), (std::vector<std::string>{"ab"}));
    EXPECT_TRUE(messageIs("*** Not Enough Memory ***")) << message();
    keys({'x'});
    run();
    EXPECT_EQ(lineText(1), "xab");
    keys({altLetterKey('X'), 'n'});
    EXPECT_EQ(run(), 0);
}
