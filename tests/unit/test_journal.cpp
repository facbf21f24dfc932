// Journals of primitive edits: every kind of edit is carried back and forward again byte for
// byte, a text that is not what the journal describes is left alone, and running out of memory
// halfway puts back what was already taken back.
#include <functional>
#include <string>
#include <vector>

#include "core/memory.h"
#include "scenario.h"
#include "text/journal.h"
#include "text/lineindex.h"
#include "text/textedit.h"

namespace {
using Lines = std::vector<std::string>;

Journal* noting = nullptr;   // the journal the before hook writes to

LineNode* node(const std::string& s) {
    LineNode* n = allocLine(uint32_t(s.size() + 4));
    n->length = uint32_t(s.size());
    s.copy(n->text(), s.size());
    return n;
}

class Journals : public Scenario {
protected:
    Window* w = nullptr;
    Journal* j = nullptr;

    void SetUp() override {
        Scenario::SetUp();
        w = openText({"alpha beta", "  gamma", "", "delta"});
        j = newJournal();
        noting = j;
        setTextHooks([](const TextEdit& e) { ASSERT_TRUE(journalNote(noting, e)); }, nullptr);
    }
    void TearDown() override {
        setTextHooks(nullptr, nullptr);
        freeJournal(j);
        Scenario::TearDown();
    }
    // The edits made, with nothing noted from here on.
    void stopNoting() { setTextHooks(nullptr, nullptr); }
    LineNode* at(uint32_t lineNo) { return lineAt(w, lineNo); }
};

// Each kind of edit the text-edit API makes, as a step of a change.
struct JournalCase {
    const char* what;
    std::function<void(Window*)> make;
    Lines after;
};
}  // namespace

TEST_F(Journals, EveryEditIsCarriedBackAndForward) {
    const Lines start = {"alpha beta", "  gamma", "", "delta"};
    const JournalCase edits[] = {
        {"bytes put in", [](Window* w) { textInsert(w, lineAt(w, 1), 1, 5, "++", 2, 20); },
         {"alpha++ beta", "  gamma", "", "delta"}},
        {"bytes put in past the end, after blanks",
         [](Window* w) { textInsert(w, lineAt(w, 4), 4, 8, "x", 1, 20); },
         {"alpha beta", "  gamma", "", "delta   x"}},
        {"bytes replaced by more",
         [](Window* w) { textReplace(w, lineAt(w, 1), 1, 0, 5, "omega!", 6, 30); },
         {"omega! beta", "  gamma", "", "delta"}},
        {"bytes removed", [](Window* w) { textDelete(w, lineAt(w, 2), 2, 0, 4); },
         {"alpha beta", "mma", "", "delta"}},
        {"a line split with an indent", [](Window* w) { textSplit(w, lineAt(w, 2), 2, 4, 2); },
         {"alpha beta", "  ga", "  mma", "", "delta"}},
        {"a line split past its end", [](Window* w) { textSplit(w, lineAt(w, 4), 4, 9, 3); },
         {"alpha beta", "  gamma", "", "delta", ""}},
        {"two lines joined", [](Window* w) { textJoin(w, lineAt(w, 1), 1); },
         {"alpha beta  gamma", "", "delta"}},
        {"lines inserted",
         [](Window* w) {
             LineNode* a = node("new 1");
             LineNode* b = node("new 2");
             linkAfter(a, b);
             textInsertLines(w, lineAt(w, 2), 2, a, b, 2);
         },
         {"alpha beta", "new 1", "new 2", "  gamma", "", "delta"}},
        {"a line added at the end",
         [](Window* w) {
             LineNode* a = node("tail");
             textInsertLines(w, nullptr, 5, a, a, 1);
         },
         {"alpha beta", "  gamma", "", "delta", "tail"}},
        {"lines removed", [](Window* w) { textRemoveLines(w, lineAt(w, 2), 2, 2); },
         {"alpha beta", "delta"}},
        {"lines replaced by fewer",
         [](Window* w) {
             LineNode* a = node("one");
             textReplaceLines(w, lineAt(w, 1), 1, 3, a, a, 1);
         },
         {"one", "delta"}},
        {"several edits in a row",
         [](Window* w) {
             textSplit(w, lineAt(w, 1), 1, 6, 0);
             textStripBlanks(w, lineAt(w, 1), 1);
             textInsert(w, lineAt(w, 2), 2, 0, "~", 1, 10);
             textJoin(w, lineAt(w, 3), 3);
             textRemoveLines(w, lineAt(w, 4), 4, 1);
         },
         {"alpha", "~beta", "  gamma"}},
    };
    for (const JournalCase& e : edits) {
        SCOPED_TRACE(e.what);
        TearDown();
        SetUp();
        e.make(w);
        stopNoting();
        ASSERT_EQ(lines(), e.after);
        ASSERT_FALSE(journalEmpty(j));
        for (int round = 0; round < 2; round++) {
            ASSERT_EQ(revertJournal(j, w), RevertResult::Reverted);
            EXPECT_EQ(lines(), start);
            ASSERT_EQ(revertJournal(j, w), RevertResult::Reverted);
            EXPECT_EQ(lines(), e.after);
        }
        expectInvariants();
    }
}

// A replace-all's edits put the same bytes in again and again: the pool keeps them once.
TEST_F(Journals, EqualEditsShareTheirBytes) {
    for (uint32_t k = 0; k < 1000; k++) textReplace(w, at(1), 1, 0, 5, "ALPHA", 5, 20);
    stopNoting();
    JournalStats s = journalStats(j);
    EXPECT_EQ(s.edits, 1000u);
    EXPECT_LT(s.bytes, 1000u * 28 + 4096);
}

TEST_F(Journals, AJournalThatDoesNotMatchTheTextChangesNothing) {
    textInsert(w, at(1), 1, 0, "x", 1, 20);
    textInsert(w, at(4), 4, 0, "y", 1, 20);
    stopNoting();
    textDelete(w, at(1), 1, 0, 1);   // the older edit's byte is gone
    Lines before = lines();
    EXPECT_EQ(revertJournal(j, w), RevertResult::Mismatch);
    EXPECT_EQ(lines(), before);   // the newer edit was taken back, then put back
    textInsert(w, at(1), 1, 0, "x", 1, 20);
    EXPECT_EQ(revertJournal(j, w), RevertResult::Reverted);
    EXPECT_EQ(lines(), (Lines{"alpha beta", "  gamma", "", "delta"}));
}

// Running out of memory at any step leaves the text as it was and the journal whole, so that
// the same revert works once there is memory again.
TEST_F(Journals, RunningOutOfMemoryPutsBackWhatWasTakenBack) {
    textDelete(w, at(1), 1, 5, 5);
    textJoin(w, at(1), 1);
    textDelete(w, at(1), 1, 0, 3);
    stopNoting();
    const Lines edited = lines();
    for (long k = 0;; k++) {
        SCOPED_TRACE("failing allocation " + std::to_string(k));
        long before = memFailuresInjected();
        memFailAfter(k, true);
        RevertResult r = revertJournal(j, w);
        bool failed = memFailuresInjected() > before;
        memFailNever();
        if (!failed) {
            EXPECT_EQ(r, RevertResult::Reverted);
            EXPECT_EQ(lines(), (Lines{"alpha beta", "  gamma", "", "delta"}));
            break;
        }
        ASSERT_EQ(r, RevertResult::NoMemory);
        EXPECT_EQ(lines(), edited);
        expectInvariants();
    }
}
