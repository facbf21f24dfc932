// The line index: per list, anchors sorted by line number in two parallel arrays. Lines that
// come and go shift the numbers of every anchor below them; the shift is kept as one pending
// delta for the anchors from `from` on, so edits at one place cost nothing per anchor, and moving
// the delta to another place costs the anchors in between.
#include "text/lineindex.h"

#include <cstring>

#include "core/memory.h"

namespace {

struct Index {
    const LineNode* first;   // the list's first line: its key
    LineNode** nodes;
    uint32_t* numbers;       // ascending, once the delta is added from `from` on
    uint64_t* words;         // the anchors' words, cap of them (null: memory ran out)
    uint32_t count, cap;
    uint32_t from;           // the first anchor the delta applies to
    uint32_t delta;          // added (modulo 2^32) to the numbers from `from` on
};

uint32_t numberAt(const Index* ix, uint32_t i) {
    return ix->numbers[i] + (i >= ix->from ? ix->delta : 0);
}

// The delta applies from anchor `to` on; the anchors between the old place and the new one take
// it into their numbers (or out of them).
void moveDelta(Index* ix, uint32_t to) {
    uint32_t* n = ix->numbers;
    uint32_t d = ix->delta;
    for (uint32_t i = to; i < ix->from; i++) n[i] -= d;
    for (uint32_t i = ix->from; i < to; i++) n[i] += d;
    ix->from = to;
}

// The anchors from i on stand for lines `by` further down (by may be negative, modulo 2^32).
void shiftFrom(Index* ix, uint32_t i, uint32_t by) {
    moveDelta(ix, i);
    ix->delta += by;
}

Index* indexes = nullptr;   // one per indexed list; a handful, looked up by their key
uint32_t indexCount = 0, indexCap = 0;

Index* find(const LineNode* first) {
    for (uint32_t i = 0; i < indexCount; i++)
        if (indexes[i].first == first) return &indexes[i];
    return nullptr;
}

void freeArrays(LineNode** nodes, uint32_t* numbers, uint64_t* words = nullptr) {
    memFree(nodes);
    memFree(numbers);
    memFree(words);
}

// Room for `want` anchors; false when out of memory (the arrays stay as they were). With
// `words`, that array grows too (or is made), its new part 0.
bool reserve(LineNode*** nodes, uint32_t** numbers, uint32_t* cap, uint32_t want,
             uint64_t** words = nullptr) {
    if (want <= *cap) return true;
    uint32_t grown = *cap ? *cap : 64;
    while (grown < want) grown *= 2;
    auto* n = static_cast<LineNode**>(memRealloc(*nodes, size_t(grown) * sizeof(LineNode*)));
    if (!n) return false;
    *nodes = n;
    auto* m = static_cast<uint32_t*>(memRealloc(*numbers, size_t(grown) * sizeof(uint32_t)));
    if (!m) return false;   // the node array is bigger than needed; harmless
    *numbers = m;
    if (words) {
        uint32_t kept = *words ? *cap : 0;
        auto* k = static_cast<uint64_t*>(memRealloc(*words, size_t(grown) * sizeof(uint64_t)));
        if (!k) return false;
        std::memset(k + kept, 0, size_t(grown - kept) * sizeof(uint64_t));
        *words = k;
    }
    *cap = grown;
    return true;
}

bool reserve(Index* ix, uint32_t want) {
    return reserve(&ix->nodes, &ix->numbers, &ix->cap, want, &ix->words);
}

// Opens `k` slots before anchor `gap` (room for them reserved): the anchors from gap on move
// up, their words with them; the delta applies from the new slots on.
void openSlots(Index* ix, uint32_t gap, uint32_t k) {
    moveDelta(ix, gap);
    size_t tail = ix->count - gap;
    std::memmove(ix->nodes + gap + k, ix->nodes + gap, tail * sizeof(LineNode*));
    std::memmove(ix->numbers + gap + k, ix->numbers + gap, tail * sizeof(uint32_t));
    if (ix->words) {
        std::memmove(ix->words + gap + k, ix->words + gap, tail * sizeof(uint64_t));
        std::memset(ix->words + gap, 0, size_t(k) * sizeof(uint64_t));
    }
    ix->count += k;
}

// A new, empty index for the list; null when out of memory.
Index* create(const LineNode* first) {
    if (indexCount == indexCap) {
        uint32_t cap = indexCap ? indexCap * 2 : 4;
        auto* grown = static_cast<Index*>(memRealloc(indexes, size_t(cap) * sizeof(Index)));
        if (!grown) return nullptr;
        indexes = grown;
        indexCap = cap;
    }
    Index* ix = &indexes[indexCount++];
    *ix = Index{first, nullptr, nullptr, nullptr, 0, 0, 0, 0};
    return ix;
}

void drop(Index* ix) {
    freeArrays(ix->nodes, ix->numbers, ix->words);
    *ix = indexes[--indexCount];
}

// The first anchor whose number is at least lineNo (count when none).
uint32_t lowerBound(const Index* ix, uint32_t lineNo) {
    uint32_t lo = 0, hi = ix->count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (numberAt(ix, mid) < lineNo) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

LineNode* walk(LineNode* p, uint32_t at, uint32_t to) {
    while (at < to && p->next) {
        p = p->next;
        at++;
    }
    while (at > to && p->prev) {
        p = p->prev;
        at--;
    }
    return p;
}

uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Walks from `from` (line `at`) to line `to`, leaving anchors a step apart on the way. No anchor
// lies between the two, so the new ones all go before anchor `gap`, in ascending order.
LineNode* walkAndAnchor(Index* ix, uint32_t gap, LineNode* from, uint32_t at, uint32_t to) {
    uint32_t k = distance(at, to) / kAnchorStep;
    if (k == 0 || !reserve(ix, ix->count + k)) return walk(from, at, to);
    openSlots(ix, gap, k);   // the new anchors and those after them take the delta
    bool up = at < to;
    LineNode* p = from;
    for (uint32_t j = 1; j <= k; j++) {
        uint32_t next = up ? at + kAnchorStep : at - kAnchorStep;
        p = walk(p, at, next);
        at = next;
        uint32_t slot = up ? gap + j - 1 : gap + k - j;
        ix->nodes[slot] = p;
        ix->numbers[slot] = at - ix->delta;
    }
    return walk(p, at, to);
}

}  // namespace

namespace {
LineNode* findLine(const Window* w, uint32_t lineNo, bool anchorTheWalk) {
    if (lineNo > w->file->lineCount) lineNo = w->file->lineCount;
    if (lineNo < 1) lineNo = 1;
    // The nearest known line: the first, the last, the cursor's, or an anchor.
    LineNode* from = w->file->firstLine;
    uint32_t at = 1;
    auto consider = [&](LineNode* node, uint32_t number) {
        if (node && distance(number, lineNo) < distance(at, lineNo)) {
            from = node;
            at = number;
        }
    };
    consider(w->file->lastLine, w->file->lineCount);
    consider(w->curLine, w->lineNo);
    Index* ix = find(w->file->firstLine);
    if (!ix && anchorTheWalk && w->file->lineCount > kAnchorStep) ix = create(w->file->firstLine);
    uint32_t gap = 0;
    if (ix) {
        gap = lowerBound(ix, lineNo);
        if (gap < ix->count) consider(ix->nodes[gap], numberAt(ix, gap));
        if (gap > 0) consider(ix->nodes[gap - 1], numberAt(ix, gap - 1));
        if (gap < ix->count && numberAt(ix, gap) == lineNo) return ix->nodes[gap];
    }
    if (ix && anchorTheWalk && distance(at, lineNo) > kAnchorStep)
        return walkAndAnchor(ix, gap, from, at, lineNo);
    return walk(from, at, lineNo);
}
}  // namespace

LineNode* lineAt(const Window* w, uint32_t lineNo) { return findLine(w, lineNo, true); }
LineNode* lineNear(const Window* w, uint32_t lineNo) { return findLine(w, lineNo, false); }

void anchorRunNote(AnchorRun& run, LineNode* node, uint32_t lineNo) {
    if (lineNo % kAnchorStep != 1 || lineNo == 1 || run.failed) return;
    if (!reserve(&run.nodes, &run.numbers, &run.cap, run.count + 1)) {
        run.failed = true;
        return;
    }
    run.nodes[run.count] = node;
    run.numbers[run.count++] = lineNo;
}

void adoptAnchors(const LineNode* first, AnchorRun& run) {
    if (Index* old = find(first)) drop(old);
    Index* ix = run.failed || run.count == 0 ? nullptr : create(first);
    if (!ix) {
        dropAnchorRun(run);
        return;
    }
    ix->nodes = run.nodes;
    ix->numbers = run.numbers;
    ix->count = run.count;
    ix->cap = run.cap;
    // Words for the anchors (without them the index still finds lines).
    ix->words = static_cast<uint64_t*>(memAllocZero(size_t(run.cap) * sizeof(uint64_t)));
    run = AnchorRun{};
}

void dropAnchorRun(AnchorRun& run) {
    freeArrays(run.nodes, run.numbers);
    run = AnchorRun{};
}

void indexLinesInserted(const LineNode* first, uint32_t lineNo, uint32_t n) {
    Index* ix = find(first);
    if (ix && n) shiftFrom(ix, lowerBound(ix, lineNo), n);
}

void indexLinesRemoved(const LineNode* first, uint32_t lineNo, uint32_t n) {
    Index* ix = find(first);
    if (!ix || n == 0) return;
    uint32_t from = lowerBound(ix, lineNo), to = lowerBound(ix, lineNo + n);
    moveDelta(ix, from);
    if (uint32_t gone = to - from) {
        // The anchors of the removed lines go; those after them keep the delta at their new places.
        std::memmove(ix->nodes + from, ix->nodes + to, size_t(ix->count - to) * sizeof(LineNode*));
        std::memmove(ix->numbers + from, ix->numbers + to, size_t(ix->count - to) * sizeof(uint32_t));
        if (ix->words)
            std::memmove(ix->words + from, ix->words + to, size_t(ix->count - to) * sizeof(uint64_t));
        ix->count -= gone;
    }
    shiftFrom(ix, from, uint32_t(0) - n);
}

void indexLineMoved(const LineNode* first, uint32_t lineNo, LineNode* moved) {
    Index* ix = find(first);
    if (!ix) return;
    uint32_t i = lowerBound(ix, lineNo);
    if (i < ix->count && numberAt(ix, i) == lineNo) ix->nodes[i] = moved;
}

void indexNewFirst(const LineNode* first, const LineNode* newFirst) {
    if (first == newFirst) return;
    if (Index* ix = find(first)) ix->first = newFirst;
}

void indexForget(const LineNode* first) {
    if (Index* ix = find(first)) drop(ix);
}

std::string checkLineIndex(const Window* w) {
    const Index* ix = find(w->file->firstLine);
    if (!ix) return "";
    const LineNode* p = w->file->firstLine;
    uint32_t at = 1;
    if (ix->from > ix->count) return "line index delta beyond its anchors";
    for (uint32_t i = 0; i < ix->count; i++) {
        uint32_t n = numberAt(ix, i);
        if (i > 0 && n <= numberAt(ix, i - 1)) return "line index anchors out of order";
        if (n < 1 || n > w->file->lineCount) return "line index anchor outside the list";
        while (at < n && p) {
            p = p->next;
            at++;
        }
        if (p != ix->nodes[i]) return "line index anchor names another line";
    }
    return "";
}

bool lineIndexesBelongTo(const std::vector<Window*>& windows) {
    for (uint32_t i = 0; i < indexCount; i++) {
        bool shown = false;
        for (const Window* w : windows) shown = shown || w->file->firstLine == indexes[i].first;
        if (!shown) return false;
    }
    return true;
}

uint32_t lineIndexAnchors(const LineNode* first) {
    const Index* ix = find(first);
    return ix ? ix->count : 0;
}

namespace {
bool markOf(Index* ix, uint32_t i, AnchorWord* out) {
    if (!ix->words) return false;
    *out = AnchorWord{ix->nodes[i], numberAt(ix, i), &ix->words[i]};
    return true;
}
}  // namespace

bool anchorWithWordBefore(const LineNode* first, uint32_t lineNo, AnchorWord* out) {
    Index* ix = find(first);
    if (!ix || !ix->words) return false;
    for (uint32_t i = lowerBound(ix, lineNo + 1); i-- > 0;)
        if (ix->words[i]) return markOf(ix, i, out);
    return false;
}

bool anchorAfter(const LineNode* first, uint32_t lineNo, AnchorWord* out) {
    Index* ix = find(first);
    if (!ix) return false;
    uint32_t i = lowerBound(ix, lineNo + 1);
    return i < ix->count && markOf(ix, i, out);
}

void clearAnchorWords(const LineNode* first, uint32_t after) {
    Index* ix = find(first);
    if (!ix || !ix->words) return;
    uint32_t i = lowerBound(ix, after + 1);
    std::memset(ix->words + i, 0, size_t(ix->count - i) * sizeof(uint64_t));
}

void resetLineIndex() {
    for (uint32_t i = 0; i < indexCount; i++)
        freeArrays(indexes[i].nodes, indexes[i].numbers, indexes[i].words);
    memFree(indexes);
    indexes = nullptr;
    indexCount = indexCap = 0;
}
