// Undo: what is recorded, the move-first rule, every replay, the history's size, records that no
// longer fit the text, and running out of memory.
#include <string>
#include <vector>

#include "console/render.h"
#include "core/codes.h"
#include "core/memory.h"
#include "core/settings.h"
#include "edit/blocks.h"
#include "edit/movement.h"
#include "edit/undo.h"
#include "platform/headless.h"
#include "platform/utf8.h"
#include "scenario.h"
#include "text/history.h"
#include "text/lineindex.h"
#include "text/textedit.h"

namespace {
using Lines = std::vector<std::string>;
using Keys = std::vector<uint32_t>;

class Undo : public KeyedEdit {
protected:
    // The keys through the main loop, as the user types them.
    void press(const Keys& raw) {
        for (uint32_t k : raw) headlessQueueKey(k);
        run();
    }
};

constexpr uint32_t kUndoKey = 0x15;   // Ctl-U
const uint32_t kAltL = altLetterKey('L'), kAltB = altLetterKey('B'), kAltI = altLetterKey('I');
const uint32_t kAltK = altLetterKey('K'), kAltN = altLetterKey('N');
}  // namespace

TEST_F(Undo, EmptyHistory) {
    openText({"abc"});
    EXPECT_EQ(command(UNDO), ResultDone);
    EXPECT_TRUE(messageIs("Nothing to undo"));
    EXPECT_EQ(lines(), (Lines{"abc"}));
}

// Each edit, then UNDO until no record is left, gives back the text byte for byte.
TEST_F(Undo, EveryReplayGivesTheTextBack) {
    struct Case {
        const char* what;
        Lines text;
        uint32_t line, column;
        Keys keys;
        Lines edited;   // what the keys made of the text
    };
    const Lines four = {"one", "  two", "three", "four"};
    const Lines cols = {"abcdef", "abc", "a", "abcdefgh", "end"};
    const Case cases[] = {
        {"typing", four, 1, 2, {'x', 'y'}, {"oxyne", "  two", "three", "four"}},
        {"typing over", four, 3, 2, {KeyIns, 'x', 'y'}, {"one", "  two", "txyee", "four"}},
        {"a new line with its indent", four, 2, 4, {KeyEnter}, {"one", "  t", "  wo", "three", "four"}},
        {"a new line past the end", four, 2, 9, {KeyEnter}, {"one", "  two", "", "three", "four"}},
        {"a new line at the start", four, 1, 1, {KeyEnter}, {"", "one", "  two", "three", "four"}},
        {"DelCurChar inside", four, 1, 2, {KeyDel}, {"oe", "  two", "three", "four"}},
        {"DelCurChar joining", four, 1, 4, {KeyDel}, {"one  two", "three", "four"}},
        {"DelLastChar inside", four, 3, 3, {KeyBackspace}, {"one", "  two", "tree", "four"}},
        {"DelLastChar joining", four, 2, 1, {KeyBackspace}, {"one  two", "three", "four"}},
        {"DelLine in the middle", four, 2, 3, {ctlKey('Y')}, {"one", "three", "four"}},
        {"DelLine on the last line", four, 4, 1, {ctlKey('Y')}, {"one", "  two", "three", ""}},
        {"DelLine on the only line", {"only"}, 1, 1, {ctlKey('Y')}, {""}},
        {"DelEOL", four, 3, 3, {kAltK}, {"one", "  two", "th", "four"}},
        {"DelEOL on the last line", four, 4, 2, {kAltK}, {"one", "  two", "three", "f"}},
        {"DelNextWord", {"foo  bar", "x"}, 1, 1, {kAltN}, {"bar", "x"}},
        {"DelNextWord over line ends", {"foo", "  bar"}, 1, 4, {kAltN}, {"foobar"}},
        {"the marked line inserted", four, 1, 1, {KeyF7, KeyDown, KeyDown, KeyF8},
         {"one", "  two", "one", "three", "four"}},
        {"a line block pasted", four, 1, 1, {kAltL, KeyDown, 'c', KeyDown, KeyDown, kAltI},
         {"one", "  two", "one", "  two", "three", "four"}},
        {"a column block pasted", cols, 1, 2, {kAltB, KeyDown, KeyRight, 'c', KeyUp, kAltI},
         {"abbccdef", "abbcc", "a", "abcdefgh", "end"}},
        {"a line block deleted", four, 2, 1, {kAltL, KeyDown, 'd'}, {"one", "four"}},
        {"a line block deleted up to the end", four, 4, 2, {kAltL, KeyUp, 'd'}, {"one", "  two", ""}},
        {"a line block cut", four, 3, 1, {kAltL, KeyUp, KeyUp, 'u'}, {"four"}},
        {"a line block cut up to the end", four, 2, 1, {kAltL, KeyDown, KeyDown, 'u'}, {"one", ""}},
        {"a column block deleted", cols, 1, 2, {kAltB, KeyDown, KeyDown, KeyDown, KeyRight, KeyRight, 'd'},
         {"aef", "a", "a", "aefgh", "end"}},
        {"a column block cut", cols, 2, 4, {kAltB, KeyDown, KeyDown, KeyDown, KeyLeft, KeyLeft, 'u'},
         {"abcdef", "a", "a", "aefgh", "e"}},
        {"a column block indented", cols, 3, 1, {kAltB, KeyDown, KeyDown, KeyRight, 'i'},
         {"abcdef", "abc", "  a", "  abcdefgh", "  end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = restart(c.text, c.line, c.column);
        press(c.keys);
        EXPECT_EQ(lines(), c.edited);
        EXPECT_GT(w->file->undoCount, 0u);
        undoAll(w);
        EXPECT_EQ(lines(), c.text);
        EXPECT_EQ(w->file->undoCount, 0u);
        command(UNDO);
        EXPECT_TRUE(messageIs("Nothing to undo"));
    }
}

TEST_F(Undo, TypingAbcThenFourUndos) {
    Window* w = openText({""});
    text("abc");
    run();
    struct Step {
        const char* text;
        uint32_t column;
    };
    // The first UNDO only brings the cursor to the c; each of the others takes a character.
    const Step steps[] = {{"abc", 3}, {"ab", 2}, {"a", 1}, {"", 1}};
    for (const Step& s : steps) {
        command(UNDO);
        EXPECT_EQ(lineText(1), s.text);
        EXPECT_EQ(w->column, s.column);
        EXPECT_EQ(w->cursorX, s.column - 1);
    }
    EXPECT_EQ(w->file->undoCount, 0u);
}

TEST_F(Undo, AJoinIsSplitAgainWithoutIndent) {
    Window* w = restart({"ab", "    cd"}, 2, 1);
    press({KeyBackspace, KeyHome});   // joined, then the cursor moves away
    EXPECT_EQ(lines(), (Lines{"ab    cd"}));
    command(UNDO);
    EXPECT_EQ(lines(), (Lines{"ab    cd"}));   // only moved, back to the join
    EXPECT_EQ(w->column, 3u);
    command(UNDO);
    EXPECT_EQ(lines(), (Lines{"ab", "    cd"}));
    EXPECT_EQ(w->lineNo, 2u);
    EXPECT_EQ(w->column, 1u);
    EXPECT_TRUE(settings.autoIndent);   // only off for the replay
}

TEST_F(Undo, AReplayWithoutMemoryKeepsItsRecordForTheNextPress) {
    Window* w = restart({"ab", "    cd"}, 2, 1);
    press({KeyBackspace});   // the cursor stays at the join: the first UNDO is the replay
    ASSERT_EQ(w->file->undoCount, 1u);
    memFailAfter(0);
    EXPECT_EQ(command(UNDO), ResultDone);
    memFailNever();
    EXPECT_TRUE(messageIs("*** Not Enough Memory ***")) << message();
    EXPECT_EQ(lines(), (Lines{"ab    cd"}));
    EXPECT_EQ(w->file->undoCount, 1u);   // not lost: the same UNDO works with memory back
    command(UNDO);
    EXPECT_EQ(lines(), (Lines{"ab", "    cd"}));
    EXPECT_EQ(w->file->undoCount, 0u);
}

TEST_F(Undo, ADeletedLineComesBackAboveTheCursorLine) {
    Window* w = restart({"a", "b", "c"}, 2, 1);
    press({ctlKey('Y')});
    command(UNDO);
    EXPECT_EQ(lines(), (Lines{"a", "b", "c"}));
    EXPECT_EQ(w->lineNo, 2u);
    EXPECT_EQ(w->cursorY, 1u);
    EXPECT_EQ(lineText(w->lineNo), "b");
}

TEST_F(Undo, DelNextWordComesBackOneCharacterAtATime) {
    Window* w = restart({"foo bar"});
    press({kAltN});
    EXPECT_EQ(w->file->undoCount, 4u);
    for (const char* want : {" bar", "o bar", "oo bar", "foo bar"}) {
        command(UNDO);
        EXPECT_EQ(lineText(1), want);
        EXPECT_EQ(w->column, 1u);
    }
}

TEST_F(Undo, HistoryHoldsUpTo1000RecordsAndShedsTheOldest50) {
    Window* w = openText({""});
    for (int i = 0; i < 1000; i++) command('x');
    EXPECT_EQ(w->file->undoCount, 1000u);
    EXPECT_EQ(w->file->undoCapacity, 1000u);
    command('y');
    EXPECT_EQ(w->file->undoCount, 951u);
    for (int i = 0; i < 200; i++) {
        command('z');
        EXPECT_GE(w->file->undoCount, 950u);
        EXPECT_LE(w->file->undoCount, 1000u);
    }
    EXPECT_EQ(w->file->undoCapacity, 1000u);
    // The newest are the ones kept.
    EXPECT_EQ(w->file->undoRecords[w->file->undoCount - 1].lineNo, 1u);
    EXPECT_EQ(w->file->undoRecords[w->file->undoCount - 1].column, 1201u);
}

// A save keeps the history: the edits before it can still be taken back, and the file is
// changed again.
TEST_F(Undo, ASaveKeepsTheHistory) {
    Window* w = openText({"abc"});
    command('x');
    command(QuickSave);
    EXPECT_EQ(readFile("text.c"), "xabc");
    EXPECT_EQ(w->file->changeState, 2);
    EXPECT_EQ(w->file->undoCount, 1u);
    command(UNDO);
    EXPECT_EQ(lineText(1), "xabc");   // to the place first
    command(UNDO);
    EXPECT_EQ(lineText(1), "abc");
    EXPECT_EQ(w->file->changeState, 1);
    command(Redo);
    EXPECT_EQ(lineText(1), "xabc");
    EXPECT_EQ(readFile("text.c"), "xabc");   // nothing written meanwhile
}

TEST_F(Undo, EditsAfterAnUndoThatOnlyMovedAreRecorded) {
    Window* w = openText({""});
    text("ab");
    run();
    command(UNDO);   // to the b
    command('x');
    EXPECT_EQ(lineText(1), "axb");
    EXPECT_EQ(w->file->undoCount, 3u);
    command(UNDO);   // to the x
    command(UNDO);
    EXPECT_EQ(lineText(1), "ab");
}

// A read-only window changes nothing, so it records nothing; UNDO asks first. Made writable at
// a command's offer, the change it then makes is recorded like any other.
TEST_F(Undo, ReadOnlyWindowsAskBeforeUndoingAndRecordWhatTheyChange) {
    writeFile("text.c", "abc");
    Window* w = openText({"abc"});
    command('x');
    w->flags |= WinReadOnly;
    text("n");
    command(UNDO);   // refused: the record stays
    EXPECT_EQ(lineText(1), "xabc");
    EXPECT_EQ(w->file->undoCount, 1u);
    EXPECT_TRUE(w->flags & WinReadOnly);
    text("n");
    command('q');   // refused too: no record
    EXPECT_EQ(lineText(1), "xabc");
    EXPECT_EQ(w->file->undoCount, 1u);
    text("y");   // made writable to type
    command('z');
    EXPECT_EQ(lineText(1), "xzabc");
    EXPECT_EQ(w->file->undoCount, 2u);
    undoAll(w);
    EXPECT_EQ(lineText(1), "abc");
}

TEST_F(Undo, TheHistoryIsTheFiles) {
    Window* a = openText({"one", "two"});
    Window* b = sibling(a);
    place(a, 2, 1, 1);
    command('x');
    EXPECT_EQ(b->file->undoCount, 1u);
    EXPECT_EQ(b->file->undoRecords, a->file->undoRecords);
    currentWindow = b;
    command(UNDO);   // b goes to the place first
    EXPECT_EQ(b->lineNo, 2u);
    command(UNDO);
    EXPECT_EQ(lines(), (Lines{"one", "two"}));
    EXPECT_EQ(a->file->undoCount, 0u);
    EXPECT_EQ(a->file->undoRecords, b->file->undoRecords);
}

// Commands that change nothing leave nothing a replay would turn into a change.
TEST_F(Undo, CommandsThatChangeNothingLeaveNoRecord) {
    struct Case {
        const char* what;
        Lines text;
        uint32_t line, column, flags;
        Keys keys;
    };
    const Case cases[] = {
        {"DelLine on an empty last line", {"a", ""}, 2, 1, 0, {ctlKey('Y')}},
        {"DelCurChar at the end of the last line", {"a", "bc"}, 2, 3, 0, {KeyDel}},
        {"DelEOL past the end", {"ab"}, 1, 5, 0, {kAltK}},
        {"typing at the end of a binary line", {"ab"}, 1, 3, WinBinary, {'x'}},
        {"deleting in a binary window", {"ab", "cd"}, 1, 1, WinBinary, {ctlKey('Y'), KeyDel}},
        {"pasting in a binary window", {"ab", "cd"}, 1, 1, WinBinary, {kAltL, 'c', kAltI}},
        {"a column block left of nothing", {"ab", "cd"}, 1, 5, 0, {kAltB, KeyDown, 'd'}},
        {"a block copied", {"ab", "cd"}, 1, 1, 0, {kAltL, KeyDown, 'c'}},
        {"a blocking aborted", {"ab", "cd"}, 1, 1, 0, {kAltB, KeyDown, KeyRight, KeyEsc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = restart(c.text, c.line, c.column);
        w->flags |= c.flags;
        press(c.keys);
        EXPECT_EQ(lines(), c.text);
        EXPECT_EQ(w->file->undoCount, 0u);
    }
}

// A change whose record memory does not allow runs, and the history before it, which no longer
// describes the text, is released with a message: no UNDO replays it at moved places.
TEST_F(Undo, OutOfMemoryWhileRecordingReleasesTheHistory) {
    Window* w = openText({"a", "b", "c"});
    command('x');
    memFailAfter(0);
    command(DelLine);   // the copy of the line cannot be made
    memFailNever();
    EXPECT_EQ(lines(), (Lines{"b", "c"}));
    EXPECT_TRUE(messageIs("*** Not Enough Memory *** for undo: the history is released")) << message();
    EXPECT_EQ(w->file->undoCount, 0u);
    command(UNDO);
    EXPECT_TRUE(messageIs("Nothing to undo"));
    EXPECT_EQ(lines(), (Lines{"b", "c"}));
}

// A change that no record describes (made outside every command) releases the history at
// once; one the recorder never saw is found by UNDO, whose record no longer fits: either way the
// history goes with a message and the text stays as it is.
TEST_F(Undo, RecordsThatNoLongerFitAreReleased) {
    struct Case {
        const char* what;
        Lines text;
        uint32_t line, column;
        Keys keys;
        // The change nobody recorded: lines from `removeFrom` on removed, or line `cut` cut to
        // `cutTo` bytes.
        uint32_t removeFrom, cut, cutTo;
    };
    const Lines five = {"one", "two", "three", "four", "five"};
    const Case cases[] = {
        {"its line is gone", five, 5, 1, {'x'}, 3, 0, 0},
        {"its typed byte is gone", five, 2, 4, {'x'}, 0, 2, 2},
        {"a deleted byte would go past the end", five, 3, 4, {KeyDel}, 0, 3, 1},
        {"a join would split past the end", five, 1, 4, {KeyDel}, 0, 1, 2},
        {"pasted lines are gone", five, 1, 1, {kAltB, KeyDown, KeyDown, 'c', KeyDown, kAltI}, 5, 0, 0},
        {"a column block's lines are gone", five, 2, 1, {kAltB, KeyDown, KeyDown, KeyRight, 'd'}, 3, 0, 0},
    };
    for (bool seen : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (seen ? ", seen" : ", unseen"));
            Window* w = restart(c.text, c.line, c.column);
            press(c.keys);
            ASSERT_GT(w->file->undoCount, 0u);
            if (!seen) setRecorderHook(nullptr);
            if (c.removeFrom) {
                place(w, 1, 1, 0);
                textRemoveLines(w, lineAt(w, c.removeFrom), c.removeFrom,
                                w->file->lineCount - c.removeFrom + 1);
            } else {
                LineNode* line = lineAt(w, c.cut);
                textDelete(w, line, c.cut, c.cutTo, line->length - c.cutTo);
            }
            setRecorderHook(noteTextEdit);
            EXPECT_EQ(w->file->undoCount == 0, seen);
            Lines before = lines();
            command(UNDO);
            if (!seen) {
                EXPECT_TRUE(messageIs("Undo history released: it no longer matches the text"))
                    << message();
            }
            EXPECT_EQ(lines(), before);
            EXPECT_EQ(w->file->undoCount, 0u);
            command(UNDO);
            EXPECT_TRUE(messageIs("Nothing to undo"));
        }
    }
}

TEST_F(Undo, ARecordWithoutAReplayIsAnError) {
    Window* w = openText({"abc"});
    UndoRecord* r = pushUndoRecord(w);
    *r = UndoRecord{1, 1, 0, 0, WindUp, 0, 0, 0, nullptr, nullptr, nullptr};
    uint32_t bells = headlessBells();
    command(UNDO);
    EXPECT_TRUE(messageIs("UNDO Error!  Contact Halvane"));
    EXPECT_EQ(headlessBells(), bells + 1);
    EXPECT_EQ(w->file->undoCount, 0u);
    EXPECT_EQ(lines(), (Lines{"abc"}));
}

// The recorded screen position may lie outside the window by the time UNDO comes (the window got
// smaller): the cursor is brought back inside it, and the next UNDO replays there.
TEST_F(Undo, APlaceOutsideTheWindowIsBroughtBackInside) {
    Lines text;
    for (int i = 1; i <= 30; i++) text.push_back(std::string(100, 'a') + std::to_string(i));
    Window* w = restart(text, 20, 70);
    w->cursorY = 15;
    command('x');
    setEdges(w, 0, 0, 39, 9);
    tileAround(w);
    place(w, 1, 1, 0);
    command(UNDO);
    EXPECT_EQ(w->lineNo, 20u);
    EXPECT_EQ(w->column, 70u);
    EXPECT_EQ(w->cursorX, 19u);   // the middle column: column 70 is past half the width
    EXPECT_EQ(w->cursorY, 4u);    // the middle row: line 20 is past half the height
    command(UNDO);
    EXPECT_EQ(lines(), text);
}
