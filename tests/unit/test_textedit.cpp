// The text-edit API: every window on the file stays on its own line, the hooks see each change,
// a failed allocation changes nothing, and the strip of trailing blanks leaves the change state.
#include <functional>
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/memory.h"
#include "scenario.h"
#include "text/textedit.h"

namespace {
using Lines = std::vector<std::string>;

// A line carries its length beside its bytes, so the copy goes by length and does not look for a
// terminator.
std::string str(const LineNode* n) { return std::string(n->text(), n->length); }

// Allocates ten bytes more than the text needs, so the length has to be set apart from the
// capacity. The caller owns the node until it is linked into a file.
LineNode* node(const std::string& s) {
    LineNode* n = allocLine(uint32_t(s.size() + 10));
    n->length = uint32_t(s.size());
    s.copy(n->text(), s.size());
    return n;
}

// A run of new lines, linked among themselves.
std::pair<LineNode*, LineNode*> newLines(const Lines& texts) {
    // texts must hold at least one entry, as the first is read unconditionally. Callers pass the
    // number of lines to the edit themselves, and it has to match the length of this run.
    LineNode* first = node(texts[0]);
    LineNode* last = first;
    for (size_t i = 1; i < texts.size(); i++) {
        linkAfter(last, node(texts[i]));
        last = last->next;
    }
    return {first, last};
}

// Line numbers count from 1, so 1 returns firstLine without a step. There is no bounds check:
// lineNo must lie between 1 and the file's line count.
LineNode* lineOf(Window* w, uint32_t lineNo) {
    LineNode* p = w->file->firstLine;
    for (uint32_t i = 1; i < lineNo; i++) p = p->next;
    return p;
}

// Seven windows on one six-line file: a, which the tests edit through, and one observer per line,
// so an edit anywhere has windows before, on and after it.
class TextEditing : public Scenario {
protected:
    Window* a = nullptr;
    std::vector<Window*> others;   // others[i] stands on line i + 1, each in a screen of its own

    void SetUp() override {
        Scenario::SetUp();
        a = openText({"l1", "l2", "l3", "l4", "l5", "l6"});
        for (uint32_t i = 1; i <= 6; i++) {
            Window* s = sibling(a);
            cursorTo(s, i);
            s->cursorY = s->top + i - 1;
            // Cleared so that a flag found set after an edit was set by that edit.
            s->flags &= ~uint32_t(WinRedraw);
            others.push_back(s);
        }
        cursorTo(a, 3);
        a->cursorY = 2;
        currentWindow = a;
    }
};

// One edit and its expected result. change returns whether the edit succeeded; those built on
// calls that report nothing return true. want is the whole file afterwards, and its size is also
// the expected line count.
struct EditCase {
    const char* what;
    std::function<bool(Window*)> change;
    Lines want;
    // The text of the line each window of others stands on afterwards.
    std::vector<std::string> wantOn;
};
}  // namespace

TEST_F(TextEditing, EveryWindowOnTheFileStaysOnItsOwnLine) {
    const EditCase cases[] = {
        {"bytes inserted", [](Window* w) { return textInsert(w, w->curLine, 3, 1, "xy", 2, 20); },
         {"l1", "l2", "lxy3", "l4", "l5", "l6"}, {"l1", "l2", "lxy3", "l4", "l5", "l6"}},
        {"a line split", [](Window* w) { return textSplit(w, w->curLine, 3, 1, 2); },
         {"l1", "l2", "l", "  3", "l4", "l5", "l6"}, {"l1", "l2", "l", "l4", "l5", "l6"}},
        {"a line joined to the next",
         [](Window* w) { return textJoin(w, w->curLine, 3); },
         {"l1", "l2", "l3l4", "l5", "l6"}, {"l1", "l2", "l3l4", "l3l4", "l5", "l6"}},
        {"lines inserted before",
         [](Window* w) {
             auto r = newLines({"n1", "n2"});
             textInsertLines(w, w->curLine, 3, r.first, r.second, 2);
             return true;
         },
         {"l1", "l2", "n1", "n2", "l3", "l4", "l5", "l6"}, {"l1", "l2", "l3", "l4", "l5", "l6"}},
        {"lines added after the last",
         [](Window* w) {
             auto r = newLines({"n1"});
             // A null line together with the number one past the last, 7 of 6, means appending.
             textInsertLines(w, nullptr, 7, r.first, r.second, 1);
             return true;
         },
         {"l1", "l2", "l3", "l4", "l5", "l6", "n1"}, {"l1", "l2", "l3", "l4", "l5", "l6"}},
        {"lines removed: their windows go to the next line",
         [](Window* w) {
             textRemoveLines(w, w->curLine, 3, 2);
             return true;
         },
         {"l1", "l2", "l5", "l6"}, {"l1", "l2", "l5", "l5", "l5", "l6"}},
        {"lines removed up to the end: their windows go to the line before",
         [](Window* w) {
             textRemoveLines(w, lineOf(w, 5), 5, 2);
             return true;
         },
         {"l1", "l2", "l3", "l4"}, {"l1", "l2", "l3", "l4", "l4", "l4"}},
        {"the first line removed", [](Window* w) {
             // The file's firstLine has to move on to "l2" as well, since the later checks walk
             // from it.
             textRemoveLines(w, w->file->firstLine, 1, 1);
             return true;
         },
         {"l2", "l3", "l4", "l5", "l6"}, {"l2", "l2", "l3", "l4", "l5", "l6"}},
        {"lines detached: handed back whole, their windows go to the next line",
         [](Window* w) {
             LineNode* run = textDetachLines(w, w->curLine, 3, 2);
             // Evaluated before the run is freed, because it reads the nodes. The run must be cut
             // at both ends: no prev on its first line, no next on its second.
             bool whole = run && !run->prev && str(run) == "l3" && str(run->next) == "l4" &&
                          !run->next->next;
             // Detached lines belong to the caller, unlike those textRemoveLines takes out.
             freeLineList(run);
             return whole;
         },
         {"l1", "l2", "l5", "l6"}, {"l1", "l2", "l5", "l5", "l5", "l6"}},
        {"lines replaced by more: their windows stay on their line numbers",
         [](Window* w) {
             auto r = newLines({"n1", "n2", "n3"});
             textReplaceLines(w, w->curLine, 3, 2, r.first, r.second, 3);
             return true;
         },
         {"l1", "l2", "n1", "n2", "n3", "l5", "l6"}, {"l1", "l2", "n1", "n2", "l5", "l6"}},
        {"lines replaced by fewer: windows past the run go to its last line",
         [](Window* w) {
             auto r = newLines({"n1"});
             textReplaceLines(w, w->curLine, 3, 3, r.first, r.second, 1);
             return true;
         },
         {"l1", "l2", "n1", "l6"}, {"l1", "l2", "n1", "n1", "n1", "l6"}},
        {"the first and the last lines replaced",
         [](Window* w) {
             auto r = newLines({"n1", "n2"});
             textReplaceLines(w, w->file->firstLine, 1, 6, r.first, r.second, 2);
             return true;
         },
         {"n1", "n2"}, {"n1", "n2", "n2", "n2", "n2", "n2"}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh file. The fixture is torn down and set up by hand, in
        // that order, so the framework's own SetUp and TearDown still pair up around the loop.
        // others is emptied because SetUp appends to it.
        TearDown();
        others.clear();
        SetUp();
        ASSERT_TRUE(c.change(a));
        EXPECT_EQ(lines(), c.want);
        for (size_t i = 0; i < others.size(); i++) {
            Window* s = others[i];
            EXPECT_EQ(str(s->curLine), c.wantOn[i]) << "the window on line " << i + 1;
            // The line pointer and the line number are kept separately; this catches an edit that
            // updates just one of them.
            EXPECT_EQ(s->curLine, lineOf(s, s->lineNo)) << "the window on line " << i + 1;
            EXPECT_EQ(s->file->lineCount, uint32_t(c.want.size()));
            EXPECT_EQ(s->file->changeState, 1);
            EXPECT_TRUE(s->flags & WinRedraw);
        }
        EXPECT_EQ(a->file->changeState, 1);
        expectInvariants();
    }
}

TEST_F(TextEditing, AWindowWhoseLinesGoAboveItsViewKeepsLineOneOnItsTopRow) {
    // others[5] shows lines 1..6 with its cursor on line 6, row 5: once four lines above it go,
    // line 1 of the file must still be its top row.
    Window* s = others[5];
    textRemoveLines(a, a->file->firstLine, 1, 4);
    EXPECT_EQ(s->lineNo, 2u);
    EXPECT_EQ(s->cursorY, s->top + 1);
    expectInvariants();
}

namespace {
std::vector<std::string> seen;   // what the hooks were told

void note(const char* when, const TextEdit& e) {
    // Copies the text at the moment of the call, so a before entry keeps the old contents although
    // the same line is changed next.
    seen.push_back(std::string(when) + " " + std::to_string(int(e.kind)) + " line " +
                   std::to_string(e.lineNo) + " \"" + str(e.line) + "\"");
}
}  // namespace

TEST_F(TextEditing, HooksSeeEveryChangeBeforeAndAfter) {
    seen.clear();
    setTextHooks([](const TextEdit& e) { note("before", e); },
                 [](const TextEdit& e) { note("after", e); });
    ASSERT_TRUE(textInsert(a, a->curLine, 3, 2, "!", 1, 20));
    textDelete(a, a->curLine, 3, 0, 1);
    textDelete(a, a->curLine, 3, 9, 1);   // nothing there: no change, no hook
    ASSERT_TRUE(textSplit(a, a->curLine, 3, 1, 0));
    const int insert = int(TextEditKind::InsertBytes), remove = int(TextEditKind::DeleteBytes),
              split = int(TextEditKind::SplitLine);
    auto entry = [](const char* when, int kind, const char* text) {
        return std::string(when) + " " + std::to_string(kind) + " line 3 \"" + text + "\"";
    };
    // Comparing the whole list also fails on a surplus call, such as one from the delete at column
    // 9.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        entry("before", insert, "l3"), entry("after", insert, "l3!"),
                        entry("before", remove, "l3!"), entry("after", remove, "3!"),
                        entry("before", split, "3!"), entry("after", split, "3")}));
    // A change memory does not allow is not announced at all.
    seen.clear();
    memFailAfter(0, true);
    EXPECT_FALSE(textInsert(a, a->curLine, 3, 0, "many more bytes", 15, 40));
    EXPECT_FALSE(textSplit(a, a->curLine, 3, 0, 0));
    memFailNever();
    EXPECT_TRUE(seen.empty());
    // The hooks are set globally and would otherwise go on recording in later tests.
    setTextHooks(nullptr, nullptr);
}

TEST_F(TextEditing, OutOfMemoryChangesNothingAnywhere) {
    auto fillLine3 = [](Window* w) {   // "l3" has room for 12 bytes: fill it
        ASSERT_TRUE(textInsert(w, w->curLine, 3, 2, "0123456789", 10, 0));
        // Checks the premise of the cases: with room left in the line, the edit would need no
        // memory and would succeed.
        ASSERT_EQ(w->curLine->length, lineCapacity(w->curLine));
    };
    const struct {
        // A full line of 12 bytes makes each growing case allocate: the insert needs 13, replacing
        // one byte by two needs 13, and the join with "l4" needs 14. The split needs no
        // preparation, as it always makes a new line.
        const char* what;
        std::function<void(Window*)> prepare;
        std::function<bool(Window*)> change;
    } cases[] = {
        {"a line that must grow", fillLine3,
         [](Window* w) { return textInsert(w, w->curLine, 3, 2, "x", 1, 30); }},
        {"a replacement that must grow", fillLine3,
         [](Window* w) { return textReplace(w, w->curLine, 3, 0, 1, "xy", 2, 30); }},
        {"a split", nullptr, [](Window* w) { return textSplit(w, w->curLine, 3, 1, 4); }},
        {"a join that must grow", fillLine3,
         [](Window* w) { return textJoin(w, w->curLine, 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        others.clear();
        SetUp();
        if (c.prepare) c.prepare(a);
        Lines before = lines();
        for (Window* w : others) w->flags &= ~uint32_t(WinRedraw);
        memFailAfter(0, true);
        bool done = c.change(a);
        memFailNever();
        EXPECT_FALSE(done);
        EXPECT_EQ(lines(), before);
        for (size_t i = 0; i < others.size(); i++) {
            EXPECT_EQ(others[i]->lineNo, i + 1);
            EXPECT_FALSE(others[i]->flags & WinRedraw);
        }
        expectInvariants();
    }
}

TEST_F(TextEditing, StrippingBlanksLeavesTheChangeStateAsItWas) {
    ASSERT_TRUE(textInsert(a, a->curLine, 3, 2, "   ", 3, 20));
    // 2 differs from the 1 that an ordinary edit leaves, so a strip that marked the file as
    // changed would show up here.
    for (Window* w : others) w->file->changeState = 2;
    a->file->changeState = 2;
    textStripBlanks(a, a->curLine, 3);
    EXPECT_EQ(lineText(3), "l3");
    EXPECT_EQ(a->file->changeState, 2);
    for (Window* w : others) {
        EXPECT_EQ(w->file->changeState, 2);
        EXPECT_TRUE(w->flags & WinRedraw);   // its view of the line is drawn again
    }
    expectInvariants();
}
