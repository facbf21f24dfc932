// A terminal resized while a prompt waits: the prompt stays drawn where it was (the new size
// blanked the console), and the new size is laid out once the prompt is over.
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

    // The prompt waited with the old layout; it is over: the new size is laid out, the windows
    // are to be drawn again.
    void expectLaidOutOnlyAfterwards() {
        EXPECT_EQ(shown.lastRow, 24u);
        EXPECT_EQ(lastRow, 29u);
        EXPECT_EQ(screenCols, 100u);
        EXPECT_EQ(w->height, textRows);
        EXPECT_TRUE(w->flags & WinRedraw);
        expectInvariants();
    }
};

TEST_F(PromptResize, PickListStaysDrawn) {
    std::vector<std::string> names;
    for (int i = 0; i < 30; i++) names.push_back("name" + std::to_string(10 + i));
    std::vector<Item> items;
    for (const std::string& n : names) items.push_back({n.c_str()});
    const char* messages[30];
    for (auto& m : messages) m = "the message of the item";
    play({CsrDn, CsrDn, NewLine}, 2);
    displayFlags |= DispMsgLock;
    EXPECT_EQ(pickFromList(items.data(), messages, uint32_t(items.size()), sizeof(Item), 20), 2u);
    // Still the 80 x 25 box: frame rows 1-22, columns 28-50, the third item selected.
    EXPECT_EQ(uint8_t(shown.ch(28, 1)), 0xC9);
    EXPECT_EQ(uint8_t(shown.ch(50, 22)), 0xBC);
    EXPECT_EQ(shown.attr(28, 1), settings.borderColour);
    EXPECT_EQ(shown.row(2, 29, 21), " name10" + std::string(14, ' '));
    EXPECT_EQ(shown.row(21, 29, 21), " name29" + std::string(14, ' '));
    EXPECT_EQ(shown.attr(29, 2), settings.textColour);
    EXPECT_EQ(shown.attr(29, 4), settings.blockColour);
    EXPECT_EQ(shown.row(24, 0, 24), "the message of the item ");
    EXPECT_EQ(shown.cursorCol, 30u);
    EXPECT_EQ(shown.cursorRow, 4u);
    expectLaidOutOnlyAfterwards();
}

TEST_F(PromptResize, InputFieldStaysDrawn) {
    char buffer[kNameMax] = "*.*";
    play({'a', 'b', NewLine}, 1);
    showMessage("File:");
    EXPECT_EQ(editLine(7, lastRow, buffer, kNameMax, screenCols - 6, EditReplace,
                       settings.statusColour),
              NewLine);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(shown.row(24, 0, 12), "File:  a    ");
    EXPECT_EQ(shown.attr(0, 24), settings.statusColour);
    EXPECT_EQ(shown.attr(9, 24), settings.statusColour);
    EXPECT_EQ(shown.cursorCol, 8u);
    EXPECT_EQ(shown.cursorRow, 24u);
    expectLaidOutOnlyAfterwards();
}

TEST_F(PromptResize, QuestionStaysDrawn) {
    play({'x', 'y'}, 1);   // x is no answer: the question waits on
    showMessage("Overwrite file: \"a.c\" ? (Y/N) :");
    EXPECT_EQ(askYesNo(), 'Y');
    EXPECT_EQ(shown.row(24, 0, 32), "Overwrite file: \"a.c\" ? (Y/N) : ");
    EXPECT_EQ(shown.attr(0, 24), settings.statusColour);
    expectLaidOutOnlyAfterwards();
}

TEST_F(PromptResize, PickerPassAfterAResizeStartsOnAClearConsole) {
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    writeFile("a.c", "");
    char pattern[kNameMax] = "*.c";
    play({CsrDn, NewLine, Abort}, 0);   // into sub/, then leave
    EXPECT_EQ(pickFile(pattern), nullptr);
    EXPECT_EQ(uint8_t(shown.ch(28, 1)), 0xC9);
    // Nothing of the first pass's box is left beside the second one (rows 1-27, columns 38-60);
    // the status line is drawn on the new last row.
    for (uint32_t r = 0; r < 29; r++)
        for (uint32_t c = 0; c < 38; c++) ASSERT_EQ(ch(c, r), ' ') << c << "," << r;
    expectLaidOutOnlyAfterwards();
}
