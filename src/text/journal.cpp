// A journal of primitive edits, and reverting it.
#include "text/journal.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "text/lineindex.h"
#include "text/linestore.h"

enum EntryKind : uint8_t {
    EntryBytes,   // at (lineNo, offset) the removed run gave way to the put run
    EntrySplit,   // line lineNo was split at offset, the new line starting with `a` blanks
    EntryJoin,    // line lineNo + 1, less its first `a` blanks, was joined onto lineNo at offset
    EntryLines,   // `offset` lines at lineNo took the place of the `a` lines held
};

namespace {
LineNode* heldLines(const JournalEntry& e) {
    return reinterpret_cast<LineNode*>(static_cast<uintptr_t>(e.data));
}
uint64_t heldData(LineNode* first) { return uint64_t(reinterpret_cast<uintptr_t>(first)); }

struct Runs {
    const char* removed;
    uint32_t removedLength;
    const char* put;
    uint32_t putLength;
};

Runs runsOf(const Journal* j, const JournalEntry& e) {
    const char* first = j->pool + e.data;
    const char* second = first + e.a;
    return e.swapped ? Runs{second, e.b, first, e.a} : Runs{first, e.a, second, e.b};
}

bool reserveEntries(Journal* j, uint32_t more) {
    uint64_t need = uint64_t(j->count) + more;
    if (need <= j->capacity) return true;
    if (need > UINT32_MAX) return false;
    uint64_t capacity = uint64_t(j->capacity) * 2 < 8 ? 8 : uint64_t(j->capacity) * 2;
    if (capacity < need) capacity = need;
    if (capacity > UINT32_MAX) capacity = UINT32_MAX;
    bool inside = j->entries == &j->one;
    auto* grown = static_cast<JournalEntry*>(
        memRealloc(inside ? nullptr : j->entries, capacity * sizeof(JournalEntry)));
    if (!grown) return false;
    if (inside) std::memcpy(static_cast<void*>(grown), &j->one, j->count * sizeof(JournalEntry));
    j->entries = grown;
    j->capacity = uint32_t(capacity);
    return true;
}

bool reservePool(Journal* j, uint64_t more) {
    uint64_t need = j->poolUsed + more;
    if (need <= j->poolCapacity) return true;
    uint64_t capacity = j->poolCapacity * 2 < 256 ? 256 : j->poolCapacity * 2;
    if (capacity < need) capacity = need;
    bool inside = j->pool == j->small;
    auto* grown = static_cast<char*>(memRealloc(inside ? nullptr : j->pool, capacity));
    if (!grown) return false;
    if (inside && j->poolUsed) std::memcpy(grown, j->small, j->poolUsed);
    j->pool = grown;
    j->poolCapacity = capacity;
    return true;
}

bool add(Journal* j, const JournalEntry& e) {
    if (!reserveEntries(j, 1)) return false;
    j->entries[j->count++] = e;
    return true;
}

bool blanks(const char* p, uint32_t n) {
    for (uint32_t k = 0; k < n; k++)
        if (p[k] != ' ') return false;
    return true;
}

template <class T> T load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// n bytes alike; the short runs a replacement puts in are compared a word or two at a time.
bool same(const char* a, const char* b, uint32_t n) {
    if (n >= 8 && n <= 16)
        return load<uint64_t>(a) == load<uint64_t>(b) &&
               load<uint64_t>(a + n - 8) == load<uint64_t>(b + n - 8);
    if (n >= 4 && n < 8)
        return load<uint32_t>(a) == load<uint32_t>(b) &&
               load<uint32_t>(a + n - 4) == load<uint32_t>(b + n - 4);
    if (n < 4) {
        for (uint32_t k = 0; k < n; k++)
            if (a[k] != b[k]) return false;
        return true;
    }
    return std::memcmp(a, b, n) == 0;
}

// The newest runs in the pool are these (a replace-all puts the same bytes in a million times).
bool sharesLastRun(const Journal* j, const char* removed, uint32_t rn, uint32_t gap,
                   const char* put, uint32_t pn) {
    if (!j->poolUsed || j->lastRemoved != rn || j->lastPut != gap + pn) return false;
    const char* p = j->pool + j->lastRun;
    return same(p, removed, rn) && blanks(p + rn, gap) && same(p + rn + gap, put, pn);
}

// The rn bytes removed at (lineNo, offset) and the gap blanks and pn bytes put in their place.
bool addBytes(Journal* j, uint32_t lineNo, uint32_t offset, const char* removed, uint32_t rn,
              uint32_t gap, const char* put, uint32_t pn) {
    uint64_t putLength = uint64_t(gap) + pn;
    if (putLength > UINT32_MAX) return false;
    if (!rn && !putLength) return true;
    if (!reserveEntries(j, 1)) return false;
    if (!sharesLastRun(j, removed, rn, gap, put, pn)) {
        if (!reservePool(j, rn + putLength)) return false;
        char* p = j->pool + j->poolUsed;
        if (rn) std::memcpy(p, removed, rn);
        std::memset(p + rn, ' ', gap);
        if (pn) std::memcpy(p + rn + gap, put, pn);
        j->lastRun = j->poolUsed;
        j->lastRemoved = rn;
        j->lastPut = uint32_t(putLength);
        j->poolUsed += rn + putLength;
    }
    j->entries[j->count++] = JournalEntry{j->lastRun, lineNo, offset, rn, uint32_t(putLength), EntryBytes, 0};
    return true;
}

// Copies of n lines from `first` on, held by a new entry: the lines at lineNo that the `present`
// lines put in their place will replace.
bool addHeldLines(Journal* j, const LineNode* first, uint32_t lineNo, uint32_t n, uint32_t present) {
    LineNode* last;
    LineNode* copies = copyLineRun(first, n, &last);
    if (!copies) return false;
    if (!add(j, JournalEntry{heldData(copies), lineNo, present, n, 0, EntryLines, 0})) {
        freeLineList(copies);
        return false;
    }
    return true;
}

// Lines by number while the edits are taken back, walked from the last one found: the edits of
// a journal lie close together, and lineAt would walk from the window's cursor each time.
struct Finder {
    Window* w;
    LineNode* node = nullptr;
    uint32_t no = 0;
    LineNode* find(uint32_t lineNo) {
        uint32_t distance = lineNo > no ? lineNo - no : no - lineNo;
        if (!node || distance > kAnchorStep / 2) {
            node = lineAt(w, lineNo);
            no = lineNo;
        }
        for (; no < lineNo; no++) node = node->next;
        for (; no > lineNo; no--) node = node->prev;
        return node;
    }
    void forget() { node = nullptr; }
};

enum class Step : uint8_t { Done, NoMemory, Mismatch };

// Takes the edit back and turns the entry into the edit just made.
Step takeBack(Journal* j, JournalEntry& e, Window* w, Finder& at) {
    FileRecord* f = w->file;
    switch (EntryKind(e.kind)) {
    case EntryBytes: {
        if (e.lineNo < 1 || e.lineNo > f->lineCount) return Step::Mismatch;
        Runs r = runsOf(j, e);
        LineNode* line = at.find(e.lineNo);
        uint32_t length = line->length;
        if (e.offset > length || length - e.offset < r.putLength ||
            (r.putLength && std::memcmp(line->text() + e.offset, r.put, r.putLength) != 0))
            return Step::Mismatch;
        if (!r.removedLength) {
            textDelete(w, line, e.lineNo, e.offset, r.putLength);
        } else {
            uint64_t grown = uint64_t(length) - r.putLength + r.removedLength;
            if (grown > UINT32_MAX) return Step::NoMemory;
            LineNode* moved = line;
            if (!textReplace(w, line, e.lineNo, e.offset, r.putLength, r.removed, r.removedLength,
                             uint32_t(grown), &moved))
                return Step::NoMemory;
            at.node = moved;
        }
        e.swapped ^= 1;
        return Step::Done;
    }
    case EntrySplit: {
        // Joined again, and the blanks the lower line started with go.
        if (e.lineNo < 1 || e.lineNo >= f->lineCount) return Step::Mismatch;
        LineNode* line = at.find(e.lineNo);
        const LineNode* next = line->next;
        if (line->length != e.offset || next->length < e.a || !blanks(next->text(), e.a))
            return Step::Mismatch;
        at.forget();
        if (!textJoin(w, line, e.lineNo)) return Step::NoMemory;
        if (e.a) textDelete(w, lineAt(w, e.lineNo), e.lineNo, e.offset, e.a);
        e.kind = EntryJoin;
        return Step::Done;
    }
    case EntryJoin: {
        if (e.lineNo < 1 || e.lineNo > f->lineCount) return Step::Mismatch;
        LineNode* line = at.find(e.lineNo);
        if (line->length < e.offset) return Step::Mismatch;
        at.forget();
        if (!textSplit(w, line, e.lineNo, e.offset, e.a)) return Step::NoMemory;
        e.kind = EntrySplit;
        return Step::Done;
    }
    case EntryLines: {
        uint32_t present = e.offset, held = e.a;
        if (e.lineNo < 1 || e.lineNo > f->lineCount + 1) return Step::Mismatch;
        if (present && uint64_t(e.lineNo) + present - 1 > f->lineCount) return Step::Mismatch;
        if (!held && present >= f->lineCount) return Step::Mismatch;   // a file keeps a line
        at.forget();
        if (held) {
            LineNode* first = heldLines(e);
            LineNode* last = first;
            while (last->next) last = last->next;
            LineNode* before = e.lineNo <= f->lineCount ? lineAt(w, e.lineNo) : nullptr;
            textInsertLines(w, before, e.lineNo, first, last, held);
        }
        LineNode* taken = nullptr;
        if (present)
            taken = textDetachLines(w, lineAt(w, e.lineNo + held), e.lineNo + held, present);
        e.data = heldData(taken);
        e.offset = held;
        e.a = present;
        return Step::Done;
    }
    }
    return Step::Mismatch;
}
}  // namespace

Journal* newJournal() {
    auto* j = static_cast<Journal*>(memAlloc(sizeof(Journal)));
    if (!j) return nullptr;
    *j = Journal{};
    j->entries = &j->one;
    j->capacity = 1;
    j->pool = j->small;
    j->poolCapacity = kJournalSmall;
    return j;
}

namespace {
// The journal's arrays where they are not inside it.
void freeArrays(Journal* j) {
    if (j->entries != &j->one) memFree(j->entries);
    if (j->pool != j->small) memFree(j->pool);
}
}  // namespace

void freeJournal(Journal* j) {
    if (!j) return;
    for (uint32_t i = 0; i < j->count; i++)
        if (j->entries[i].kind == EntryLines) freeLineList(heldLines(j->entries[i]));
    freeArrays(j);
    memFree(j);
}

bool journalEmpty(const Journal* j) { return !j || j->count == 0; }

bool journalNote(Journal* j, const TextEdit& e) {
    const LineNode* line = e.line;
    switch (e.kind) {
    case TextEditKind::InsertBytes:
    case TextEditKind::ReplaceBytes: {
        // An offset past the end puts blanks in first (count is what is cut, at most the rest).
        uint32_t start = e.offset < line->length ? e.offset : line->length;
        return addBytes(j, e.lineNo, start, line->text() + start, e.count, e.offset - start,
                        e.bytes, e.byteCount);
    }
    case TextEditKind::DeleteBytes:
        return addBytes(j, e.lineNo, e.offset, line->text() + e.offset, e.count, 0, nullptr, 0);
    case TextEditKind::SplitLine: {
        // Past the end the upper line stays and the new one is empty.
        bool inside = e.offset <= line->length;
        return add(j, JournalEntry{0, e.lineNo, inside ? e.offset : line->length,
                                   inside ? e.count : 0, 0, EntrySplit, 0});
    }
    case TextEditKind::JoinLines:
        return add(j, JournalEntry{0, e.lineNo, e.offset, 0, 0, EntryJoin, 0});
    case TextEditKind::InsertLines:
        return add(j, JournalEntry{0, e.lineNo, e.count, 0, 0, EntryLines, 0});
    case TextEditKind::RemoveLines: return addHeldLines(j, line, e.lineNo, e.count, 0);
    case TextEditKind::ReplaceLines:
        // (The edit names the new run; the lines it replaces are still in the list.)
        return addHeldLines(j, lineAt(e.w, e.lineNo), e.lineNo, e.count, e.byteCount);
    }
    return false;
}

bool journalAppend(Journal* j, Journal* tail) {
    if (!tail) return true;
    if (!reserveEntries(j, tail->count) || !reservePool(j, tail->poolUsed)) return false;
    uint64_t shift = j->poolUsed;
    if (tail->poolUsed) std::memcpy(j->pool + shift, tail->pool, tail->poolUsed);
    for (uint32_t i = 0; i < tail->count; i++) {
        JournalEntry e = tail->entries[i];
        if (e.kind == EntryBytes) e.data += shift;
        j->entries[j->count++] = e;
    }
    if (tail->poolUsed) {
        j->poolUsed += tail->poolUsed;
        j->lastRun = tail->lastRun + shift;
        j->lastRemoved = tail->lastRemoved;
        j->lastPut = tail->lastPut;
    }
    freeArrays(tail);
    memFree(tail);
    return true;
}

RevertResult revertJournal(Journal* j, Window* w) {
    Finder at{w};
    for (uint32_t i = j->count; i-- > 0;) {
        Step s = takeBack(j, j->entries[i], w, at);
        if (s == Step::Done) continue;
        // The steps taken so far are taken back in turn, the latest first.
        for (uint32_t k = i + 1; k < j->count; k++)
            if (takeBack(j, j->entries[k], w, at) != Step::Done) return RevertResult::Broken;
        return s == Step::NoMemory ? RevertResult::NoMemory : RevertResult::Mismatch;
    }
    std::reverse(j->entries, j->entries + j->count);
    return RevertResult::Reverted;
}

JournalStats journalStats(const Journal* j) {
    if (!j) return JournalStats{};
    uint64_t bytes = sizeof(Journal);
    if (j->entries != &j->one) bytes += uint64_t(j->capacity) * sizeof(JournalEntry);
    if (j->pool != j->small) bytes += j->poolCapacity;
    return JournalStats{j->count, bytes};
}
