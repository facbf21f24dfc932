// Random edits, then UNDO until no record is left: the text comes back byte for byte. The first
// run keeps to typing inside lines, new lines, deletions that pad nothing, line and column blocks,
// pastes and the marked line; a second window on the file shares the history. A second run mixes
// in changes nothing records, and UNDO must then stay inside the text. The property run takes
// every command that changes text, UNDO and Redo among them, and checks undoing, redoing and
// both in turn.
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/dispatch.h"
#include "core/settings.h"
#include "edit/blocks.h"
#include "edit/movement.h"
#include "platform/headless.h"
#include "platform/utf8.h"
#include "scenario.h"
#include "text/history.h"
#include "text/lineindex.h"
#include "text/textedit.h"

namespace {
using Lines = std::vector<std::string>;

class UndoRandom : public KeyedEdit {
protected:
    std::mt19937 rng;
    uint32_t pick(uint32_t n) { return n ? uint32_t(rng() % n) : 0; }
    uint32_t between(uint32_t lo, uint32_t hi) { return lo + pick(hi - lo + 1); }

    // The cursor to (line, column) of w, on a row the window can show.
    static void at(Window* w, uint32_t line, uint32_t column) {
        uint32_t row = line - 1 < w->height - 1 ? line - 1 : w->height - 1;
        place(w, line, column, row);
    }
    uint32_t lengthOf(Window* w, uint32_t line) { return lineAt(w, line)->length; }
    uint32_t anyLine(Window* w) { return between(1, w->file->lineCount); }

    void mode(Window* w, bool insert) {
        if (bool(w->flags & WinInsert) != insert) command(ToggleIns);
    }

    // Blocking from the cursor to (line, column) with the arrow keys, ended by the key.
    void blockTo(uint32_t code, Window* w, uint32_t line, uint32_t column, char key) {
        for (uint32_t l = w->lineNo; l < line; l++) headlessQueueKey(KeyDown);
        for (uint32_t l = w->lineNo; l > line; l--) headlessQueueKey(KeyUp);
        for (uint32_t c = w->column; c < column; c++) headlessQueueKey(KeyRight);
        for (uint32_t c = w->column; c > column; c--) headlessQueueKey(KeyLeft);
        headlessQueueKey(uint32_t(key));
        ASSERT_EQ(command(code) != -1, true) << "blocking did not end";
    }

    // A column paste is exact where it pads nothing and adds no line at the end: a line whose
    // block of lines below ends before the last line, all of them reaching the cursor offset.
    bool placeColumnPaste(Window* w) {
        uint32_t n = pasteBuffer.lines;
        if (n + 1 > w->file->lineCount) return false;
        uint32_t line = between(1, w->file->lineCount - n);
        uint32_t reach = UINT32_MAX;
        for (uint32_t k = 0; k < n; k++) reach = std::min(reach, lengthOf(w, line + k));
        at(w, line, between(1, reach + 1));
        return true;
    }

    // One random edit whose undo is exact, in window w.
    void edit(Window* w, bool unrecordedToo) {
        currentWindow = w;
        uint32_t line = anyLine(w), length = lengthOf(w, line);
        switch (pick(unrecordedToo ? 14 : 13)) {
        case 0:
        case 1:
            mode(w, true);
            at(w, line, between(1, length + 1));
            command(" abxy{}"[pick(7)]);
            break;
        case 2:
            if (!length) break;
            mode(w, false);
            at(w, line, between(1, length));
            command("XYZ"[pick(3)]);
            mode(w, true);
            break;
        case 3:
            mode(w, true);
            at(w, line, between(1, length + 3));
            command(NewLine);
            break;
        case 4:
            at(w, line, between(1, length + 1));
            command(pick(2) ? DelCurChar : DelLastChar);
            break;
        case 5:
            at(w, line, between(1, length + 1));
            command(pick(3) ? DelLine : DelEOL);
            break;
        case 6:
            at(w, line, between(1, length + 1));
            command(DelNextWord);
            break;
        case 7:
            at(w, line, between(1, length + 1));
            blockTo(BlockingLine, w, anyLine(w), between(1, 6), "CDU"[pick(3)]);
            break;
        case 8:
        case 9:
            at(w, line, between(1, length + 2));
            blockTo(BlockingBlock, w, anyLine(w), between(1, 9), "CDUI"[pick(4)]);
            break;
        case 10:
            if (!pasteBuffer.first) break;
            if (pasteBuffer.kind == BlockOfLines) at(w, line, between(1, length + 1));
            else if (!placeColumnPaste(w)) break;
            command(InsBlock);
            break;
        case 11:
            at(w, line, 1);
            command(BlockLine);
            at(w, anyLine(w), 1);
            command(BlockInsLine);
            break;
        case 12:
            at(w, line, between(1, length + 4));   // only moves: records stay as they are
            break;
        case 13: {
            // Something no record knows about, as an unrecorded command would do it.
            LineNode* node = lineAt(w, line);
            if (pick(2) && w->file->lineCount > 1) textRemoveLines(w, node, line, 1);
            else textInsert(w, node, line, between(0, length), "#", 1, length + 10);
            break;
        }
        }
    }
};

const Lines kFiles[] = {
    {"int main(void) {", "    int x = 1;", "", "    return x;", "}"},
    {"alpha beta", "   gamma", "delta  epsilon zeta", "", "", "eta"},
    {"a", "bb", "ccc", "dddd", "eeeee", "ffffff", "ggggggg", "hhhhhhhh"},
    {""},
};
}  // namespace

TEST_F(UndoRandom, UndoingEveryRecordGivesTheTextBack) {
    for (uint32_t seed = 1; seed <= 120; seed++) {
        const Lines& original = kFiles[seed % 4];
        SCOPED_TRACE("seed " + std::to_string(seed));
        TearDown();
        SetUp();
        rng.seed(seed);
        Window* a = openText(original);
        Window* b = seed % 3 == 0 ? sibling(a) : nullptr;
        for (int step = 0; step < 30; step++) {
            edit(b && pick(2) ? b : a, false);
            if (HasFatalFailure()) return;
        }
        Window* undoing = b && pick(2) ? b : a;
        currentWindow = undoing;
        undoAll(undoing);
        ASSERT_EQ(undoing->file->undoCount, 0u);
        ASSERT_EQ(lines(), original);
    }
}

TEST_F(UndoRandom, UndoAfterUnrecordedChangesStaysInsideTheText) {
    for (uint32_t seed = 1; seed <= 60; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TearDown();
        SetUp();
        rng.seed(seed);
        Window* a = openText(kFiles[seed % 4]);
        Window* b = sibling(a);
        for (int step = 0; step < 40; step++) {
            Window* w = pick(2) ? b : a;
            edit(w, true);
            if (HasFatalFailure()) return;
            if (pick(4) == 0) command(UNDO);
        }
        undoAll(a);
        EXPECT_EQ(a->file->undoCount, 0u);
        expectInvariants();
    }
}

// Random command sequences of every kind that changes text, in one or two windows on the file,
// through the commands and the key map: typing anywhere (past the end too), deletions, tab moves,
// line and column blocks, pastes anywhere, the marked line, replaces answered Y, N, A or Esc,
// inserted files, saves, macros (which may hold UNDO and Redo), UNDO and Redo themselves, with
// trailing blanks stripped in some runs. Then: undoing everything gives the text at the start
// byte for byte, redoing everything gives the end, and undoing any number of records and
// redoing as many gives the end again. (The checked build checks every invariant after each
// command.)
namespace {
class UndoProperty : public UndoRandom {
protected:
    bool utf8 = false;

    // The cursor to (line, column) of w through moveTo, which counts cells.
    void go(Window* w, uint32_t line, uint32_t column) {
        at(w, line, 1);
        moveTo(w, w->curLine, 0, column);
    }
    uint32_t columnsOf(Window* w, uint32_t line) { return lineColumns(w, lineAt(w, line)); }
    void goAnywhere(Window* w, uint32_t beyond) {
        uint32_t line = anyLine(w);
        go(w, line, between(1, columnsOf(w, line) + beyond));
    }
    // A letter, a character beyond the bytes (shown as UTF-8 or as its bytes), or a byte that
    // is no character by itself.
    uint32_t character() {
        switch (pick(8)) {
        case 0: return charCode(std::vector<uint32_t>{0xE9, 0x65E5, 0x301}[pick(3)]);
        case 1: return uint32_t(std::vector<uint8_t>{0x8E, 0xD5, 0xE6, 0xFF}[pick(4)]);
        default: return uint32_t(" abxy{}"[pick(7)]);
        }
    }
    void keysThen(std::initializer_list<uint32_t> raw) {
        for (uint32_t k : raw) headlessQueueKey(k);
    }
    // A string the text holds (so that replaces find something), or one it may not.
    std::string someText(Window* w) {
        const LineNode* line = lineAt(w, anyLine(w));
        std::string s(line->text(), line->length);
        if (s.empty() || pick(5) == 0) return "x";
        uint32_t from = pick(uint32_t(s.size()));
        while (from > 0 && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80) from--;
        std::string piece = s.substr(from, 1 + pick(2));
        while (!piece.empty() && (static_cast<unsigned char>(piece.back()) & 0x80)) piece.pop_back();
        return piece.empty() ? "a" : piece;
    }

    void replace(Window* w) {
        goAnywhere(w, 1);
        settings.regexSearch = pick(4) == 0;
        settings.caseSensitive = pick(3) != 0;
        // (Expressions that match the empty string too.)
        const std::vector<std::string> expressions = {"a*", "^", "$", "[a-z]+", "\\(e\\)\\1*", "^ *"};
        headlessQueueText(settings.regexSearch ? expressions[pick(6)] : someText(w));
        headlessQueueKey(KeyEnter);
        headlessQueueText(std::vector<std::string>{"", "Z", "zz q", "\xc3\xa9", "ab"}[pick(5)]);
        headlessQueueKey(KeyEnter);
        for (uint32_t n = pick(4); n > 0; n--) headlessQueueKey("yyna"[pick(4)]);
        headlessQueueKey(KeyEsc);
        command(pick(3) ? ReplaceFwd : ReplaceRev);
    }

    void macro(Window* w) {
        goAnywhere(w, 2);
        headlessQueueKey(KeyF6);
        for (uint32_t n = 1 + pick(4); n > 0; n--) {
            const uint32_t keys[] = {'m', 'n', KeyDel, KeyBackspace, KeyEnter, KeyRight, ctlKey('U'),
                                     altLetterKey('U'), ctlKey('Y')};
            headlessQueueKey(keys[pick(std::size(keys))]);
        }
        headlessQueueKey(KeyF6);
        for (uint32_t n = pick(3); n > 0; n--) headlessQueueKey(KeyF5);
        run();
    }

    void anyCommand(Window* w) {
        currentWindow = w;
        uint32_t line = anyLine(w);
        switch (pick(22)) {
        case 0:
        case 1:
        case 2:
            mode(w, pick(4) != 0);
            go(w, line, between(1, columnsOf(w, line) + 4));
            command(character());
            break;
        case 3:
            mode(w, true);
            go(w, line, between(1, columnsOf(w, line) + 3));
            command(NewLine);
            break;
        case 4:
            go(w, line, between(1, columnsOf(w, line) + 3));
            command(pick(2) ? DelCurChar : DelLastChar);
            break;
        case 5:
            go(w, line, between(1, columnsOf(w, line) + 2));
            command(pick(3) ? DelLine : DelEOL);
            break;
        case 6:
            go(w, line, between(1, columnsOf(w, line) + 1));
            command(DelNextWord);
            break;
        case 7:
            mode(w, pick(3) != 0);
            go(w, line, between(1, columnsOf(w, line) + 3));
            command(pick(2) ? TabFwd : TabBackward);
            break;
        case 8:
            go(w, line, between(1, columnsOf(w, line) + 2));
            command(pick(2) ? InsLine : InsTime);
            break;
        case 9:
            go(w, line, between(1, columnsOf(w, line) + 1));
            blockingTo(BlockingLine, w, anyLine(w), between(1, 6), "CDU"[pick(3)]);
            break;
        case 10:
        case 11:
            go(w, line, between(1, columnsOf(w, line) + 2));
            blockingTo(BlockingBlock, w, anyLine(w), between(1, 9), "CDUI"[pick(4)]);
            break;
        case 12:
            goAnywhere(w, 4);
            command(InsBlock);
            break;
        case 13:
            go(w, line, 1);
            command(BlockLine);
            go(w, anyLine(w), 1);
            command(BlockInsLine);
            break;
        case 14:
        case 15: replace(w); break;
        case 16:
            go(w, line, between(1, columnsOf(w, line) + 2));
            headlessQueueText(pick(4) ? "ins.txt" : "empty.txt");
            headlessQueueKey(KeyEnter);
            command(InsFile);
            break;
        case 17: macro(w); break;
        case 18:
        case 19:
            for (uint32_t n = 1 + pick(3); n > 0; n--) command(pick(3) ? UNDO : Redo);
            break;
        case 20: command(QuickSave); break;
        default: goAnywhere(w, 4); break;   // only moves
        }
        headlessClearKeys();
        if (settings.stripTrailing) idleRefresh();
    }

    // Blocking as blockTo, with Esc behind the key for a window that refuses it (binary).
    void blockingTo(uint32_t code, Window* w, uint32_t line, uint32_t column, char key) {
        for (uint32_t l = w->lineNo; l < line; l++) headlessQueueKey(KeyDown);
        for (uint32_t l = w->lineNo; l > line; l--) headlessQueueKey(KeyUp);
        for (uint32_t c = w->column; c < column; c++) headlessQueueKey(KeyRight);
        for (uint32_t c = w->column; c > column; c--) headlessQueueKey(KeyLeft);
        headlessQueueKey(uint32_t(key));
        headlessQueueKey(KeyEsc);
        ASSERT_NE(command(code), -1) << "blocking did not end";
    }

    // Presses UNDO until `records` have gone to be redone, then Redo until they are back.
    void undoAndRedo(Window* w, uint32_t records) {
        for (int presses = 0; w->file->redoCount < records && presses < 2000; presses++) command(UNDO);
        ASSERT_EQ(w->file->redoCount, records) << message();
        redoAll(w, 2000);
        ASSERT_EQ(w->file->redoCount, 0u);
    }
};

const Lines kUtf8File = {"Caf\xc3\xa9 cr\xc3\xa8me", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e text",
                         "e\xcc\x81 x  ", "", "bytes \xd5 \x8e \xe6\x97 \xff"};
}  // namespace

TEST_F(UndoProperty, EverySequenceIsUndoneAndRedoneExactly) {
    for (uint32_t seed = 1; seed <= 200; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TearDown();
        SetUp();
        rng.seed(seed);
        utf8 = seed % 5 == 0;
        if (utf8) setTextDisplay(TextDisplay::Utf8);
        writeFile("ins.txt", "first\n  second\n\nthird line\n");
        writeFile("empty.txt", "");
        // Where trailing blanks are stripped, the text starts without them: no record could
        // keep a strip made before the first change.
        bool strip = seed % 4 == 1;
        Lines original = utf8 ? kUtf8File : kFiles[seed % 4];
        if (strip)
            for (std::string& l : original) l.erase(l.find_last_not_of(' ') + 1);
        Window* a = openText(original);
        if (seed % 7 == 3) a->flags |= WinBinary;   // (a second window takes the first's flags)
        Window* b = seed % 3 == 0 ? sibling(a) : nullptr;
        settings.stripTrailing = strip;
        uint64_t losses = historyLosses();
        for (int step = 0; step < 30; step++) {
            anyCommand(b && pick(2) ? b : a);
            if (HasFatalFailure()) return;
        }
        Window* u = b && pick(2) ? b : a;
        currentWindow = u;
        redoAll(u, 2000);
        ASSERT_EQ(u->file->redoCount, 0u);
        ASSERT_EQ(historyLosses(), losses) << "a change escaped the history";
        const Lines end = lines();
        for (int k = 0; k < 3 && u->file->undoCount; k++) {
            undoAndRedo(u, between(1, u->file->undoCount));
            if (HasFatalFailure()) return;
            ASSERT_EQ(lines(), end);
        }
        undoAll(u, 4000);
        ASSERT_EQ(u->file->undoCount, 0u);
        ASSERT_EQ(lines(), original);
        redoAll(u, 4000);
        ASSERT_EQ(lines(), end);
        ASSERT_EQ(historyLosses(), losses);
    }
}
