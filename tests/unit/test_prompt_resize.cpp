// A terminal resized while a prompt waits: the new size is laid out at once and the prompt is
// drawn again on it, on the new last row or centred, with what was typed so far.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "core/codes.h"
#include "files/picker.h"
#include "keys/bindings.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "scenario.h"

namespace {
std::vector<uint32_t> script;
size_t nextCode = 0;
size_t resizeBefore = 0;

// What the console showed while the prompt waited after the resize.
struct Shown {
    std::vector<Cell> cells;
    uint32_t cols = 0, lastRow = 0, cursorCol = 0, cursorRow = 0;
    char ch(uint32_t c, uint32_t r) const { return char(cells[size_t(r) * cols + c].ch); }
    uint8_t attr(uint32_t c, uint32_t r) const { return cells[size_t(r) * cols + c].attr; }
    std::string row(uint32_t r, uint32_t from, uint32_t n) const {
        std::string s;
        for (uint32_t c = from; c < from + n; c++) s += ch(c, r);
        return s;
    }
} shown;

// Returns the scripted codes; before the code resizeBefore the terminal becomes 100 x 30 and the
// bound-key reader waits idle once (it sees the resize, then runs out of keys).
uint32_t readerResizing() {
    if (nextCode == resizeBefore) {
        headlessResize(100, 30);
        try {
            readBoundCommand();
        } catch (const ScenarioEnd&) {
        }
        shown.cols = displayCols();
        shown.cells.assign(displayRow(0), displayRow(0) + size_t(displayCols()) * displayRows());
        shown.lastRow = lastRow;
        displayGetCursor(&shown.cursorCol, &shown.cursorRow);
    }
    if (nextCode >= script.size()) throw ScenarioEnd{-1};
    return script[nextCode++];
}

struct Item {
    const char* name;
};
}  // namespace

class PromptResize : public Scenario {
protected:
    Window* w = nullptr;

    void SetUp() override {
        Scenario::SetUp();
        std::vector<std::string> text;
        for (int i = 0; i < 40; i++) text.push_back("text line " + std::to_string(i));
        w = openText(text);
        ASSERT_TRUE(buildDefaultBindings());
        w->flags &= ~WinRedraw;
    }

    void play(const std::vector<uint32_t>& codes, size_t resizeAt) {
        script = codes;
        nextCode = 0;
        resizeBefore = resizeAt;
        shown = Shown{};
        nextCommand = readerResizing;
    }

    // While the prompt still waited, the new size was laid out and the windows drawn again.
    void expectLaidOutAtOnce() {
        EXPECT_EQ(shown.lastRow, 29u);
        EXPECT_EQ(shown.cols, 100u);
        EXPECT_EQ(lastRow, 29u);
        EXPECT_EQ(screenCols, 100u);
        EXPECT_EQ(w->height, textRows);
        expectInvariants();
    }
};

TEST_F(PromptResize, PickListIsCentredAgain) {
    std::vector<std::string> names;
    for (int i = 0; i < 30; i++) names.push_back("name" + std::to_string(10 + i));
    std::vector<Item> items;
    for (const std::string& n : names) items.push_back({n.c_str()});
    const char* messages[30];
    for (auto& m : messages) m = "the message of the item";
    play({CsrDn, CsrDn, NewLine}, 2);
    displayFlags |= DispMsgLock;
    EXPECT_EQ(pickFromList(items.data(), messages, uint32_t(items.size()), sizeof(Item), 20), 2u);
    // The box for 100 x 30: frame rows 1-27, columns 38-60, 25 items shown, the third selected.
    EXPECT_EQ(uint8_t(shown.ch(38, 1)), 0xC9);
    EXPECT_EQ(uint8_t(shown.ch(60, 27)), 0xBC);
    EXPECT_EQ(shown.attr(38, 1), settings.borderColour);
    EXPECT_EQ(shown.row(2, 39, 21), " name10" + std::string(14, ' '));
    EXPECT_EQ(shown.row(26, 39, 21), " name34" + std::string(14, ' '));
    EXPECT_EQ(shown.attr(39, 2), settings.textColour);
    EXPECT_EQ(shown.attr(39, 4), settings.blockColour);
    EXPECT_EQ(shown.row(29, 0, 24), "the message of the item ");
    EXPECT_EQ(shown.cursorCol, 40u);
    EXPECT_EQ(shown.cursorRow, 4u);
    // Nothing of the old box is left beside the new one.
    for (uint32_t r = 0; r < 29; r++) EXPECT_NE(uint8_t(shown.ch(28, r)), 0xBA) << r;
    expectLaidOutAtOnce();
}

TEST_F(PromptResize, InputFieldMovesToTheNewLastRow) {
    char buffer[kNameMax] = "*.*";
    play({'a', 'b', NewLine}, 1);
    showMessage("File:");
    EXPECT_EQ(editLine(7, lastRow, buffer, kNameMax, screenCols - 6, EditReplace,
                       settings.statusColour),
              NewLine);
    EXPECT_STREQ(buffer, "ab");
    // The label and what was typed so far, on the new last row; the field reaches the new edge.
    EXPECT_EQ(shown.row(29, 0, 12), "File:  a    ");
    EXPECT_EQ(shown.attr(0, 29), settings.statusColour);
    EXPECT_EQ(shown.attr(9, 29), settings.statusColour);
    EXPECT_EQ(shown.attr(99, 29), settings.statusColour);
    EXPECT_EQ(shown.cursorCol, 8u);
    EXPECT_EQ(shown.cursorRow, 29u);
    EXPECT_EQ(shown.row(0, 0, 12), "text line 0 ");   // the window drawn again under it
    expectLaidOutAtOnce();
}

TEST_F(PromptResize, QuestionMovesToTheNewLastRow) {
    play({'x', 'y'}, 1);   // x is no answer: the question waits on
    showMessage("Overwrite file: \"a.c\" ? (Y/N) :");
    EXPECT_EQ(askYesNo(), 'Y');
    EXPECT_EQ(shown.row(29, 0, 32), "Overwrite file: \"a.c\" ? (Y/N) : ");
    EXPECT_EQ(shown.attr(0, 29), settings.statusColour);
    expectLaidOutAtOnce();
}

TEST_F(PromptResize, PickerPassAfterAResizeStartsOnAClearConsole) {
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    writeFile("a.c", "");
    char pattern[kNameMax] = "*.c";
    play({CsrDn, NewLine, Abort}, 0);   // into sub/, then leave
    EXPECT_EQ(pickFile(pattern), nullptr);
    EXPECT_EQ(uint8_t(shown.ch(38, 1)), 0xC9);   // the first pass's list, centred for 100 x 30
    // Nothing of the first pass's box is left beside the second one (rows 1-27, columns 38-60);
    // the status line is drawn on the new last row.
    for (uint32_t r = 0; r < 29; r++)
        for (uint32_t c = 0; c < 38; c++) ASSERT_EQ(ch(c, r), ' ') << c << "," << r;
    expectLaidOutAtOnce();
}
