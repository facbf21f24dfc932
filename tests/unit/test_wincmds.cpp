// The window command group: splits and their limits, the separators, deleting a window and its
// save question, the window list, the moves to a neighbour.
#include <string>
#include <tuple>
#include <vector>

#include "console/layout.h"
#include "core/codes.h"
#include "core/commands.h"
#include "keys/bindings.h"
#include "scenario.h"

namespace {
constexpr char kVert = char(186), kHorz = char(205), kJunction = char(254);

using Edges = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;   // left, top, right, bottom
Edges edges(const Window* w) { return {w->left, w->top, w->right, w->bottom}; }

std::vector<std::string> numbered(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; i++) out.push_back("l" + std::to_string(i));
    return out;
}

class Windows : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        ASSERT_TRUE(buildDefaultBindings());   // Enter, Esc and the rest reach prompts as commands
    }
    // A window on a file of its own, in a new screen after the current one.
    Window* screenWith(const std::string& name, const std::vector<std::string>& text = {"x"}) {
        Window* n = newWindow();
        snprintf(n->file->name, kNameMax, "%s", name.c_str());
        n->file->id = nextFileId++;
        fillWindowLines(n, text);
        linkScreenAfter(currentWindow, n);
        reanchorScreens(currentWindow);
        return n;
    }
    int splitCurrent(Window* w, uint32_t code) {
        currentWindow = w;
        return command(code);
    }
    std::string column(uint32_t col, uint32_t from, uint32_t to) const {
        std::string s;
        for (uint32_t r = from; r <= to; r++) s += ch(col, r);
        return s;
    }
    uint32_t screenCount() const {
        uint32_t n = 1;
        for (Window* s = currentWindow->nextScreen; !inSameScreen(s, currentWindow) && n < 100;
             s = s->nextScreen)
            n++;
        return n;
    }
};
}  // namespace

TEST_F(Windows, SplitSizesAndLimitsAt80x25) {
    // Each step splits the window named (0 the first, then the windows in the order made).
    struct Step {
        int window;
        uint32_t code;
        Edges old, made;   // the split window and the new one after it
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int refused;       // the window that cannot be split any further that way
        uint32_t code;
    } cases[] = {
        {"side by side: 40 + 39, then 20 + 19",
         {{0, SplitVert, {0, 0, 39, 23}, {41, 0, 79, 23}},
          {0, SplitVert, {0, 0, 19, 23}, {21, 0, 39, 23}}},
         0, SplitVert},
        {"the 19 columns of the right half cannot be split either",
         {{0, SplitVert, {0, 0, 39, 23}, {41, 0, 79, 23}},
          {1, SplitVert, {41, 0, 59, 23}, {61, 0, 79, 23}}},
         1, SplitVert},
        {"stacked: 12 + 11, then 6 + 5 and 5 + 5",
         {{0, SplitHorz, {0, 0, 79, 11}, {0, 13, 79, 23}},
          {0, SplitHorz, {0, 0, 79, 5}, {0, 7, 79, 11}},
          {1, SplitHorz, {0, 13, 79, 17}, {0, 19, 79, 23}}},
         1, SplitHorz},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::vector<Window*> made{openText(numbered(30))};
        for (const Step& s : c.steps) {
            Window* w = made[s.window];
            EXPECT_EQ(splitCurrent(w, s.code), ResultDone);
            Window* n = currentWindow;
            ASSERT_NE(n, w);
            EXPECT_EQ(edges(w), s.old);
            EXPECT_EQ(edges(n), s.made);
            EXPECT_EQ(n->file->id, w->file->id);
            made.push_back(n);
        }
        EXPECT_EQ(made[0]->windowCount, made.size());
        Window* w = made[c.refused];
        Edges before = edges(w);
        EXPECT_EQ(splitCurrent(w, c.code), ResultDone);
        EXPECT_TRUE(messageIs("Cannot be split further"));
        EXPECT_EQ(currentWindow, w);
        EXPECT_EQ(edges(w), before);
        EXPECT_EQ(w->windowCount, made.size());
        expectInvariants();
    }
}

TEST_F(Windows, SplitKeepsTheCursorOnItsLine) {
    Window* w = openText(numbered(40));
    place(w, 5, 3, 4);   // line 5, column 3, window row 4
    command(SplitHorz);
    Window* n = currentWindow;
    EXPECT_EQ(n->lineNo, 5u);
    EXPECT_EQ(n->cursorY, 13u + 4);
    EXPECT_EQ(n->cursorX, 2u);
    // Below the upper window's new bottom, its cursor comes up to it; the lower one's stays
    // within its own rows.
    TearDown();
    SetUp();
    Window* v = openText(numbered(40));
    place(v, 20, 70, 19);
    command(SplitHorz);
    EXPECT_EQ(v->cursorY, 11u);
    EXPECT_EQ(currentWindow->cursorY, 23u);
    EXPECT_EQ(currentWindow->lineNo, 20u);
    command(SplitVert);   // column 70 is beyond the left half: pulled to its last column
    EXPECT_EQ(currentWindow->cursorX, 79u);
    EXPECT_EQ(currentWindow->prevInScreen->cursorX, 39u);
    expectInvariants();
}

TEST_F(Windows, SeparatorsOfTwoAndFourWindows) {
    // Side by side: column 40 from the top row to the last text row, no junction at either end.
    Window* w = openText({"a"});
    command(SplitVert);
    EXPECT_EQ(column(40, 0, 23), std::string(24, kVert));
    // One above the other: row 12 across the whole console, plain at both ends.
    TearDown();
    SetUp();
    w = openText({"a"});
    command(SplitHorz);
    EXPECT_EQ(row(12).substr(0, 80), std::string(80, kHorz));
    // Both halves split at the same column: the crossing is a junction.
    command(SplitVert);
    splitCurrent(w, SplitVert);
    EXPECT_EQ(row(12), std::string(40, kHorz) + kJunction + std::string(39, kHorz));
    EXPECT_EQ(column(40, 0, 11) + column(40, 13, 23), std::string(23, kVert));
    expectInvariants();
}

TEST_F(Windows, DeletingGivesTheAreaToTheNeighbours) {
    // The upper of two stacked windows: the lower one takes its rows, its cursor on its text.
    Window* w = openText(numbered(40));
    command(SplitHorz);
    Window* lower = currentWindow;
    place(lower, 7, 1, 2);   // on row 15
    splitCurrent(w, DelWindow);
    EXPECT_EQ(currentWindow, lower);
    EXPECT_EQ(edges(lower), Edges(0, 0, 79, 23));
    EXPECT_EQ(lower->cursorY, 2u);
    EXPECT_EQ(lower->lineNo, 7u);
    EXPECT_EQ(lower->windowCount, 1u);
    EXPECT_TRUE(lower->flags & WinRedraw);
    expectInvariants();

    // The left of three side by side: the middle one takes its columns.
    TearDown();
    SetUp();
    Window* left = openText(numbered(10));
    command(SplitVert);
    Window* right = currentWindow;
    splitCurrent(left, SplitVert);
    Window* middle = currentWindow;
    place(middle, 3, 5, 0);   // cursor at column 25
    splitCurrent(left, DelWindow);
    EXPECT_EQ(edges(middle), Edges(0, 0, 39, 23));
    EXPECT_EQ(middle->cursorX, 4u);   // still over column 5 of its text
    EXPECT_EQ(edges(right), Edges(41, 0, 79, 23));
    EXPECT_EQ(middle->windowCount, 2u);
    EXPECT_EQ(right->windowCount, 2u);
    expectInvariants();
}

TEST_F(Windows, DeletingAWindowOfAFileShownElsewhereAsksNothingAndKeepsTheLines) {
    Window* w = openText({"one", "two"});
    command('x');
    ASSERT_EQ(w->file->changeState, 1);
    command(SplitVert);
    Window* n = currentWindow;
    // The split shares the file: what is typed in one window is the other's text.
    ASSERT_EQ(n->file, w->file);
    EXPECT_EQ(w->file->windows, 2u);
    command(CsrDn);
    command('y');
    uint64_t lines = lineStoreStats().heapLines;
    EXPECT_EQ(command(DelWindow), ResultDone);   // no key is read: nothing is asked
    EXPECT_EQ(currentWindow, w);
    EXPECT_EQ(w->file->windows, 1u);   // the record stays with the window left on it
    EXPECT_EQ(lineStoreStats().heapLines, lines);
    EXPECT_EQ(lineText(1), "xone");
    EXPECT_EQ(lineText(2), "tywo");   // typed in the other window, at its column 2
    EXPECT_EQ(w->file->changeState, 1);
    expectInvariants();
}

TEST_F(Windows, DeletingTheLastWindowOfAChangedFile) {
    // The question comes first, whatever the window; N keeps the file as it is on disk.
    writeFile("a.c", "disk\n");
    struct Case {
        const char* what;
        uint32_t key;
        bool lastWindow;
        const char* message;
        bool deleted;
        const char* onDisk;
    } cases[] = {
        {"N in the last window: kept, lines and all", 'n', true, "Cannot delete last window", false, "disk\n"},
        {"Y in the last window: saved, and still kept", 'y', true, "Cannot delete last window", false, "xdisk\n"},
        {"Esc: nothing happens", KeyEsc, false, "Command aborted", false, "disk\n"},
        {"N with another screen: deleted unsaved", 'N', false, nullptr, true, "disk\n"},
        {"Y with another screen: saved, then deleted", 'Y', false, nullptr, true, "xdisk\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        writeFile("a.c", "disk\n");
        Window* w = openText({"disk", ""}, "a.c");
        Window* other = c.lastWindow ? nullptr : screenWith(path("b.c"));
        command('x');
        uint64_t lines = lineStoreStats().heapLines;
        keys({c.key});
        EXPECT_EQ(command(DelWindow), ResultDone);
        EXPECT_EQ(readFile("a.c"), c.onDisk);
        if (c.message) {
            EXPECT_TRUE(messageIs(c.message)) << message();
        }
        if (c.deleted) {
            EXPECT_EQ(currentWindow, other);
            EXPECT_EQ(screenCount(), 1u);
            EXPECT_LT(lineStoreStats().heapLines, lines);   // the file's lines went with it
        } else {
            EXPECT_EQ(currentWindow, w);
            EXPECT_EQ(lineText(1), "xdisk");
        }
        expectInvariants();
    }
}

TEST_F(Windows, AFailedSaveKeepsTheWindow) {
    Window* w = openText({"text"}, "gone/a.c");   // its directory does not exist
    Window* other = screenWith(path("b.c"));
    currentWindow = w;
    reanchorScreens(w);
    command('x');
    keys({'y'});
    command(DelWindow);
    EXPECT_EQ(currentWindow, w);
    EXPECT_EQ(w->file->changeState, 1);
    EXPECT_EQ(lineText(1), "xtext");
    EXPECT_EQ(screenCount(), 2u);
    EXPECT_TRUE(messageIs("Cannot save")) << message();
    (void)other;
    expectInvariants();
}

TEST_F(Windows, DeletingTheOnlyWindowOfAScreenGoesToThePreviousScreen) {
    Window* a = openText({"a"}, "a.c");
    Window* b = screenWith(path("b.c"));
    currentWindow = b;
    reanchorScreens(b);
    Window* c = screenWith(path("c.c"));
    currentWindow = a;
    reanchorScreens(a);
    command(SplitVert);   // a's screen holds two windows
    Window* a2 = currentWindow;
    currentWindow = b;
    command(DelWindow);
    EXPECT_TRUE(inSameScreen(currentWindow, a));
    EXPECT_EQ(screenCount(), 2u);
    EXPECT_TRUE(inSameScreen(a->nextScreen, c));
    EXPECT_TRUE(inSameScreen(a2->nextScreen, c));
    EXPECT_TRUE(inSameScreen(c->prevScreen, a));
    expectInvariants();
}

TEST_F(Windows, ATilingTheAreaCannotLeaveWholeRefusesTheDelete) {
    // A pinwheel (no split makes one): none of the four neighbours of the middle window can take
    // its area whole.
    Window* centre = openText({"c"}, "e.c");
    const Edges around[] = {{0, 0, 49, 7}, {51, 0, 79, 15}, {30, 17, 79, 23}, {0, 9, 28, 23}};
    setEdges(centre, 30, 9, 49, 15);
    for (const Edges& e : around) {
        Window* q = newWindow();
        snprintf(q->file->name, kNameMax, "%s", path("around.c").c_str());
        q->file->id = nextFileId++;
        fillWindowLines(q, {});
        setEdges(q, std::get<0>(e), std::get<1>(e), std::get<2>(e), std::get<3>(e));
        centre->windowCount++;
        linkWindowAfter(centre, q);
    }
    reanchorScreens(centre);
    expectInvariants();
    EXPECT_EQ(command(DelWindow), ResultDone);
    EXPECT_TRUE(messageIs("Cannot delete this window"));
    EXPECT_EQ(currentWindow, centre);
    EXPECT_EQ(centre->windowCount, 5u);
    expectInvariants();
}

TEST_F(Windows, PickWindowListsEveryWindowByNameAndGoesThere) {
    Window* z = openText({"z"}, "b/Z.c");
    Window* y = screenWith(path("a/Y.c"));
    command(SplitVert);   // a second window on Z.c
    // The list, sorted by the last part of the name, the full name of the selected entry below.
    EXPECT_EQ(command(PickWindow), -1);   // the script ends while the list waits
    EXPECT_EQ(row(2).substr(30, 3), "Y.c");
    EXPECT_EQ(row(3).substr(30, 3), "Z.c");
    EXPECT_EQ(row(4).substr(30, 3), "Z.c");
    EXPECT_TRUE(messageIs(path("a/Y.c")));
    // Enter on Y.c, in the other screen: that screen is shown.
    command(WindLeft);
    ASSERT_EQ(currentWindow, z);
    keys({KeyEnter});
    EXPECT_EQ(command(PickWindow), ResultDone);
    EXPECT_EQ(currentWindow, y);
    EXPECT_EQ(y->windowCount, 1u);
    // Esc chooses nothing; the windows are drawn again over the list.
    keys({KeyEsc});
    EXPECT_EQ(command(PickWindow), ResultDone);
    EXPECT_EQ(currentWindow, y);
    settle();
    EXPECT_EQ(row(2).substr(28, 5), std::string(5, ' '));
    expectInvariants();
}

TEST_F(Windows, MovesToTheNeighbours) {
    // Four windows: T | T2 above B | B2.
    Window* t = openText(numbered(30));
    command(SplitHorz);
    Window* b = currentWindow;
    command(SplitVert);
    Window* b2 = currentWindow;
    splitCurrent(t, SplitVert);
    Window* t2 = currentWindow;
    struct Move {
        Window* from;
        uint32_t code;
        Window* to;
    } moves[] = {
        {t2, WindDn, b2}, {b2, WindLeft, b}, {b, WindUp, t},
        {t, WindUp, t},     // nothing above the top row
        {b, WindDn, b},     // nor below the last
        {b, WindLeft, b2},  // the left edge wraps round to the rightmost window of the row
        {b2, WindRight, b}, {t, WindRight, t2},
    };
    for (const Move& m : moves) {
        currentWindow = m.from;
        EXPECT_EQ(command(m.code), ResultDone);
        EXPECT_EQ(currentWindow, m.to) << commandName(m.code);
    }
    expectInvariants();
}
