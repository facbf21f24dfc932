// The line store: node primitives, the window-level operations and the load arena.
#include <cstring>

#include "core/codes.h"
#include "core/memory.h"
#include "files/loading.h"
#include "text/linestore.h"
#include "text/textedit.h"
#include "scenario.h"

namespace {
class LineStore : public Scenario {
protected:
    // A window on a file loaded through loadFile, so its lines are arena lines.
    // The text loaded from a file (with "Expand tabs on load" as `expand` says).
    Window* loaded(const std::vector<std::string>& text, const std::string& name = "f.txt",
                   bool expand = false) {
        std::string bytes;
        for (const std::string& s : text) bytes += s + "\n";
        writeFile(name, bytes);
        Window* w = openText({"placeholder"}, name);
        settings.expandTabsOnLoad = expand;
        freeLineList(w->file->firstLine);
        w->file->firstLine = w->file->lastLine = w->curLine = nullptr;
        w->file->lineCount = 0;
        EXPECT_EQ(loadFile(w, 0, w->flags).result, ResultDone);
        return w;
    }

    LineNode* node(const std::string& s, uint32_t capacity) {
        LineNode* n = allocLine(capacity);
        n->length = uint32_t(s.size());
        std::memcpy(n->text(), s.data(), s.size());
        return n;
    }

    static std::string str(const LineNode* n) { return std::string(n->text(), n->length); }
};

// Every node's neighbours point back at it and the ends are null.
void expectLinked(const Window* w) {
    const LineNode* prev = nullptr;
    uint32_t n = 0;
    for (const LineNode* p = w->file->firstLine; p; p = p->next, n++) {
        EXPECT_EQ(p->prev, prev) << "line " << n + 1;
        prev = p;
    }
    EXPECT_EQ(prev, w->file->lastLine);
    EXPECT_EQ(n, w->file->lineCount);
}
}  // namespace

TEST_F(LineStore, AllocAndCopy) {
    LineNode* empty = allocLine(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->next, nullptr);
    EXPECT_EQ(empty->prev, nullptr);
    EXPECT_EQ(lineCapacity(empty), 0u);
    EXPECT_EQ(empty->length, 0u);

    LineNode* a = node("hello", 12);
    linkAfter(empty, a);
    LineNode* c = copyLine(a);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(str(c), "hello");
    EXPECT_EQ(lineCapacity(c), 12u);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(c->prev, nullptr);

    memFailAfter(0);
    EXPECT_EQ(allocLine(4), nullptr);
    memFailAfter(0);
    EXPECT_EQ(copyLine(a), nullptr);
    freeLine(c);
    freeLineList(empty);
    EXPECT_EQ(lineStoreStats().heapLines, 0u);
}

TEST_F(LineStore, LinksWithAndWithoutAnchors) {
    LineNode* stale = allocLine(0);
    LineNode* x = node("x", 1);
    x->next = x->prev = stale;   // links left over from an old list are overwritten
    linkAfter(nullptr, x);
    EXPECT_EQ(x->next, nullptr);
    EXPECT_EQ(x->prev, nullptr);
    x->next = x->prev = stale;
    linkBefore(nullptr, x);
    EXPECT_EQ(x->next, nullptr);
    EXPECT_EQ(x->prev, nullptr);

    // x; linkAfter at the end, linkBefore at the start, both in the middle.
    LineNode* z = node("z", 1);
    linkAfter(x, z);            // x z
    LineNode* a = node("a", 1);
    linkBefore(x, a);           // a x z
    LineNode* y = node("y", 1);
    linkAfter(x, y);            // a x y z
    LineNode* w = node("w", 1);
    linkBefore(x, w);           // a w x y z
    std::string fwd, back;
    LineNode* last = nullptr;
    for (LineNode* p = a; p; p = p->next) fwd += str(p), last = p;
    for (LineNode* p = last; p; p = p->prev) back += str(p);
    EXPECT_EQ(fwd, "awxyz");
    EXPECT_EQ(back, "zyxwa");
    EXPECT_EQ(a->prev, nullptr);

    // Unlinking joins the neighbours and leaves the node's own links.
    unlinkLine(x);
    EXPECT_EQ(w->next, y);
    EXPECT_EQ(y->prev, w);
    EXPECT_EQ(x->prev, w);
    EXPECT_EQ(x->next, y);
    freeLine(x);
    unlinkLine(a);              // the first node
    EXPECT_EQ(w->prev, nullptr);
    freeLine(a);
    unlinkLine(z);              // the last node
    EXPECT_EQ(y->next, nullptr);
    freeLine(z);
    freeLineList(w);

    // The only node of a list stays as it is.
    LineNode* only = node("only", 4);
    unlinkLine(only);
    EXPECT_EQ(only->next, nullptr);
    EXPECT_EQ(only->prev, nullptr);
    EXPECT_EQ(str(only), "only");
    freeLine(only);
    freeLine(stale);
    EXPECT_EQ(lineStoreStats().heapLines, 0u);
}

TEST_F(LineStore, ResizeKeepsTheNodeAndRepointsTheNeighbours) {
    Window* w = openText({"one", "two", "three"});
    LineNode* mid = w->file->firstLine->next;
    LineNode* n = resizeLine(mid, 100000);   // far too big to grow in place
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(str(n), "two");
    EXPECT_EQ(lineCapacity(n), 100000u);
    EXPECT_EQ(w->file->firstLine->next, n);
    EXPECT_EQ(w->file->lastLine->prev, n);
    expectLinked(w);

    // Out of memory: the old node is unchanged and still linked.
    memFailAfter(0);
    EXPECT_EQ(resizeLine(n, 200000), nullptr);
    EXPECT_EQ(w->file->firstLine->next, n);
    EXPECT_EQ(lineCapacity(n), 100000u);
    EXPECT_EQ(str(n), "two");
    expectLinked(w);
    expectInvariants();
}

TEST_F(LineStore, ResizingAnEndLineNeedsReseatLineEnds) {
    // Loaded lines live in the arena, so growing one always moves it.
    Window* w = loaded({"first", "second"});
    ASSERT_EQ(w->file->lineCount, 3u);
    struct Case {
        uint32_t lineNo;
        LineNode* FileRecord::*end;
    } cases[] = {{1, &FileRecord::firstLine}, {3, &FileRecord::lastLine}};
    for (const Case& c : cases) {
        cursorTo(w, c.lineNo);
        LineNode* old = w->curLine;
        std::string text = str(old);
        w->curLine = resizeLine(old, lineCapacity(old) + 10);
        ASSERT_NE(w->curLine, nullptr);
        EXPECT_NE(w->curLine, old);
        EXPECT_EQ(w->file->*c.end, old) << "stale until reseated";
        reseatLineEnds(w);
        EXPECT_EQ(w->file->*c.end, w->curLine);
        EXPECT_EQ(str(w->curLine), text);
        expectLinked(w);
    }
    EXPECT_EQ(lineStoreStats().heapLines, 2u);   // the two lines that moved
    expectInvariants();
}

TEST_F(LineStore, FailedResizeOfAnArenaLineLeavesItInPlace) {
    Window* w = loaded({"alpha", "beta"});
    LineNode* second = w->file->firstLine->next;
    LineStoreStats before = lineStoreStats();
    memFailAfter(0);
    EXPECT_EQ(resizeLine(second, 500), nullptr);
    EXPECT_EQ(w->file->firstLine->next, second);
    EXPECT_EQ(str(second), "beta");
    EXPECT_EQ(lineStoreStats().arenaLines, before.arenaLines);
    expectLinked(w);
}

TEST_F(LineStore, InsertLineAbove) {
    struct Case {
        std::vector<std::string> text;
        uint32_t lineNo, cursorY;     // where the cursor stands
        uint32_t wantY;
    } cases[] = {
        {{"only"}, 1, 0, 1},                           // one-line file
        {{"a", "b", "c"}, 1, 0, 1},                    // first line of several
        {{"a", "b", "c"}, 3, 2, 3},                    // last line
        {std::vector<std::string>(40, "x"), 30, 23, 23},   // bottom row: the view scrolls
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Window* w = openText(c.text);
        cursorTo(w, c.lineNo);
        w->cursorY = c.cursorY;
        w->file->changeState = 2;
        w->flags &= ~WinRedraw;
        LineNode* old = w->curLine;
        LineNode* oldFirst = w->file->firstLine;
        LineNode* oldLast = w->file->lastLine;
        LineNode* n = node("new", 3);
        insertLineAbove(w, n);
        EXPECT_EQ(w->curLine, old);
        EXPECT_EQ(old->prev, n);
        EXPECT_EQ(w->lineNo, c.lineNo + 1);
        EXPECT_EQ(w->file->lineCount, uint32_t(c.text.size()) + 1);
        EXPECT_EQ(w->cursorY, c.wantY);
        EXPECT_EQ(w->file->changeState, 1);
        EXPECT_TRUE(w->flags & WinRedraw);
        EXPECT_EQ(w->file->firstLine, c.lineNo == 1 ? n : oldFirst);
        EXPECT_EQ(w->file->lastLine, oldLast);
        expectLinked(w);
        expectInvariants();
    }
}

TEST_F(LineStore, InsertLineAboveReachesSiblingWindows) {
    Window* w = openText({"a", "b", "c", "d"});
    Window* s = sibling(w);
    cursorTo(s, 4);             // on "d", at the top of its view
    s->cursorY = s->top;
    cursorTo(w, 2);
    w->cursorY = 1;
    insertLineAbove(w, node("new", 3));
    EXPECT_EQ(s->file->firstLine, w->file->firstLine);
    EXPECT_EQ(s->file->lastLine, w->file->lastLine);
    EXPECT_EQ(s->file->lineCount, 5u);
    EXPECT_EQ(s->file->changeState, 1);
    EXPECT_EQ(s->lineNo, 5u);   // its line moved down with the insertion
    EXPECT_EQ(str(s->curLine), "d");
    expectInvariants();
}

TEST_F(LineStore, InsertLineAboveKeepsEverySiblingOnItsOwnLine) {
    // Siblings on the lines around the cursor line; each keeps its own text line.
    for (uint32_t siblingLine : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(siblingLine);
        TearDown();
        SetUp();
        Window* w = openText({"a", "b", "c", "d", "e"});
        Window* s = sibling(w);
        cursorTo(s, siblingLine);
        s->cursorY = s->top;
        cursorTo(w, 3);
        w->cursorY = 2;
        std::string before = str(s->curLine);
        insertLineAbove(w, node("new", 3));
        EXPECT_EQ(str(s->curLine), before);
        EXPECT_EQ(s->lineNo, siblingLine < 3 ? siblingLine : siblingLine + 1);
        expectInvariants();
    }
}

TEST_F(LineStore, LoadedLinesArePackedAndBlocksGoWithTheirLastLine) {
    Window* w = loaded({"abc", "", "defgh"});
    // 20 header bytes + the text, rounded up to 4; an empty line takes the header alone.
    const char* a = reinterpret_cast<const char*>(w->file->firstLine);
    const char* b = reinterpret_cast<const char*>(w->file->firstLine->next);
    const char* c = reinterpret_cast<const char*>(w->file->firstLine->next->next);
    EXPECT_EQ(b - a, 24);   // 20 + 3 = 23 -> 24
    EXPECT_EQ(c - b, 20);
    LineStoreStats s = lineStoreStats();
    EXPECT_EQ(s.arenaLines, 4u);   // the end line too
    EXPECT_EQ(s.arenaBlocks, 1u);

    // A second file's lines continue in the same block; the block stays while either holds it.
    writeFile("g.txt", "g1\ng2\n");
    ReadResult read = readLines(path("g.txt").c_str(), 0, 0);
    ASSERT_EQ(read.status, ReadStatus::Read);
    LineNode* first = read.first;
    EXPECT_EQ(lineStoreStats().arenaBlocks, 1u);
    LineNode* mid = w->file->firstLine->next;
    unlinkLine(mid);
    freeLine(mid);
    w->file->lineCount--;
    freeLineList(w->file->firstLine);
    w->file->firstLine = w->file->lastLine = w->curLine = allocLine(0);
    w->file->lineCount = 1;
    EXPECT_EQ(lineStoreStats().arenaBlocks, 1u);
    EXPECT_EQ(std::string(first->text(), first->length), "g1");
    freeLineList(first);
    s = lineStoreStats();
    EXPECT_EQ(s.arenaLines, 0u);
    EXPECT_EQ(s.arenaBlocks, 0u);
}

// A loaded line has no room behind its text, its tabs expanded too; a shortened line keeps its
// slot, and the first growth moves the line to the heap with the growth policy's room.
TEST_F(LineStore, LoadedLinesHoldExactlyTheirTextUntilTheyGrow) {
    Window* w = loaded({"abcde\tx", "abc", "count = 1;"}, "t.txt", true);   // tabs of 8
    LineNode* tabbed = w->file->firstLine;
    EXPECT_EQ(str(tabbed), "abcde   x");
    EXPECT_EQ(lineCapacity(tabbed), 9u);
    EXPECT_EQ(reinterpret_cast<const char*>(tabbed->next) - reinterpret_cast<const char*>(tabbed), 32);

    cursorTo(w, 2);
    place(w, 2, 3, 1);
    command(DelCurChar);
    EXPECT_EQ(str(w->curLine), "ab");
    EXPECT_EQ(lineCapacity(w->curLine), 2u);
    EXPECT_EQ(lineStoreStats().heapLines, 0u);   // shortened where it lies
    command('Z');
    EXPECT_EQ(str(w->curLine), "abZ");
    EXPECT_EQ(lineCapacity(w->curLine), 12u);    // full: capacity + 10 on the heap
    EXPECT_EQ(lineStoreStats().heapLines, 1u);
    command('Y');
    EXPECT_EQ(lineStoreStats().heapLines, 1u);   // typed into its room
    expectInvariants();
}

TEST_F(LineStore, ManyBlocksAreFoundAndReleasedInAnyOrder) {
    // Enough lines for several blocks; freeing them from both ends and the middle must find the
    // block of each line (ASan reports any release of a block that still holds a line).
    std::string bytes;
    for (int i = 0; i < 60000; i++) bytes += std::string(size_t(i % 97), char('a' + i % 26)) + "\n";
    writeFile("big.txt", bytes);
    ReadResult read = readLines(path("big.txt").c_str(), 0, 0);
    ASSERT_EQ(read.status, ReadStatus::Read);
    ASSERT_EQ(read.lines, 60001u);
    LineNode* first = read.first;
    EXPECT_GT(lineStoreStats().arenaBlocks, 2u);
    std::vector<LineNode*> nodes;
    for (LineNode* p = first; p; p = p->next) nodes.push_back(p);
    size_t lo = 0, hi = nodes.size();
    for (int k = 0; lo < hi; k++) {
        LineNode* p = (k % 2) ? nodes[--hi] : nodes[lo++];
        freeLine(p);
        if (k == 1000) {
            // A line still in use reads back right after others of its block were freed.
            LineNode* q = nodes[30001];
            EXPECT_EQ(q->length, uint32_t(30001 % 97));
        }
    }
    EXPECT_EQ(lineStoreStats().arenaBlocks, 0u);
    EXPECT_EQ(lineStoreStats().arenaLines, 0u);
}

// A run of copies is one block of exactly the lines' text and headers, linked both ways; it goes
// with its last line, and no memory means no copies at all.
TEST_F(LineStore, ARunOfCopiesTakesExactlyItsSize) {
    Window* w = openText({"alpha", "", "be", "gamma delta"});
    LineStoreStats before = lineStoreStats();
    LineNode* last = nullptr;
    LineNode* first = copyLineRun(w->file->firstLine->next, 3, &last);
    ASSERT_NE(first, nullptr);
    LineStoreStats after = lineStoreStats();
    EXPECT_EQ(after.arenaBlocks, before.arenaBlocks + 1);
    EXPECT_EQ(after.arenaBytes - before.arenaBytes, 3 * sizeof(LineNode) + 0 + 4 + 12);
    std::vector<std::string> got;
    for (LineNode* p = first; p; p = p->next) {
        got.emplace_back(p->text(), size_t(p->length));
        EXPECT_EQ(lineCapacity(p), uint32_t(p->length));
        if (p->next) {
            EXPECT_EQ(p->next->prev, p);
        }
    }
    EXPECT_EQ(got, (std::vector<std::string>{"", "be", "gamma delta"}));
    EXPECT_EQ(first->prev, nullptr);
    EXPECT_EQ(last->next, nullptr);
    EXPECT_EQ(first->next->next, last);
    // A copy may be edited like any line: it moves to the heap and gives its slot back.
    LineNode* grown = resizeLine(first, 20);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->next->prev, grown);
    freeLineList(grown);
    EXPECT_EQ(lineStoreStats().arenaBlocks, before.arenaBlocks);

    memFailAfter(0, true);
    EXPECT_EQ(copyLineRun(w->file->firstLine, 4, &last), nullptr);
    memFailNever();
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(lineStoreStats().arenaBlocks, before.arenaBlocks);
}

TEST_F(LineStore, ArenaOutsideALoadAndReset) {
    LineNode* h = allocLoadedLine(5);   // outside a load: a plain heap line
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(lineStoreStats().heapLines, 1u);
    freeLine(h);

    loadArenaBegin();
    LineNode* a = allocLoadedLine(8);
    LineNode* big = allocLoadedLine(1u << 20);   // too big for a slot: its own heap block
    memFailAfter(0);
    EXPECT_EQ(allocLoadedLine(8), nullptr);
    loadArenaEnd();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(big, nullptr);
    LineStoreStats s = lineStoreStats();
    EXPECT_EQ(s.arenaLines, 1u);
    EXPECT_EQ(s.heapLines, 1u);
    freeLine(big);
    // resetLineStore releases the block of a line nobody freed.
    resetLineStore();
    s = lineStoreStats();
    EXPECT_EQ(s.arenaBlocks, 0u);
    EXPECT_EQ(s.arenaLines, 0u);
}
