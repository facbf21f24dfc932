// The line store: heap lines for editing, a load arena that packs the lines of a file load
// densely into large blocks, and runs of copies (a block copied, its undo data) packed into one
// block of exactly their size.
//
// A heap line is one memAlloc block: its capacity (4 bytes), the 20-byte header and the text. An
// arena line is a slot in an arena block: the header and exactly its text, rounded up to 4 bytes,
// bumped off the block's free end. Slots are never reused; a block counts its live lines and is
// returned when the last one is freed. Blocks are kept in a table sorted by address, so the store
// tells an arena line from a heap line by a binary search.
#include "text/linestore.h"

#include <cstring>
#include <set>

#include "core/memory.h"
#include "platform/utf8.h"
#include "text/lineindex.h"

namespace {
// What is known of one line's start, the one mapped last, for one kind of layout (kindOf): its
// first `known` bytes are plain (a cell each, each a character of its own), and with `exact` the
// byte after them is not (or the text ends there). Edits through the API take back what they may
// have changed (noteLineChanged); a freed line is forgotten.
struct PlainStart {
    const LineNode* line;
    uint32_t known;
    bool exact;
    uint8_t kind;
} plainStart = {};


struct ArenaBlock {
    char* base;        // the memAlloc block
    size_t size;       // bytes of the block
    size_t used;       // bytes handed out from base on
    size_t live;       // lines of the block not yet freed
};

constexpr size_t kFirstBlock = size_t(256) << 10;   // first block of a load
constexpr size_t kMaxBlock = size_t(32) << 20;      // blocks grow by doubling up to this
constexpr size_t kMaxSlot = size_t(64) << 10;       // longer lines go to the heap

ArenaBlock* blocks = nullptr;   // sorted by base
size_t blockCount = 0;
size_t blockCap = 0;
constexpr size_t kNone = ~size_t(0);
size_t current = kNone;         // index of the block slots are bumped from
bool arenaOpen = false;         // inside loadArenaBegin/loadArenaEnd
size_t nextBlockSize = kFirstBlock;

uint64_t heapLines = 0;
uint64_t arenaLines = 0;

size_t slotBytes(uint32_t length) { return (sizeof(LineNode) + size_t(length) + 3) & ~size_t(3); }

// A heap line's block: the capacity in front of the node.
struct __attribute__((packed, aligned(4))) HeapLine {
    uint32_t capacity;
    LineNode node;
};
static_assert(sizeof(HeapLine) == 4 + sizeof(LineNode));
constexpr size_t kHeapFront = sizeof(HeapLine) - sizeof(LineNode);

size_t heapBytes(uint32_t capacity) { return sizeof(HeapLine) + size_t(capacity); }
void* heapBlock(const LineNode* n) {
    return const_cast<char*>(reinterpret_cast<const char*>(n)) - kHeapFront;
}
HeapLine* heapLine(const LineNode* n) { return static_cast<HeapLine*>(heapBlock(n)); }
LineNode* nodeOf(void* block) { return &static_cast<HeapLine*>(block)->node; }

// Index of the block holding p, or blockCount when p lies in none.
size_t findBlock(const void* p) {
    const char* c = static_cast<const char*>(p);
    size_t lo = 0, hi = blockCount;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (blocks[mid].base <= c) lo = mid + 1;
        else hi = mid;
    }
    if (lo == 0) return blockCount;
    const ArenaBlock& b = blocks[lo - 1];
    return c < b.base + b.size ? lo - 1 : blockCount;
}

void dropBlock(size_t i) {
    if (current == i) current = kNone;
    else if (current != kNone && current > i) current--;
    memFree(blocks[i].base);
    std::memmove(blocks + i, blocks + i + 1, (blockCount - i - 1) * sizeof(ArenaBlock));
    blockCount--;
}

// Room in the table for one more block; false when out of memory.
bool tableRoom() {
    if (blockCount < blockCap) return true;
    size_t cap = blockCap ? blockCap * 2 : 16;
    auto* grown = static_cast<ArenaBlock*>(memRealloc(blocks, cap * sizeof(ArenaBlock)));
    if (!grown) return false;
    blocks = grown;
    blockCap = cap;
    return true;
}

// Enters a block in the table (which has room), keeping it sorted and `current` on its block;
// returns the block's index.
size_t enterBlock(char* base, size_t size, size_t used, size_t live) {
    size_t i = 0;
    while (i < blockCount && blocks[i].base < base) i++;
    std::memmove(blocks + i + 1, blocks + i, (blockCount - i) * sizeof(ArenaBlock));
    blocks[i] = ArenaBlock{base, size, used, live};
    blockCount++;
    if (current != kNone && current >= i) current++;
    return i;
}

// A new block of at least `need` bytes, entered in the table and made current; false when out
// of memory (nothing changed).
bool addBlock(size_t need) {
    if (!tableRoom()) return false;
    size_t size = nextBlockSize > need ? nextBlockSize : need;
    char* base = static_cast<char*>(memAlloc(size));
    if (!base) return false;
    if (nextBlockSize < kMaxBlock) nextBlockSize *= 2;
    size_t at = enterBlock(base, size, 0, 0);
    size_t old = current;   // moved along by the entry
    current = at;
    // The block left behind keeps its lines; if it has none it can go now.
    if (old != kNone && blocks[old].live == 0) dropBlock(old);
    return true;
}

// Changes of lines, counted: the bytes of a line changed (the last few remembered with the line),
// or a line made or moved, which may take the address of another (then every picture is old).
struct EditLog {
    uint64_t serial = 0;
    uint64_t newLines = 0;   // the serial of the last line made or moved
    struct Entry {
        uint64_t serial;
        const LineNode* line;
    } recent[16] = {};
} editLog;

void noteNewLine() { editLog.newLines = ++editLog.serial; }

LineNode* initNode(void* p) {
    noteNewLine();
    auto* n = static_cast<LineNode*>(p);
    n->next = n->prev = nullptr;
    n->length = 0;
    n->otherEnd = 0;
    return n;
}

bool inArena(const LineNode* node) { return blockCount && findBlock(node) != blockCount; }

// Gives back an arena line's slot; false when the node is not an arena line.
bool releaseSlot(LineNode* node) {
    size_t i = findBlock(node);
    if (i == blockCount) return false;
    arenaLines--;
    if (--blocks[i].live == 0 && !(arenaOpen && i == current)) dropBlock(i);
    return true;
}

}  // namespace

uint32_t lineCapacity(const LineNode* line) {
    return inArena(line) ? line->length : heapLine(line)->capacity;
}

LineNode* allocLine(uint32_t capacity) {
    void* p = memAlloc(heapBytes(capacity));
    if (!p) return nullptr;
    heapLines++;
    static_cast<HeapLine*>(p)->capacity = capacity;
    return initNode(nodeOf(p));
}

LineNode* resizeLine(LineNode* node, uint32_t capacity) {
    uint32_t keep = node->length < capacity ? node->length : capacity;
    LineNode* n;
    if (inArena(node)) {
        // Arena slots cannot grow: the line moves to the heap and its slot is given back.
        void* p = memAlloc(heapBytes(capacity));
        if (!p) return nullptr;
        n = nodeOf(p);
        std::memcpy(n, node, sizeof(LineNode) + keep);
        releaseSlot(node);
        heapLines++;
    } else {
        // On failure realloc leaves the old block, still linked, as it was.
        void* p = memRealloc(heapBlock(node), heapBytes(capacity));
        if (!p) return nullptr;
        n = nodeOf(p);
    }
    heapLine(n)->capacity = capacity;
    n->length = keep;
    noteNewLine();
    if (plainStart.line == node) plainStart = PlainStart{};   // its address may hold another line
    if (n->next) n->next->prev = n;
    if (n->prev) n->prev->next = n;
    return n;
}

LineNode* copyLine(const LineNode* node) {
    LineNode* n = allocLine(lineCapacity(node));
    if (!n) return nullptr;
    n->length = node->length;
    n->otherEnd = node->otherEnd;
    std::memcpy(n->text(), node->text(), node->length);
    return n;
}

LineNode* copyLineRun(const LineNode* first, uint32_t n, LineNode** last) {
    *last = nullptr;
    if (n == 0 || !first) return nullptr;
    size_t bytes = 0;
    uint32_t count = 0;
    for (const LineNode* p = first; p && count < n; p = p->next, count++) bytes += slotBytes(p->length);
    if (!tableRoom()) return nullptr;
    char* base = static_cast<char*>(memAlloc(bytes));
    if (!base) return nullptr;
    enterBlock(base, bytes, bytes, count);
    arenaLines += count;
    LineNode* prev = nullptr;
    LineNode* head = nullptr;
    char* at = base;
    const LineNode* p = first;
    for (uint32_t k = 0; k < count; k++, p = p->next) {
        LineNode* c = initNode(at);
        c->length = p->length;
        c->otherEnd = p->otherEnd;
        std::memcpy(c->text(), p->text(), p->length);
        c->prev = prev;
        if (prev) prev->next = c;
        else head = c;
        prev = c;
        at += slotBytes(p->length);
    }
    *last = prev;
    return head;
}

void freeLine(LineNode* node) {
    if (!node) return;
    if (plainStart.line == node) plainStart = PlainStart{};
    if (blockCount && releaseSlot(node)) return;
    heapLines--;
    memFree(heapBlock(node));
}

void giveLineEnds(LineNode* first, uint32_t n, const LineNode* like) {
    uint32_t end = like ? like->otherEnd : 0;
    for (uint32_t k = 0; first && k < n; k++, first = first->next) first->otherEnd = end;
}

void linkAfter(LineNode* anchor, LineNode* node) {
    node->prev = anchor;
    node->next = anchor ? anchor->next : nullptr;
    if (anchor) {
        if (anchor->next) anchor->next->prev = node;
        anchor->next = node;
    }
}

void linkBefore(LineNode* anchor, LineNode* node) {
    node->next = anchor;
    node->prev = anchor ? anchor->prev : nullptr;
    if (anchor) {
        if (anchor->prev) anchor->prev->next = node;
        anchor->prev = node;
    }
}

void unlinkLine(LineNode* node) {
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
}

void reseatLineEnds(Window* w) {
    if (w->lineNo == 1) w->file->firstLine = w->curLine;
    if (w->lineNo == w->file->lineCount) w->file->lastLine = w->curLine;
}

void freeLineList(LineNode* first) {
    indexForget(first);
    while (first) {
        LineNode* next = first->next;
        freeLine(first);
        first = next;
    }
}

void freeAllFileLines() {
    std::set<LineNode*> lists;
    for (Window* w : allFileWindows())
        if (w->file->firstLine) lists.insert(w->file->firstLine);
    for (LineNode* first : lists) freeLineList(first);
    for (Window* w : allFileWindows()) w->file->firstLine = w->file->lastLine = w->curLine = nullptr;
}

// --- the load arena -----------------------------------------------------------------------------

void loadArenaBegin() {
    arenaOpen = true;
    nextBlockSize = kFirstBlock;
}

LineNode* allocLoadedLine(uint32_t length) {
    size_t need = slotBytes(length);
    if (!arenaOpen || need > kMaxSlot) return allocLine(length);
    if (memShouldFail()) return nullptr;
    if (current == kNone || blocks[current].size - blocks[current].used < need) {
        if (!addBlock(need)) return nullptr;
    }
    ArenaBlock& b = blocks[current];
    void* p = b.base + b.used;
    b.used += need;
    b.live++;
    arenaLines++;
    return initNode(p);
}

void loadArenaEnd() {
    arenaOpen = false;
    if (current != kNone && blocks[current].live == 0) dropBlock(current);
}

LineStoreStats lineStoreStats() {
    LineStoreStats s{};
    s.heapLines = heapLines;
    s.arenaLines = arenaLines;
    s.arenaBlocks = blockCount;
    for (size_t i = 0; i < blockCount; i++) {
        s.arenaBytes += blocks[i].size;
        s.arenaUsed += blocks[i].used;
    }
    return s;
}

void resetLineStore() {
    for (size_t i = 0; i < blockCount; i++) memFree(blocks[i].base);
    memFree(blocks);
    blocks = nullptr;
    blockCount = blockCap = 0;
    current = kNone;
    arenaOpen = false;
    nextBlockSize = kFirstBlock;
    heapLines = arenaLines = 0;
    noteNewLine();   // (the serial goes on: a picture taken before the reset is old)
}

#if defined(__SANITIZE_ADDRESS__)
// Arena lines lie at 4-byte alignment (20-byte headers, packed on purpose), so their links are
// not where LeakSanitizer looks for pointers by default, and a heap line linked only from arena
// lines (a line split in a loaded file) would be reported as lost at exit. Let it read pointers
// at any alignment. (The editorconfig library's own leak is suppressed where it is called,
// platform/editorconfig.cpp, without a word at exit.)
extern "C" const char* __lsan_default_options() { return "use_unaligned=1:print_suppressions=0"; }
#endif

// --- columns and offsets ---------------------------------------------------------------------

namespace {
// The kind of layout, as far as plain bytes go: bit 0 UTF-8 (bytes from 0x80 on are not plain),
// bit 1 tabs to stops (a tab is not plain). Kind 0 maps every byte to its own cell.
uint8_t kindOf(CellLayout l) { return uint8_t((l.utf8 ? 1 : 0) | (l.tabs ? 2 : 0)); }

bool plainByte(unsigned char c, uint8_t kind) {
    return !((kind & 1) && c >= 0x80) && !((kind & 2) && c == '\t');
}

// Plain bytes from `from` on, up to `end` at the most: where the first other one is.
uint32_t scanPlain(const char* p, uint32_t from, uint32_t end, uint8_t kind) {
    if (kind == 2) {
        const void* tab = from < end ? std::memchr(p + from, '\t', end - from) : nullptr;
        return tab ? uint32_t(static_cast<const char*>(tab) - p) : end;
    }
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    constexpr uint64_t kTabs = kOnes * '\t';
    uint32_t i = from;
    for (uint64_t word; i + 8 <= end; i += 8) {
        std::memcpy(&word, p + i, 8);
        uint64_t stop = word & kHighs;
        if (kind & 2) {
            uint64_t t = word ^ kTabs;   // a zero byte where a tab was
            stop |= (t - kOnes) & ~t & kHighs;
        }
        if (stop) break;
    }
    while (i < end && plainByte(static_cast<unsigned char>(p[i]), kind)) i++;
    return i;
}
}  // namespace

// Repeated mappings on one long line cost a scan once, not each time.
uint32_t plainRunOf(CellLayout l, const LineNode* line, uint32_t limit) {
    uint32_t n = line->length, end = n < limit ? n : limit;
    uint8_t kind = kindOf(l);
    if (kind == 0) return end;
    if (n <= 256) return scanPlain(line->text(), 0, end, kind);   // short: a scan costs nothing
    PlainStart& a = plainStart;
    if (a.line != line || a.kind != kind || a.known > n) a = PlainStart{line, 0, false, kind};
    if (a.known >= end) return end;
    if (a.exact) return a.known;
    uint32_t run = scanPlain(line->text(), a.known, end, kind);
    a.known = run;
    a.exact = run < end || run == n;
    return run;
}

namespace {
// The character at `offset` of p (n bytes), starting in cell column0: a tab reaches the next stop
// and takes no marks; anything else is as charAt says.
CharSpan spanAt(CellLayout l, const char* p, uint32_t n, uint32_t offset, uint32_t column0) {
    if (l.tabs && p[offset] == '\t') return CharSpan{1, l.tabs - column0 % l.tabs};
    return charAt(p + offset, n - offset, l.utf8);
}

// Walks the characters from `from` (a character's start, with every byte before it plain) until
// stop(place) says the place is the one; past the end, past(offset, column) gives the place.
template <class Stop, class Past>
TextPlace walk(CellLayout l, const LineNode* line, uint32_t from, Stop stop, Past past) {
    const char* p = line->text();
    uint32_t n = line->length, offset = from, column0 = from;
    while (offset < n) {
        CharSpan c = spanAt(l, p, n, offset, column0);
        TextPlace here{offset, c.bytes, column0, c.cells};
        if (stop(here)) return here;
        offset += c.bytes;
        column0 += c.cells;
    }
    return past(offset, column0);
}

// Where a walk may start: the last plain byte may take the marks after it in UTF-8 text.
uint32_t walkStart(uint32_t run) { return run > 0 ? run - 1 : 0; }
}  // namespace

TextPlace placeOfColumn(CellLayout l, const LineNode* line, uint32_t column0) {
    uint32_t n = line->length;
    if (kindOf(l) == 0) return TextPlace{column0, 1, column0, 1};
    // Plain up to the byte after the cell: that byte is the cell, and nothing joins it.
    uint32_t run = plainRunOf(l, line, column0 + 2);
    if (run > column0 + 1 || (run == n && column0 < n)) return TextPlace{column0, 1, column0, 1};
    if (run == n) return TextPlace{column0, 1, column0, 1};   // all plain, and past its end
    return walk(
        l, line, walkStart(run), [&](const TextPlace& t) { return t.column0 + t.cells > column0; },
        [&](uint32_t end, uint32_t cols) { return TextPlace{end + (column0 - cols), 1, column0, 1}; });
}

TextPlace placeOfOffset(CellLayout l, const LineNode* line, uint32_t offset) {
    uint32_t n = line->length;
    if (kindOf(l) == 0) return TextPlace{offset, 1, offset, 1};
    uint32_t run = plainRunOf(l, line, offset + 2);
    if (run > offset + 1 || (run == n && offset < n)) return TextPlace{offset, 1, offset, 1};
    if (run == n) return TextPlace{offset, 1, offset, 1};
    return walk(
        l, line, walkStart(run), [&](const TextPlace& t) { return t.offset + t.bytes > offset; },
        [&](uint32_t end, uint32_t cols) { return TextPlace{offset, 1, cols + (offset - end), 1}; });
}

uint64_t lineEditSerial() { return editLog.serial; }

int linesChangedSince(uint64_t serial, const LineNode** out, int max) {
    const EditLog& g = editLog;
    constexpr uint64_t kept = sizeof g.recent / sizeof g.recent[0];
    if (g.newLines > serial || g.serial - serial > kept || g.serial - serial > uint64_t(max)) return -1;
    int n = 0;
    for (uint64_t s = serial + 1; s <= g.serial; s++) {
        const EditLog::Entry& e = g.recent[s % kept];
        if (e.serial != s) return -1;
        out[n++] = e.line;
    }
    return n;
}

void noteLineChanged(const LineNode* line, uint32_t at) {
    if (line) {
        uint64_t s = ++editLog.serial;
        editLog.recent[s % (sizeof editLog.recent / sizeof editLog.recent[0])] = {s, line};
    }
    PlainStart& a = plainStart;
    if (!line || a.line != line) return;
    if (a.known > at) a.known = at;
    a.exact = false;
}

uint32_t lineColumns(CellLayout l, const LineNode* line) {
    uint32_t n = line->length;
    if (kindOf(l) == 0) return n;
    uint32_t run = plainRunOf(l, line, n);
    if (run == n) return n;
    TextPlace end = walk(
        l, line, walkStart(run), [](const TextPlace&) { return false; },
        [](uint32_t off, uint32_t cols) { return TextPlace{off, 1, cols, 1}; });
    return end.column0;
}

uint32_t offsetFromColumn(CellLayout l, const LineNode* line, uint32_t column0) {
    TextPlace t = placeOfColumn(l, line, column0);
    return t.column0 == column0 ? t.offset : t.offset + t.bytes;
}

CharSpan charBefore(CellLayout l, const LineNode* line, uint32_t offset, uint32_t* start) {
    const char* p = line->text();
    uint32_t n = line->length;
    if (offset > n || kindOf(l) == 0) {
        *start = offset - 1;
        return CharSpan{1, 1};
    }
    CharSpan last{1, 1};
    if (!l.utf8) {
        *start = offset - 1;
    } else {
        // A byte below 0x80 always starts a character: from the last one before, walk up to
        // offset (the cells of a tab on the way do not matter here).
        uint32_t j = offset - 1;
        while (j > 0 && static_cast<unsigned char>(p[j]) >= 0x80) j--;
        *start = j;
        while (j < offset) {
            CharSpan c = spanAt(l, p, n, j, 0);
            if (j + c.bytes > offset) c.bytes = offset - j;   // offset was not a character's start
            *start = j;
            last = c;
            j += c.bytes;
        }
    }
    // A tab's cells are those up to its stop: where it starts says how many.
    if (l.tabs && p[*start] == '\t') last.cells = placeOfOffset(l, line, *start).cells;
    return last;
}

CharSpan charAtOffset(CellLayout l, const LineNode* line, uint32_t offset) {
    if (offset >= line->length) return CharSpan{1, 1};
    if (l.tabs && line->text()[offset] == '\t') return CharSpan{1, placeOfOffset(l, line, offset).cells};
    return charAt(line->text() + offset, line->length - offset, l.utf8);
}

CharSpan charAtCell(CellLayout l, const LineNode* line, uint32_t offset, uint32_t column0) {
    if (offset >= line->length) return CharSpan{1, 1};
    return spanAt(l, line->text(), line->length, offset, column0);
}

uint32_t tabsToSpaces(CellLayout l, char* out, const char* in, uint32_t length) {
    if (!l.tabs) {
        if (out && length) std::memcpy(out, in, length);
        return length;
    }
    uint32_t o = 0, column0 = 0;
    for (uint32_t i = 0; i < length;) {
        if (in[i] == '\t') {
            uint32_t k = l.tabs - column0 % l.tabs;
            if (out) std::memset(out + o, ' ', k);
            o += k;
            column0 += k;
            i++;
            continue;
        }
        // The plain bytes before the next other one at once (each a cell), then one character:
        // the last plain byte may take the marks that follow it.
        uint32_t run = scanPlain(in, i, length, kindOf(l));
        if (run > i + 1) {
            if (out) std::memcpy(out + o, in + i, run - 1 - i);
            o += run - 1 - i;
            column0 += run - 1 - i;
            i = run - 1;
        }
        CharSpan c = charAt(in + i, length - i, l.utf8);
        if (out) std::memcpy(out + o, in + i, c.bytes);
        o += c.bytes;
        column0 += c.cells;
        i += c.bytes;
    }
    return o;
}

void seatColumn(Window* w) {
    if (!w->curLine) return;
    TextPlace at = placeOfColumn(w, w->curLine, w->column - 1);
    uint32_t back = w->column - 1 - at.column0;
    w->column = at.column0 + 1;
    w->textIndex = at.offset;
    if (back == 0) return;
    if (w->cursorX - w->left >= back) {
        w->cursorX -= back;
    } else {
        w->cursorX = w->left;
        w->flags |= WinRedraw;
    }
}
