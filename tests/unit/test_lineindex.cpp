// The line index: lines found by number in long lists, from anchors the loader leaves or the
// first long walk fills in, kept right by every primitive of the text-edit API.
#include <random>
#include <string>
#include <vector>

#include "core/codes.h"
#include "files/loading.h"
#include "keys/bindings.h"
#include "scenario.h"
#include "text/lineindex.h"
#include "text/textedit.h"

namespace {
using Lines = std::vector<std::string>;

std::string str(const LineNode* n) { return std::string(n->text(), n->length); }

Lines numbered(uint32_t n, uint32_t from = 1) {
    Lines out;
    for (uint32_t i = 0; i < n; i++) out.push_back("line " + std::to_string(from + i));
    return out;
}

std::pair<LineNode*, LineNode*> newRun(const Lines& texts) {
    LineNode *first = nullptr, *last = nullptr;
    for (const std::string& s : texts) {
        LineNode* n = allocLine(uint32_t(s.size()));
        n->length = uint32_t(s.size());
        s.copy(n->text(), s.size());
        linkAfter(last, n);
        if (!first) first = n;
        last = n;
    }
    return {first, last};
}

class LineIndex : public Scenario {
protected:
    // A window on a file of these lines read by loadFile (with its end line), as start-up does.
    Window* loaded(const Lines& text) {
        std::string bytes;
        for (const std::string& s : text) bytes += s + "\n";
        writeFile("big.txt", bytes);
        Window* w = openText({"placeholder"}, "big.txt");
        freeLineList(w->file->firstLine);
        w->file->firstLine = w->file->lastLine = w->curLine = nullptr;
        w->file->lineCount = 0;
        EXPECT_EQ(loadFile(w, 0, w->flags).result, ResultDone);
        return w;
    }
};
}  // namespace

TEST_F(LineIndex, TheLoaderLeavesAnchorsAndEveryLineIsFound) {
    Window* w = loaded(numbered(5000));
    ASSERT_EQ(w->file->lineCount, 5001u);
    EXPECT_EQ(lineIndexAnchors(w->file->firstLine), 4u);   // lines 1025, 2049, 3073 and 4097
    for (uint32_t n : {1u, 2u, 1024u, 1025u, 1026u, 2600u, 4097u, 4999u, 5000u}) {
        EXPECT_EQ(str(lineAt(w, n)), "line " + std::to_string(n));
    }
    EXPECT_EQ(lineAt(w, 5001), w->file->lastLine);
    EXPECT_EQ(lineAt(w, 0), w->file->firstLine);       // bounded to the list
    EXPECT_EQ(lineAt(w, 99999), w->file->lastLine);
    expectInvariants();
}

TEST_F(LineIndex, ALongWalkLeavesAnchorsBehindIt) {
    Window* w = openText(numbered(5000));   // built line by line: no anchors yet
    EXPECT_EQ(lineIndexAnchors(w->file->firstLine), 0u);
    EXPECT_EQ(str(lineAt(w, 2400)), "line 2400");
    EXPECT_EQ(lineIndexAnchors(w->file->firstLine), 2u);   // lines 1025 and 2049
    expectInvariants();
    // From the end backwards, and into the gap the first walk left.
    TearDown();
    SetUp();
    w = openText(numbered(9000));
    EXPECT_EQ(str(lineAt(w, 8990)), "line 8990");   // near the end: a short walk, no anchors
    EXPECT_EQ(lineIndexAnchors(w->file->firstLine), 0u);
    EXPECT_EQ(str(lineAt(w, 6000)), "line 6000");   // 3000 back from the end
    EXPECT_EQ(lineIndexAnchors(w->file->firstLine), 2u);  // lines 7976 and 6952
    EXPECT_EQ(str(lineAt(w, 2000)), "line 2000");   // 2000 from the top
    EXPECT_EQ(lineIndexAnchors(w->file->firstLine), 3u);
    for (uint32_t n = 1; n <= 9000; n += 97) ASSERT_EQ(str(lineAt(w, n)), "line " + std::to_string(n));
    expectInvariants();
}

TEST_F(LineIndex, AnAnchoredLineThatMovesAndANewFirstLineAreFollowed) {
    Window* w = loaded(numbered(3000));
    ASSERT_TRUE(textInsert(w, lineAt(w, 2049), 2049, 0, "grown ", 6, 0));   // moves to the heap
    EXPECT_EQ(str(lineAt(w, 2049)), "grown line 2049");
    textRemoveLines(w, w->file->firstLine, 1, 2);                                  // a new first line
    EXPECT_EQ(str(lineAt(w, 2047)), "grown line 2049");
    EXPECT_EQ(lineIndexAnchors(w->file->firstLine), 2u);
    auto [first, last] = newRun({"a", "b", "c"});
    textInsertLines(w, w->file->firstLine, 1, first, last, 3);                     // and another
    EXPECT_EQ(str(lineAt(w, 2050)), "grown line 2049");
    EXPECT_EQ(lineIndexAnchors(w->file->firstLine), 2u);
    expectInvariants();
}

TEST_F(LineIndex, FreeingTheListForgetsItsIndex) {
    Window* w = loaded(numbered(3000));
    const LineNode* first = w->file->firstLine;
    ASSERT_GT(lineIndexAnchors(first), 0u);
    freeLineList(w->file->firstLine);
    EXPECT_EQ(lineIndexAnchors(first), 0u);
    fillWindowLines(w, {"x"});
    expectInvariants();
}

TEST_F(LineIndex, GotoLineOnALongFile) {
    Window* w = loaded(numbered(50000));
    ASSERT_TRUE(buildDefaultBindings());   // Enter ends the field
    text("41234\r");
    command(GotoLine);
    EXPECT_EQ(w->lineNo, 41234u);
    EXPECT_EQ(str(w->curLine), "line 41234");
    expectInvariants();
}

// Random edits of every kind through the text-edit API on a long loaded file, each checked
// against a plain copy of the text: every line found by number is the right one, and the checker
// finds the index right after each edit.
TEST_F(LineIndex, EveryPrimitiveKeepsTheIndexRight) {
    Lines model = numbered(6000);
    Window* w = loaded(model);
    model.push_back("");   // the end line
    Window* other = sibling(w);
    std::mt19937 rng(20240617);
    auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
    uint32_t fresh = 100000;
    auto newTexts = [&](uint32_t n) {
        Lines t;
        for (uint32_t i = 0; i < n; i++) t.push_back("new " + std::to_string(fresh++));
        return t;
    };
    for (int step = 0; step < 400; step++) {
        SCOPED_TRACE(step);
        uint32_t count = uint32_t(model.size());
        ASSERT_EQ(w->file->lineCount, count);
        // Big runs now and then, so that gaps wider than a step open up.
        uint32_t runLength = pick(10) == 0 ? pick(3000) + 1 : pick(5) + 1;
        uint32_t no = pick(6) == 0 ? 1 : pick(count) + 1;
        switch (pick(7)) {
        case 0: {   // split
            std::string& t = model[no - 1];
            uint32_t at = pick(uint32_t(t.size()) + 1);
            ASSERT_TRUE(textSplit(w, lineAt(w, no), no, at, 0));
            model.insert(model.begin() + no, t.substr(at));
            model[no - 1] = model[no - 1].substr(0, at);
            break;
        }
        case 1:   // join
            if (no == count) break;
            ASSERT_TRUE(textJoin(w, lineAt(w, no), no));
            model[no - 1] += model[no];
            model.erase(model.begin() + no);
            break;
        case 2: {   // a run inserted before a line, or after the last
            Lines t = newTexts(runLength);
            auto [first, last] = newRun(t);
            bool atEnd = pick(8) == 0;
            textInsertLines(w, atEnd ? nullptr : lineAt(w, no), atEnd ? count + 1 : no, first, last,
                            runLength);
            model.insert(atEnd ? model.end() : model.begin() + (no - 1), t.begin(), t.end());
            break;
        }
        case 3:   // a run removed (a long one only from a long file)
            if (count < 6000) runLength = std::min(runLength, 5u);
            runLength = std::min(runLength, count - no + 1);
            if (runLength >= count) break;
            textRemoveLines(w, lineAt(w, no), no, runLength);
            model.erase(model.begin() + (no - 1), model.begin() + (no - 1 + runLength));
            break;
        case 4: {   // a run replaced by another
            uint32_t n = std::min(runLength, count - no + 1);
            Lines t = newTexts(pick(4) == 0 ? pick(2000) + 1 : pick(5) + 1);
            auto [first, last] = newRun(t);
            textReplaceLines(w, lineAt(w, no), no, n, first, last, uint32_t(t.size()));
            model.erase(model.begin() + (no - 1), model.begin() + (no - 1 + n));
            model.insert(model.begin() + (no - 1), t.begin(), t.end());
            break;
        }
        case 5: {   // lines that grow move in memory (a stretch of them, to meet anchors)
            std::string more(40, 'x');
            for (uint32_t k = no; k < no + 300 && k <= count; k++) {
                ASSERT_TRUE(textInsert(w, lineAt(w, k), k, 0, more.data(), 40, 0));
                model[k - 1] = more + model[k - 1];
            }
            break;
        }
        default: {   // the windows stand somewhere else: their lines are walks' starting points
            uint32_t k = pick(count) + 1;
            w->curLine = lineAt(w, k);
            w->lineNo = k;
            k = pick(count) + 1;
            other->curLine = lineAt(other, k);
            other->lineNo = k;
            break;
        }
        }
        ASSERT_EQ(w->file->lineCount, uint32_t(model.size()));
        for (int probe = 0; probe < 8; probe++) {
            uint32_t n = pick(uint32_t(model.size())) + 1;
            ASSERT_EQ(str(lineAt(w, n)), model[n - 1]) << "line " << n;
        }
        EXPECT_EQ(checkInvariants(), "");
    }
    // The file stayed long: a walk into its middle leaves anchors.
    ASSERT_GT(w->file->lineCount, 4 * kAnchorStep);
    EXPECT_EQ(str(lineAt(w, w->file->lineCount / 2)), model[w->file->lineCount / 2 - 1]);
    EXPECT_GT(lineIndexAnchors(w->file->firstLine), 0u);
    EXPECT_EQ(checkInvariants(), "");
}
