// Undo and redo of whole changes: each confirmed replacement and a replace-all's rest as one
// step each, an inserted file, Redo and its two presses, what a new change leaves, the history
// across saves, windows and stripped blanks, and the place compared by column and line alone.
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/commands.h"
#include "core/dispatch.h"
#include "core/settings.h"
#include "keys/bindings.h"
#include "platform/headless.h"
#include "scenario.h"
#include "text/history.h"

namespace {
using Lines = std::vector<std::string>;
using Keys = std::vector<uint32_t>;

constexpr uint32_t kUndoKey = 0x15;   // Ctl-U
const uint32_t kRedoKey = altLetterKey('U');
const uint32_t kAltF = altLetterKey('F'), kAltL = altLetterKey('L');
constexpr uint32_t kQuickSave = KeyCtlF1 + 0x100;   // Ctl-F2

Keys keysOf(const std::string& s) { return Keys(s.begin(), s.end()); }
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class History : public KeyedEdit {
protected:
    void press(const Keys& raw) {
        for (uint32_t k : raw) headlessQueueKey(k);
        run();
    }
    // The text after each of the keys, pressed one by one.
    std::vector<Lines> each(const Keys& raw) {
        std::vector<Lines> out;
        for (uint32_t k : raw) {
            press({k});
            out.push_back(lines());
        }
        return out;
    }
};
}  // namespace

TEST_F(History, RedoIsACommandOnAltU) {
    ASSERT_NE(commandName(Redo), nullptr);
    EXPECT_STREQ(commandName(Redo), "Redo");
    EXPECT_EQ(commandRow(Redo).undo, UndoKind::History);
    const Binding* b = findBinding(kRedoKey);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->command, uint32_t(Redo));
}

// Typing abc, then UNDO until nothing is left and Redo until nothing is left: one character a
// press each way (the first UNDO goes to the c), and the cursor where it was.
TEST_F(History, TypingIsUndoneAndRedoneACharacterAPress) {
    Window* w = openText({""});
    text("abc");
    run();
    std::vector<Lines> undos = each({kUndoKey, kUndoKey, kUndoKey, kUndoKey, kUndoKey});
    EXPECT_EQ(undos, (std::vector<Lines>{{"abc"}, {"ab"}, {"a"}, {""}, {""}}));
    EXPECT_TRUE(messageIs("Nothing to undo"));
    EXPECT_EQ(w->file->redoCount, 3u);
    std::vector<Lines> redos = each({kRedoKey, kRedoKey, kRedoKey, kRedoKey});
    EXPECT_EQ(redos, (std::vector<Lines>{{"a"}, {"ab"}, {"abc"}, {"abc"}}));
    EXPECT_TRUE(messageIs("Nothing to redo"));
    EXPECT_EQ(w->column, 3u);   // where the last undone character was taken back
    // And back again, as the first time.
    undoAll(w);
    EXPECT_EQ(lines(), (Lines{""}));
}

TEST_F(History, RedoGoesToThePlaceFirst) {
    Window* w = openText({"one", "two"});
    place(w, 2, 4, 1);
    text("xy");
    run();
    press({kUndoKey, kUndoKey});   // to the y, then it goes
    EXPECT_EQ(lines(), (Lines{"one", "twox"}));
    press({KeyUp, KeyHome});
    press({kRedoKey});
    EXPECT_EQ(lines(), (Lines{"one", "twox"}));   // only moved
    EXPECT_EQ(w->lineNo, 2u);
    EXPECT_EQ(w->column, 4u);   // where the UNDO left it
    press({kRedoKey});
    EXPECT_EQ(lines(), (Lines{"one", "twoxy"}));
}

// Any new change leaves nothing to redo; moves, saves and undos that only move keep it.
TEST_F(History, ANewChangeLeavesNothingToRedo) {
    struct Case {
        const char* what;
        Keys between;
        bool kept;
    };
    const Case cases[] = {
        {"moves", {KeyHome, KeyRight, KeyDown}, true},
        {"a save", {kQuickSave}, true},
        {"typing", {'q'}, false},
        {"a deletion", {KeyHome, KeyDel}, false},
        {"a paste", {kAltL, 'c', altLetterKey('I')}, false},
        {"a replace", Keys{ctlKey('R'), 'F'} + keysOf("o\rO\ra"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = restart({"one two", "three"}, 1, 4);
        press(keysOf("xy") + Keys{kUndoKey, kUndoKey});
        ASSERT_EQ(w->file->redoCount, 1u);
        press(c.between);
        EXPECT_EQ(w->file->redoCount, c.kept ? 1u : 0u);
        if (!c.kept) {
            press({kRedoKey});
            EXPECT_TRUE(messageIs("Nothing to redo"));
        }
    }
}

// The new user's case: a replace confirmed with Y, then two UNDOs give the text before it (the
// first goes to the replacement), and two more take the typing back.
TEST_F(History, AConfirmedReplaceIsOneStep) {
    Window* w = restart({"ret abcd"}, 1, 1);
    press({KeyRight, KeyRight, KeyRight, KeyRight, 'X', KeyHome});
    press(Keys{ctlKey('R'), 'F'} + keysOf("ret\rrc\ry"));
    EXPECT_EQ(lines(), (Lines{"rc Xabcd"}));
    EXPECT_EQ(each({kUndoKey, kUndoKey, kUndoKey, kUndoKey}),
              (std::vector<Lines>{{"rc Xabcd"}, {"ret Xabcd"}, {"ret Xabcd"}, {"ret abcd"}}));
    EXPECT_EQ(w->file->undoCount, 0u);
    redoAll(w);
    EXPECT_EQ(lines(), (Lines{"rc Xabcd"}));
}

// Each confirmed replacement is a record, a skipped match none, and the replacements from All
// on one together, however many.
TEST_F(History, ReplacementsAreStepsAndAllIsOne) {
    struct Case {
        const char* answers;
        uint32_t records;
        Lines replaced;
    };
    const Lines text = {"a1 a2", "a3", "a4 a5 a6"};
    const Case cases[] = {
        {"yy\x1b", 2, {"b1 b2", "a3", "a4 a5 a6"}},
        {"nyny\x1b", 2, {"a1 b2", "a3", "b4 a5 a6"}},
        {"a", 1, {"b1 b2", "b3", "b4 b5 b6"}},
        {"yna", 2, {"b1 a2", "b3", "b4 b5 b6"}},
        {"nnnnnn", 0, {"a1 a2", "a3", "a4 a5 a6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        Window* w = restart(text);
        press(Keys{ctlKey('R'), 'F'} + keysOf(std::string("a\rb\r") + c.answers));
        EXPECT_EQ(lines(), c.replaced);
        EXPECT_EQ(w->file->undoCount, c.records);
        undoAll(w);
        EXPECT_EQ(lines(), text);
        redoAll(w);
        EXPECT_EQ(lines(), c.replaced);
    }
}

// A replace-all of many matches: one record, undone at once, redone at once; the typing before
// it is still there to undo.
TEST_F(History, AReplaceAllIsOneRecord) {
    Lines text;
    for (int i = 0; i < 3000; i++) text.push_back("count = count + " + std::to_string(i));
    Window* w = restart(text);
    press({'x', KeyLeft});
    press(Keys{ctlKey('R'), 'F'} + keysOf("count\rcounter\ra"));
    EXPECT_TRUE(messageIs("Total replacements: 6000.")) << message();
    EXPECT_EQ(w->file->undoCount, 2u);
    press({kUndoKey, kUndoKey});   // to the first replacement, then all of them
    EXPECT_EQ(lineText(1), "xcount = count + 0");
    EXPECT_EQ(lineText(3000), "count = count + 2999");
    EXPECT_EQ(w->lineNo, 1u);
    press({kRedoKey});
    EXPECT_EQ(lineText(3000), "counter = counter + 2999");
    press({kUndoKey, kUndoKey, kUndoKey});
    text[0] = "count = count + 0";
    EXPECT_EQ(lines(), text);
}

// A replace started while a block is marked comes before the blocking's own record.
TEST_F(History, AReplaceInsideBlockingComesBeforeTheBlock) {
    Window* w = restart({"a b", "a c", "d", "a e"});
    press(Keys{kAltL, KeyDown, ctlKey('R'), 'F'} + keysOf("a\rZ\rya") + Keys{'d'});
    EXPECT_EQ(w->file->undoCount, 3u);
    undoAll(w);
    EXPECT_EQ(lines(), (Lines{"a b", "a c", "d", "a e"}));
}

// The new user's case with an inserted file: one record; UNDO gives the text before it (the
// cursor is at its place already), the next goes to the typing, the next takes that back.
TEST_F(History, AnInsertedFileIsOneStep) {
    Window* w = restart({"one", "two"}, 2, 3);
    writeFile("ins.txt", "first\nsecond\n");
    press({'X', KeyHome});
    press(Keys{kAltF, 'I'} + keysOf("ins.txt\r"));
    EXPECT_EQ(lines(), (Lines{"one", "first", "second", "twXo"})) << message();
    EXPECT_EQ(w->file->undoCount, 2u);
    EXPECT_EQ(each({kUndoKey, kUndoKey, kUndoKey}),
              (std::vector<Lines>{{"one", "twXo"}, {"one", "twXo"}, {"one", "two"}}));
    redoAll(w);
    EXPECT_EQ(lines(), (Lines{"one", "first", "second", "twXo"}));
}

// A save keeps what can be undone, and what can be redone; the window is changed again after.
TEST_F(History, TheHistorySurvivesASave) {
    Window* w = restart({"abc"});
    press(keysOf("xy") + Keys{kUndoKey, kUndoKey});
    press({kQuickSave});
    EXPECT_EQ(readFile("text.c"), "xabc");
    EXPECT_EQ(w->file->changeState, 2);
    EXPECT_EQ(w->file->undoCount, 1u);
    EXPECT_EQ(w->file->redoCount, 1u);
    press({kRedoKey});
    EXPECT_EQ(lines(), (Lines{"xyabc"}));
    EXPECT_EQ(w->file->changeState, 1);
    press({kQuickSave, kUndoKey, kUndoKey, kUndoKey});
    EXPECT_EQ(lines(), (Lines{"abc"}));
    EXPECT_EQ(w->file->changeState, 1);
    EXPECT_EQ(readFile("text.c"), "xyabc");
}

// Deleting the last window on a file releases its history; deleting one of two keeps it.
TEST_F(History, TheLastWindowOnAFileTakesTheHistoryWithIt) {
    writeFile("a.c", "alpha\n");
    writeFile("b.c", "beta\n");
    ASSERT_EQ(start({path("a.c"), path("b.c")}), -1);
    press(keysOf("xy") + Keys{kUndoKey, kUndoKey, altLetterKey('S'), 'V'});
    Window* a = currentWindow;
    ASSERT_EQ(a->file->windows, 2u);
    press({ctlKey('D'), 'W'});
    EXPECT_EQ(currentWindow->file->undoCount, 1u);   // the other window keeps the file's
    EXPECT_EQ(currentWindow->file->redoCount, 1u);
    press({ctlKey('D'), 'W', 'n'});   // the last window on a.c, not saved
    EXPECT_STREQ(currentWindow->file->name, path("b.c").c_str());
    press(Keys{kAltF, 'N'} + keysOf(path("a.c") + "\r"));
    EXPECT_EQ(lines(), (Lines{"alpha", ""}));
    EXPECT_EQ(currentWindow->file->undoCount, 0u);
    EXPECT_EQ(currentWindow->file->redoCount, 0u);
}

// Trailing blanks stripped as a save strips them (at each refresh, and by the save) go with
// the newest records: undoing puts them back first, so everything comes back byte for byte.
TEST_F(History, StrippedBlanksComeBackWithTheRecords) {
    Window* w = restart({"ab", "cd  "});
    settings.stripTrailing = 1;
    // Typed: blanks inside the line stay; the ones at the end of the cursor line go at once
    // (typing past the end puts a blank back).
    press(keysOf("x  ") + Keys{KeyDown, KeyEnd} + keysOf(" y  "));
    EXPECT_EQ(lines(), (Lines{"x  ab", "cd y"}));
    press({kQuickSave});
    EXPECT_EQ(readFile("text.c"), "x  ab\ncd y");
    undoAll(w);
    EXPECT_EQ(lines(), (Lines{"ab", "cd  "}));
    redoAll(w);
    EXPECT_EQ(lines(), (Lines{"x  ab", "cd y"}));
}

// A record's place is its column and line: typed past the right edge (the view scrolled), each
// UNDO after the first takes one character, wherever the replay leaves the view.
TEST_F(History, UndoInAScrolledViewTakesACharacterAPress) {
    Window* w = restart({""});
    press(keysOf(std::string(85, 'a')));
    ASSERT_EQ(w->column, 86u);
    std::vector<uint32_t> columns;
    std::vector<size_t> lengths;
    for (int k = 0; k < 6; k++) {
        press({kUndoKey});
        columns.push_back(w->column);
        lengths.push_back(lineText(1).size());
    }
    EXPECT_EQ(columns, (std::vector<uint32_t>{85, 84, 83, 82, 81, 80}));
    EXPECT_EQ(lengths, (std::vector<size_t>{85, 84, 83, 82, 81, 80}));
}

// Macros record UNDO and Redo as they record any command, and play them back.
TEST_F(History, MacrosRecordAndPlayUndoAndRedo) {
    restart({""});
    press(Keys{KeyF6} + keysOf("ab") + Keys{kUndoKey, kUndoKey, kRedoKey, kUndoKey, KeyF6});
    EXPECT_EQ(lines(), (Lines{"a"}));
    press({KeyF5});
    EXPECT_EQ(lines(), (Lines{"aa"}));   // a and b typed, b taken back, carried forward, back
}
