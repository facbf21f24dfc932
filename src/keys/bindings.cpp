// The key binding store, its defaults, and the bound-key reader.
#include "keys/bindings.h"

#include <cstddef>
#include <iterator>
#include <span>

#include "console/highlight.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/commands.h"
#include "core/dispatch.h"
#include "core/memory.h"
#include "core/settings.h"
#include "core/state.h"
#include "keys/macros.h"
#include "platform/display.h"
#include "platform/system.h"

Binding bindingTable[kBindingSlots];
uint32_t bindingCount = 0;
bool quoteNext = false;
bool prefixChoicesWhileHeld = false;

namespace {
MouseReport mouse;        // the report behind the last MouseAct
bool mouseAgain = false;  // the next read gives MouseAct for it once more
}  // namespace

namespace {
// Closes every table; scans stop at its key, so TableEnd can never be a bindable key.
constexpr Binding kEndEntry{TableEnd, 0, nullptr};
// One slot stays reserved for the end entry, even when the table is full.
constexpr uint32_t kMaxBindings = kBindingSlots - 1;

// --- sub-table storage ----------------------------------------------------------------------

// Every sub-table is preceded by this link, so the list costs no allocation of its own and
// tracking a table can never fail once the table exists.
struct SubTableHead {
    // Null in the newest table's link, whose place is held by subTables itself.
    SubTableHead* prev;
    SubTableHead* next;
    bool reached;   // scratch of releaseUnusedSubTables
};
// The entries start directly after the link, so its size must keep them aligned.
static_assert(sizeof(SubTableHead) % alignof(Binding) == 0);

// Head of the list; new tables go in front.
SubTableHead* subTables = nullptr;

// Steps back from a table's first entry to its link. Valid only for a pointer that allocSubTable
// returned, not for an entry further inside a table.
SubTableHead* headOf(Binding* table) {
    return reinterpret_cast<SubTableHead*>(reinterpret_cast<char*>(table) - sizeof(SubTableHead));
}

// --- default bindings -----------------------------------------------------------------------

struct Pair {
    uint32_t key;
    uint32_t command;
};

// Sub-table keys are stored in upper case; the reader folds typed letters to match.
constexpr Pair kCtlA[] = {{'F', AutoSearchFwd}, {'B', AutoSearchRev}};
constexpr Pair kCtlD[] = {{'W', DelWindow}, {'T', InsTime}};
constexpr Pair kCtlK[] = {{'B', KeyBinding}, {'D', DefineKey}, {'L', LoadKeyMap}, {'S', SaveKeyMap}};
constexpr Pair kCtlR[] = {{'F', ReplaceFwd}, {'B', ReplaceRev}};
constexpr Pair kCtlS[] = {{'F', SearchFwd}, {'B', SearchRev}};
constexpr Pair kCtlT[] = {{'D', DispTime}, {'S', ToggleSound}, {'I', ToggleAutoIndent},
                          {'C', ToggleCase}, {'R', ToggleRegExp}, {'H', ToggleSyntax}};
// The middle entries count up from Play1, so they rely on those command codes being consecutive.
constexpr Pair kAltE[] = {{'1', Play1}, {'2', Play1 + 1}, {'3', Play1 + 2}, {'4', Play1 + 3},
                          {'5', Play5}};
constexpr Pair kAltF[] = {{'V', ReadVert}, {'H', ReadHorz}, {'N', ReadNext}, {'P', ReadPrev},
                          {'S', SaveFile}, {'L', LoadFile}, {'I', InsFile}};
constexpr Pair kAltJ[] = {{'1', GoMark1}, {'2', GoMark1 + 1}, {'3', GoMark1 + 2},
                          {'4', GoMark1 + 3}, {'5', GoMark5}, {'F', C_Function}};
constexpr Pair kAltM[] = {{'1', RecToggle1}, {'2', RecToggle1 + 1}, {'3', RecToggle1 + 2},
                          {'4', RecToggle1 + 3}, {'5', RecToggle5}, {'L', LoadMacro},
                          {'S', SaveMacro}};
constexpr Pair kAltS[] = {{'V', SplitVert}, {'H', SplitHorz}};
constexpr Pair kAltW[] = {{KeyUp, WindUp}, {KeyDown, WindDn}, {KeyRight, WindRight},
                          {KeyLeft, WindLeft}};
constexpr Pair kAltX[] = {{'Z', SaveAll}, {'Q', SavePrompt}, {'N', SaveNone}, {'P', SavePrompt}};

// These values index kSubs and the table array in buildDefaultBindings, so the order here and in
// kSubs must be the same. NoSub is -1 to leave 0 for the first real table.
enum SubId : int {
    NoSub = -1, SubCtlA, SubCtlD, SubCtlK, SubCtlR, SubCtlS, SubCtlT, SubAltE, SubAltF, SubAltJ,
    SubAltM, SubAltS, SubAltW, SubAltX, SubCount
};
constexpr std::span<const Pair> kSubs[SubCount] = {kCtlA, kCtlD, kCtlK, kCtlR, kCtlS, kCtlT, kAltE,
                                                   kAltF, kAltJ, kAltM, kAltS, kAltW, kAltX};

// A default entry names its sub-table by id because the table itself exists only once
// buildDefaultBindings has allocated it.
struct DefaultBinding {
    uint32_t key;
    uint32_t command;   // ignored for a prefix
    SubId sub;
};

// The key code is the scan code in the high byte with a zero low byte: alt('A') gives 0x1E00 and
// alt('B') 0x3000. Takes upper-case letters only, as the letter indexes the array directly.
constexpr uint32_t alt(char letter) {
    // Scan codes of the letter keys, as the key-name table has them.
    constexpr uint8_t scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                  0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                  0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return uint32_t(scan[letter - 'A']) << 8;
}
// Function keys of one row lie 0x100 apart and n counts from 1, so fkey(KeyShiftF1, 3) is
// KeyShiftF1 + 0x200.
constexpr uint32_t fkey(uint32_t row, int n) { return row + uint32_t(n - 1) * 0x100; }

// Grouped for reading, not by key; buildDefaultBindings sorts the result. F2 and Alt+W name the
// same sub-table and so share one allocation.
constexpr DefaultBinding kDefaults[] = {
    // control keys
    {KeyCtlAt, 0x0000, NoSub}, {ctlKey('B'), PrevMatch, NoSub}, {ctlKey('F'), NextMatch, NoSub},
    {ctlKey('G'), PickWindow, NoSub}, {ctlKey('H'), DelLastChar, NoSub},
    {ctlKey('I'), TabFwd, NoSub}, {ctlKey('L'), LastPlace, NoSub}, {ctlKey('M'), NewLine, NoSub},
    {ctlKey('N'), InsLine, NoSub}, {ctlKey('P'), MakeTopLine, NoSub},
    {ctlKey('Q'), QuoteKey, NoSub}, {ctlKey('U'), UNDO, NoSub}, {ctlKey('W'), BlockWrt, NoSub},
    {ctlKey('Y'), DelLine, NoSub}, {KeyEsc, Abort, NoSub}, {KeyBackTab, TabBackward, NoSub},
    // control prefixes
    {ctlKey('A'), PrefixCmd, SubCtlA}, {ctlKey('D'), PrefixCmd, SubCtlD},
    {ctlKey('K'), PrefixCmd, SubCtlK}, {ctlKey('R'), PrefixCmd, SubCtlR},
    {ctlKey('S'), PrefixCmd, SubCtlS}, {ctlKey('T'), PrefixCmd, SubCtlT},
    // Alt letters
    {alt('A'), BlockAltA, NoSub}, {alt('B'), BlockingBlock, NoSub}, {alt('C'), Config, NoSub},
    {alt('D'), DelLine, NoSub}, {alt('G'), GotoLine, NoSub}, {alt('H'), ViewWord, NoSub},
    {alt('I'), InsBlock, NoSub}, {alt('K'), DelEOL, NoSub}, {alt('L'), BlockingLine, NoSub},
    {alt('N'), DelNextWord, NoSub}, {alt('O'), SkipLeft, NoSub}, {alt('P'), SkipRight, NoSub},
    {alt('Q'), SavePrompt, NoSub}, {alt('T'), DOSToggle, NoSub}, {alt('V'), DispValues, NoSub},
    {alt('Y'), BracketMatch, NoSub}, {alt('Z'), SaveAll, NoSub},
    // Alt prefixes
    {alt('E'), PrefixCmd, SubAltE}, {alt('F'), PrefixCmd, SubAltF},
    {alt('J'), PrefixCmd, SubAltJ}, {alt('M'), PrefixCmd, SubAltM},
    {alt('S'), PrefixCmd, SubAltS}, {alt('W'), PrefixCmd, SubAltW},
    {alt('X'), PrefixCmd, SubAltX},
    // Alt digits
    {KeyAlt1, DropMark1, NoSub}, {KeyAlt1 + 0x100, DropMark1 + 1, NoSub},
    {KeyAlt1 + 0x200, DropMark1 + 2, NoSub}, {KeyAlt1 + 0x300, DropMark1 + 3, NoSub},
    {KeyAlt1 + 0x400, DropMark5, NoSub}, {KeyAltMinus, PrevScreen, NoSub},
    {KeyAltEquals, NextScreen, NoSub},
    // function keys
    {KeyF1, HelpToggle, NoSub}, {KeyF2, PrefixCmd, SubAltW}, {KeyF3, SearchFwd, NoSub},
    {KeyF4, SearchRev, NoSub}, {KeyF5, Play1, NoSub}, {KeyF6, RecToggle1, NoSub},
    {KeyF7, BlockLine, NoSub}, {KeyF8, BlockInsLine, NoSub}, {KeyF9, PrevScreen, NoSub},
    {KeyF10, NextScreen, NoSub},
    {fkey(KeyShiftF1, 2), SaveConfig, NoSub}, {fkey(KeyShiftF1, 3), ReadConfig, NoSub},
    {fkey(KeyShiftF1, 5), Play1 + 1, NoSub}, {fkey(KeyShiftF1, 6), RecToggle1 + 1, NoSub},
    {fkey(KeyAltF1, 5), Play1 + 2, NoSub}, {fkey(KeyAltF1, 6), RecToggle1 + 2, NoSub},
    {fkey(KeyCtlF1, 2), QuickSave, NoSub}, {fkey(KeyCtlF1, 5), Play1 + 3, NoSub},
    {fkey(KeyCtlF1, 6), RecToggle1 + 3, NoSub},
    // cursor keys
    {KeyHome, StartOfLine, NoSub}, {KeyEnd, EndOfLine, NoSub}, {KeyPgUp, PageUp, NoSub},
    {KeyPgDn, PageDn, NoSub}, {KeyLeft, CsrLeft, NoSub}, {KeyRight, CsrRight, NoSub},
    {KeyUp, CsrUp, NoSub}, {KeyDown, CsrDn, NoSub}, {KeyIns, ToggleIns, NoSub},
    {KeyDel, DelCurChar, NoSub}, {KeyCtlLeft, PrevWord, NoSub}, {KeyCtlRight, NextWord, NoSub},
    {KeyCtlHome, StartOfWindow, NoSub}, {KeyCtlEnd, EndOfWindow, NoSub},
    {KeyCtlPgUp, StartOfFile, NoSub}, {KeyCtlPgDn, EndOfFile, NoSub},
};
static_assert(std::size(kDefaults) == 88);

// --- lookup helpers -------------------------------------------------------------------------

uint32_t upperKey(uint32_t key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

// The key stored for a key that follows a prefix: letters in upper case, so that both cases
// keep matching after a rebinding.
uint32_t subKey(uint32_t key) { return key < 0x80 ? upperKey(key) : key; }

// A PrefixCmd entry without a table does not count as a prefix, so changeEntry overwrites it like
// a plain command instead of following a null pointer.
bool isPrefix(const Binding& e) { return e.command == PrefixCmd && e.sub; }

// Entries before the end entry, which is not counted; a copy needs room for one more.
uint32_t tableLength(const Binding* t) {
    uint32_t n = 0;
    while (t[n].key != TableEnd) n++;
    return n;
}

// While keys wait, nothing is drawn: every key is carried out as fast as it came, and the
// screen shows the result once they stop. A long burst is still shown this often, so that the
// user sees where it has got to.
constexpr uint64_t kBurstDrawMs = 50;
uint64_t drawnAt = 0;   // platformClockMs when the screen was last shown

// Brings the screen up to date and shows it: the idle step, then the terminal.
void drawNow() {
    idleRefresh();
    displayFlush();
    drawnAt = platformClockMs();
}

// The idle wait: when no key waits, the idle step, then block until a key or an event arrives;
// an event (a resize) is laid out at once, waiting prompts and a held message row drawn again on
// the new console. false: a prompt gave up on the resized console (abandonPrompt) and no key is
// to be read.
bool waitForInput() {
    if (takeAbandonedPrompt()) return false;
    if (peekKey()) {
        if (platformClockMs() - drawnAt >= kBurstDrawMs) {
            if (currentWindow && currentWindow != shellWindow) drawPositionField();
            drawNow();
        }
        return true;
    }
    while (!peekKey()) {
        idleRefresh();
        uint32_t events;
        bool key = waitForKey(&events);   // (shows the screen before it blocks)
        drawnAt = platformClockMs();
        if (key) break;
        applyConsoleEvents(events);
        if (takeAbandonedPrompt()) return false;
    }
    return true;
}

// A control key without a binding types nothing: its byte would be an invisible change to the
// text. Tab still types a tab; Ctl-Z stops the editor as it stops any program in a shell (when
// it can stop); the others are not defined. Ctl-Q before any of them still inserts its byte.
uint32_t unboundControlKey(uint32_t k) {
    if (k == KeyTab) return k;
    if (k == ctlKey('Z') && platformSuspend()) return NullCmd;
    return KeyNotBound;
}

bool isControlKey(uint32_t k) { return k < 0x20 || k == KeyCtlBS; }

// --- building chains ------------------------------------------------------------------------

// The tables a chain of n keys needs, allocated before anything changes so that running out of
// memory leaves every binding as it was.
struct ChainTables {
    // There is no destructor: after fillChain the tables belong to the chain, and only a failed
    // reserve gives them back here. The array bounds n at kMaxSequence.
    Binding* tables[kMaxSequence] = {};
    int count = 0;
    bool reserve(int n) {
        for (; count < n; count++) {
            // Two slots: the single key of this level and the end entry.
            tables[count] = allocSubTable(2);
            if (!tables[count]) {
                release();
                return false;
            }
        }
        // A request for no tables, as for a single key, succeeds without allocating.
        return true;
    }
    void release() {
        while (count > 0) releaseSubTable(tables[--count]);
    }
};

// Builds the chain for keys[0..n-1] -> command into x, from tables reserved for n - 1 levels.
void fillChain(Binding& x, uint32_t firstKey, const uint32_t* keys, int n, uint32_t command,
               const ChainTables& reserved) {
    // For three keys, x becomes a prefix to a table holding only the second key, which is a prefix
    // to a table holding only the third, and that entry gets the command. For one key the loop
    // does not run and x gets the command itself.
    x.key = firstKey;
    Binding* at = &x;
    for (int i = 1; i < n; i++) {
        Binding* t = reserved.tables[i - 1];
        at->command = PrefixCmd;
        at->sub = t;
        // The command is provisional; the next pass makes this entry a prefix, or the lines after
        // the loop give it the final command.
        t[0] = Binding{subKey(keys[i]), 0, nullptr};
        t[1] = kEndEntry;
        at = &t[0];
    }
    at->command = command;
    // Clears the link of an entry that used to be a prefix, so that isPrefix and the marking pass
    // no longer see its old table.
    at->sub = nullptr;
}

// Changes the entry x (already matching keys[0]) so that keys[0..n-1] runs the command; false
// when memory ran out, with nothing changed.
bool changeEntry(Binding* x, const uint32_t* keys, int n, uint32_t command) {
    // Each pass goes one level down the existing prefixes, with x always the entry for keys[0]. It
    // ends where the sequence ends, where a plain command has to become a prefix, or where a table
    // lacks the next key.
    for (;;) {
        if (n == 1 || !isPrefix(*x)) {
            ChainTables reserved;
            // With n == 1 nothing is reserved, and the entry is simply overwritten; a prefix then
            // loses its link while its table stays in the list.
            if (!reserved.reserve(n - 1)) return false;
            fillChain(*x, x->key, keys, n, command, reserved);
            return true;
        }
        if (Binding* f = findSubBinding(x->sub, keys[1])) {
            // An entry stored in lower case matches only that case, so the key is written back
            // folded.
            f->key = subKey(keys[1]);
            if (n == 2) {
                f->command = command;
                f->sub = nullptr;
                return true;
            }
            x = f;
            keys++;
            n--;
            continue;
        }
        // A key new to this prefix: a longer copy of its table. The old one is kept, as another
        // prefix may share it.
        uint32_t length = tableLength(x->sub);
        // Room for the old entries, the new key and the end entry.
        Binding* grown = allocSubTable(length + 2);
        if (!grown) return false;
        ChainTables reserved;
        // The new key sits in the grown table itself, so only the n - 2 keys after it need tables
        // of their own.
        if (!reserved.reserve(n - 2)) {
            releaseSubTable(grown);
            return false;
        }
        for (uint32_t i = 0; i < length; i++) grown[i] = x->sub[i];
        // The chain starts at keys[1], which is why both the pointer and the count move on by one.
        fillChain(grown[length], subKey(keys[1]), keys + 1, n - 1, command, reserved);
        grown[length + 1] = kEndEntry;
        // Linked in last, once the copy is complete and closed.
        x->sub = grown;
        return true;
    }
}

// Moves the later entries down one place, the end entry included, then lets sortBindings recount.
// A sub-table the entry pointed to stays in the list until releaseUnusedSubTables.
void removeEntry(Binding* e) {
    for (Binding* p = e; p->key != TableEnd; p++) p[0] = p[1];
    sortBindings();
}
}  // namespace

// --- sub-table storage ----------------------------------------------------------------------

Binding* allocSubTable(uint32_t slots) {
    // Even an empty table needs a slot for its end entry.
    if (slots == 0) slots = 1;
    void* block = memAlloc(sizeof(SubTableHead) + size_t(slots) * sizeof(Binding));
    if (!block) return nullptr;
    SubTableHead* head = static_cast<SubTableHead*>(block);
    head->prev = nullptr;
    head->reached = false;
    head->next = subTables;
    if (subTables) subTables->prev = head;
    subTables = head;
    Binding* table = reinterpret_cast<Binding*>(head + 1);
    // Every slot starts as an end entry, so a table is valid while it is being filled, and a
    // caller that allocates one slot more than it fills need not close it.
    for (uint32_t i = 0; i < slots; i++) table[i] = kEndEntry;
    return table;
}

namespace {
// Marks a table and those below it. The mark is set before descending, so a table that several
// prefixes share is walked once and the recursion ends even on a loop.
void markReached(Binding* table) {
    SubTableHead* head = headOf(table);
    if (head->reached) return;   // shared, seen already
    head->reached = true;
    for (Binding* p = table; p->key != TableEnd; p++)
        if (p->sub) markReached(p->sub);
}
}  // namespace

// Mark and sweep: clears the marks, marks what the top-level entries lead to, and frees the rest.
// A table not yet linked under bindingTable counts as unused, so this must not run while one is
// being built.
void releaseUnusedSubTables() {
    for (SubTableHead* h = subTables; h; h = h->next) h->reached = false;
    for (uint32_t i = 0; i < bindingCount; i++)
        if (bindingTable[i].sub) markReached(bindingTable[i].sub);
    for (SubTableHead* h = subTables; h;) {
        // Read before the release, which frees the link h points to.
        SubTableHead* next = h->next;
        if (!h->reached) releaseSubTable(reinterpret_cast<Binding*>(h + 1));
        h = next;
    }
}

// Unlinks and frees this one table; tables its entries point to are left alone. Null is accepted.
void releaseSubTable(Binding* table) {
    if (!table) return;
    SubTableHead* head = headOf(table);
    if (head->prev) head->prev->next = head->next;
    else subTables = head->next;
    if (head->next) head->next->prev = head->prev;
    memFree(head);
}

// --- the table ------------------------------------------------------------------------------

bool buildDefaultBindings() {
    Binding* subs[SubCount] = {};
    bool complete = true;
    for (int s = 0; s < SubCount; s++) {
        // One slot beyond the pairs, which allocSubTable has already made the end entry.
        subs[s] = allocSubTable(uint32_t(kSubs[s].size() + 1));
        if (!subs[s]) {
            complete = false;
            continue;
        }
        uint32_t i = 0;
        for (const Pair& p : kSubs[s]) subs[s][i++] = Binding{p.key, p.command, nullptr};
    }
    uint32_t n = 0;
    for (const DefaultBinding& d : kDefaults) {
        if (d.sub == NoSub) {
            bindingTable[n++] = Binding{d.key, d.command, nullptr};
        } else if (subs[d.sub]) {
            bindingTable[n++] = Binding{d.key, PrefixCmd, subs[d.sub]};
        }
    }
    bindingTable[n] = kEndEntry;
    sortBindings();
    return complete;
}

// Binary search over the half-open range [lo, hi), correct only while the table is sorted. The
// pointer refers to a slot, so a later sort or removal may put another key there.
Binding* findBinding(uint32_t key) {
    uint32_t lo = 0, hi = bindingCount;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        uint32_t k = bindingTable[mid].key;
        if (k == key) return &bindingTable[mid];
        if (k < key) lo = mid + 1;
        else hi = mid;
    }
    return nullptr;
}

// Linear, because sub-tables are unsorted and new keys are added at their end. A typed 'f' finds
// an entry stored as 'F'; codes from 0x80 up must match exactly.
Binding* findSubBinding(Binding* table, uint32_t key) {
    if (!table) return nullptr;
    for (Binding* p = table; p->key != TableEnd; p++) {
        if (p->key == key || (key < 0x80 && upperKey(key) == p->key)) return p;
    }
    return nullptr;
}

// Recounts, closes and sorts the top level, so it must follow every direct change to bindingTable.
// New entries need an end entry behind them first, since the count stops at the first one found.
void sortBindings() {
    uint32_t n = 0;
    while (n < kMaxBindings && bindingTable[n].key != TableEnd) n++;
    bindingTable[n] = kEndEntry;
    bindingCount = n;
    // Selection sort: at most one swap for each position, moving whole entries so that a prefix
    // keeps its table.
    for (uint32_t i = 0; i + 1 < n; i++) {
        uint32_t least = i;
        for (uint32_t j = i + 1; j < n; j++)
            if (bindingTable[j].key < bindingTable[least].key) least = j;
        if (least != i) {
            Binding t = bindingTable[i];
            bindingTable[i] = bindingTable[least];
            bindingTable[least] = t;
        }
    }
}

// Binds a sequence of 1 to kMaxSequence keys. A first key already in the table has its entry
// changed in place; a new one is appended and sorted in. Failures show an error and return false.
bool bindSequence(const uint32_t* keys, int n, uint32_t command) {
    bool valid = keys && n >= 1 && n <= kMaxSequence;
    // A key equal to TableEnd would cut off the table it was stored in, so it and anything above
    // it are refused.
    for (int i = 0; valid && i < n; i++) valid = keys[i] < TableEnd;
    Binding* e = valid ? findBinding(keys[0]) : nullptr;
    if (e) {
        if (command == NullCmd && bindingCount > 0) {
            removeEntry(e);
            return true;
        }
        if (!changeEntry(e, keys, n, command)) {
            showError("changing key binding");
            return false;
        }
        return true;
    }
    if (!valid || bindingCount >= kMaxBindings) {
        showError("adding key");
        return false;
    }
    // The first key is not bound, so there is nothing to remove and the request already holds.
    if (command == NullCmd) return true;
    ChainTables reserved;
    if (!reserved.reserve(n - 1)) {
        showError("adding key");
        return false;
    }
    // The first slot past the entries, now holding the end entry; the check against kMaxBindings
    // leaves room for a new end entry behind it.
    Binding& x = bindingTable[bindingCount];
    fillChain(x, keys[0], keys, n, command, reserved);
    bindingTable[bindingCount + 1] = kEndEntry;
    sortBindings();
    return true;
}

// --- the reader -----------------------------------------------------------------------------

void showPrefixPrompt(uint32_t key, const Binding* table) {
    char text[kNameMax];
    uint32_t limit = screenCols < sizeof text ? screenCols : uint32_t(sizeof text - 1);
    uint32_t used = 0;
    auto add = [&](const char* s) {
        while (*s && used < limit) text[used++] = *s++;
    };
    auto nameOr = [](const char* name) { return name ? name : "?"; };
    add(nameOr(keyName(key)));
    add(": ");
    for (const Binding* p = table; p && p->key != TableEnd && used < limit; p++) {
        if (p != table) add(" ");
        add(nameOr(keyName(p->key)));
        add("=");
        add(nameOr(commandName(p->command)));
    }
    text[used] = 0;
    if ((displayFlags & DispMsgLock) && prefixChoicesWhileHeld &&
        !(currentWindow && currentWindow == shellWindow)) {
        // The holder asked for them: written on its row, which it draws again afterwards.
        putBlanks(0, lastRow, screenCols, settings.statusColour);
        putText(0, lastRow, text, used, screenCols, settings.statusColour);
        return;
    }
    showMessage(text);
}

uint32_t readSequenceRest(Binding* table) {
    if (!waitForInput()) return Abort;
    uint32_t k = readKey();
    if (k & CodePasted) return KeyNotBound;   // pasted text never completes a sequence
    if (Binding* f = findSubBinding(table, k)) {
        if (f->command == PrefixCmd) return f->sub ? readSequenceRest(f->sub) : KeyNotBound;
        return f->command;
    }
    Binding* top = findBinding(k);
    return top && top->command == Abort ? Abort : KeyNotBound;
}

namespace {
// The commands that end the editor.
bool endsTheEditor(uint32_t code) {
    switch (commandOf(code)) {
    case SaveAll:
    case SavePrompt:
    case SaveNone:
    case SaveAllOnExit: return true;
    default: return false;
    }
}

// While the terminal is too small to show the editor nothing may change unseen: a key is taken
// only for a command that ends the editor, or inside one (the questions it asks).
bool refusedWhileTooSmall(uint32_t r) {
    if (!platformConsoleTooSmall()) return false;
    uint32_t running;
    if (topCommand(&running)) return !endsTheEditor(running);
    return r != NullCmd && !endsTheEditor(r);
}

// The command of a key looked up in the store; *record: whether a recording macro keeps it.
uint32_t lookUpKey(uint32_t k, bool* record) {
    if (k & CodePasted) {
        // Pasted text is never looked up; its line breaks are new lines without auto-indent.
        uint32_t c = k & 0xFFFF;
        return (c == KeyEnter || c == '\n') ? (NewLine | CodePasted) : k;
    }
    if (Binding* e = findBinding(k)) {
        uint32_t r;
        if (e->command == PrefixCmd && !(displayFlags & DispRawKey)) {
            showPrefixPrompt(k, e->sub);
            {
                // A caller that already holds the message row keeps it after the sequence.
                DisplayScope sequence(DispMsgLock);
                r = e->sub ? readSequenceRest(e->sub) : uint32_t(KeyNotBound);
            }
            displayFlags |= DispStatusDirty;
            drawStatusLine();
        } else {
            r = e->command;
        }
        if (r == QuoteKey) {
            quoteNext = true;
            r = readBoundCommand();
        }
        return r;
    }
    if (isControlKey(k)) {
        uint32_t r = unboundControlKey(k);
        if (r == NullCmd) *record = false;   // it stopped and went on: nothing to carry out
        return r;
    }
    return (k >= 0x100 && k != NullCmd && !isCharCode(k)) ? uint32_t(KeyNotBound) : k;
}
}  // namespace

uint32_t readBoundCommand() {
    if (mouseAgain) {
        mouseAgain = false;
        return MouseAct;
    }
    for (;;) {
        if (!peekKey() && currentWindow && currentWindow != shellWindow) drawPositionField();
        if (!waitForInput()) return Abort;
        drawStatusLine();
        uint32_t k = readKey();
        endMatchCells();
        if (isMouseCode(k)) {
            // A report is no key: a prompt, a question or a key being bound never sees one, nor
            // a terminal too small to show the editor, and a macro does not keep it (its cells
            // mean nothing when the macro plays).
            if ((displayFlags & (DispCaptureKey | DispRawKey)) || platformConsoleTooSmall()) continue;
            mouse = mouseReportOf(k);
            return MouseAct;
        }
        // DefineKey takes the keys themselves; after QuoteKey the key is the command.
        bool capture = displayFlags & DispCaptureKey;
        bool quoted = !capture && quoteNext;
        if (quoted) quoteNext = false;
        bool record = !quoted;
        uint32_t r = (capture || quoted) ? k : lookUpKey(k, &record);
        if (refusedWhileTooSmall(r)) {
            beep();
            continue;
        }
        if (record && macroRecording()) {
            if (capture) macroGroup(k);
            else r = macroGroup(r);
        }
        return r;
    }
}

MouseReport lastMouseReport() { return mouse; }
void repeatMouseReport() { mouseAgain = true; }

void resetBindings() {
    mouse = MouseReport{};
    mouseAgain = false;
    while (subTables) {
        SubTableHead* next = subTables->next;
        memFree(subTables);
        subTables = next;
    }
    bindingCount = 0;
    quoteNext = false;
    prefixChoicesWhileHeld = false;
    drawnAt = 0;
    bindingTable[0] = kEndEntry;
}
