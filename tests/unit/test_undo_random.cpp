// Random edits, then UNDO until no record is left: the text comes back byte for byte. The edits
// are the ones whose replays are exact: typing inside lines, new lines, every deletion that pads
// nothing, line and column blocks deleted, cut and indented, pastes, the marked line; a second
// window on the file shares the history. A second run mixes in changes nothing records, and
// UNDO must then stay inside the text.
#include <random>
#include <string>
#include <vector>

#include "core/codes.h"
#include "edit/blocks.h"
#include "edit/movement.h"
#include "platform/headless.h"
#include "scenario.h"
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
