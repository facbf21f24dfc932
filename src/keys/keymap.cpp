// The key map file and the binding commands.
#include "keys/keymap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/keyboard.h"
#include "console/layout.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/commands.h"
#include "core/dispatch.h"
#include "core/settings.h"
#include "core/state.h"
#include "files/names.h"
#include "files/picker.h"
#include "keys/bindings.h"
#include "keys/wordfile.h"
#include "platform/dirs.h"
#include "platform/fileio.h"

namespace {
constexpr uint32_t kEndRecord = TableEnd;
constexpr uint32_t kLargestCode = 0xFFFF;            // keys and commands are 16-bit codes
constexpr int kDeepestTable = kMaxSequence - 1;       // sub-table levels below a top-level key
constexpr uint32_t kLargestBlock = TableEnd - 1;      // a block of every key there is

// --- reading ---------------------------------------------------------------------------------

// One record; false at the end of the file or for numbers no binding can hold.
bool readRecord(WordReader& in, Binding& e) {
    uint32_t key, command;
    if (!in.read(&key) || !in.read(&command)) return false;
    if (key > kEndRecord || command > kLargestCode) return false;
    e = Binding{key, command, nullptr};
    return true;
}

// Frees a table read by this load and everything below it (nothing of it is shared).
void releaseRead(Binding* table) {
    if (!table) return;
    for (Binding* p = table; p->key != TableEnd; p++) releaseRead(p->sub);
    releaseSubTable(table);
}

// The block after owner's prefix record, as a table `depth` levels below the top. Whatever was
// allocated hangs on owner even when this fails, for releaseRead.
bool readBlock(WordReader& in, Binding& owner, int depth) {
    uint32_t count;
    if (!in.read(&count) || count > kLargestBlock) return false;
    if (in.left >= 0 && uint64_t(count) * 8 > uint64_t(in.left)) return false;   // not in the file
    Binding* table = allocSubTable(count + 1);
    if (!table) return false;
    owner.sub = table;
    for (uint32_t i = 0; i < count; i++) {
        Binding e;
        // A key 0xFFFF would end the table early and hide the records after it.
        if (!readRecord(in, e) || e.key == TableEnd) return false;
        table[i] = e;
        if (e.command == PrefixCmd) {
            if (depth == kDeepestTable) return false;   // a sequence of more than five keys
            if (!readBlock(in, table[i], depth + 1)) return false;
        }
    }
    return true;
}

// --- writing ---------------------------------------------------------------------------------

bool writeRecord(WordWriter& out, const Binding& e) {
    return putWord(out, e.key) && putWord(out, e.command);
}

bool writeBlock(WordWriter& out, const Binding* table) {
    uint32_t count = 0;
    while (table && table[count].key != TableEnd) count++;
    if (!putWord(out, count)) return false;
    for (uint32_t i = 0; i < count; i++) {
        if (!writeRecord(out, table[i])) return false;
        if (table[i].command == PrefixCmd && !writeBlock(out, table[i].sub)) return false;
    }
    return true;
}

// --- the commands ----------------------------------------------------------------------------

// The file chosen at the prompt, by its last component, in homeDir; false when there is none.
bool keyMapPath(char* out, const char* typed) {
    const char* slash = std::strrchr(typed, '/');
    const char* name = slash ? slash + 1 : typed;
    if (!homeDir[0] || !name[0]) return false;
    int n = std::snprintf(out, kNameMax, "%s/%s", homeDir, name);
    return n >= 0 && size_t(n) < kNameMax;
}

// The name of a key, "?" for one without.
const char* keyLabel(uint32_t key) {
    const char* name = keyName(key);
    return name ? name : "?";
}

// The keys collected so far from column 15, joined by " + ", the rest of the row cleared; the
// cursor just after them.
void showCollected(const uint32_t* keys, int n) {
    constexpr uint32_t kListAt = 15;
    char text[kMaxSequence * 16];
    size_t used = 0;
    for (int i = 0; i < n; i++) {
        int w = std::snprintf(text + used, sizeof text - used, "%s%s", i ? " + " : "",
                              keyLabel(keys[i]));
        if (w > 0) used = std::min(used + size_t(w), sizeof text - 1);
    }
    if (kListAt >= screenCols) return;
    uint32_t room = screenCols - kListAt;
    uint32_t shown = uint32_t(std::min<size_t>(used, room));
    putChars(kListAt, lastRow, text, shown, settings.statusColour);
    putBlanks(kListAt + shown, lastRow, room - shown, settings.statusColour);
    setCursor(std::min(kListAt + shown, lastCol), lastRow);
}

// Collects up to five keys at "Bind key(s):"; the count (0 when given up).
int collectKeys(uint32_t* keys) {
    int n = 0;
    bool literal = false;
    for (;;) {
        uint32_t k;
        {
            DisplayScope capture(DispCaptureKey);
            k = nextCommand();
        }
        if (k & CodePasted) continue;   // a paste is text, not keys to bind
        bool store = literal;
        literal = false;
        if (!store) {
            switch (k) {
            case KeyBackspace:
                if (n > 0) n--;
                break;
            case KeyEnter: return n;
            case ctlKey('Q'): literal = true; continue;
            case KeyEsc: return 0;
            default: store = true; break;
            }
        }
        if (store) {
            if (n < kMaxSequence) keys[n++] = k;
            else beep();
        }
        showCollected(keys, n);
    }
}

void defineKey() {
    idleRefresh();
    uint32_t col, row;
    getCursor(&col, &row);
    uint32_t keys[kMaxSequence];
    uint32_t chosen = kPickAborted;
    std::span<const NameRow> names = commandNames();
    int n;
    {
        DisplayScope lock(DispMsgLock);
        putBlanks(0, lastRow, screenCols, settings.statusColour);
        putString(1, lastRow, "Bind key(s):", settings.statusColour);
        setCursor(15, lastRow);
        n = collectKeys(keys);
        if (n > 0)
            chosen = pickFromList(names.data(), nullptr, uint32_t(names.size()), sizeof(NameRow),
                                  25);
    }
    // The screen comes back first, so that what is said last stays on the row: "Command
    // aborted", or the failure bindSequence reports.
    displayFlags |= DispStatusDirty;
    drawSeparators();
    redrawScreen();
    setCursor(col, row);
    if (chosen >= names.size()) showAborted();
    else bindSequence(keys, n, names[chosen].code);
}

void keyBinding() {
    uint32_t col, row;
    getCursor(&col, &row);
    {
        DisplayScope lock(DispMsgLock);
        putBlanks(0, lastRow, screenCols, settings.statusColour);
        putString(1, lastRow, "Bound key:", settings.statusColour);
        setCursor(12, lastRow);
        uint32_t code;
        {
            // A prefix key shows its choices while the key after it is read.
            struct ChoicesShown {
                ChoicesShown() { prefixChoicesWhileHeld = true; }
                ~ChoicesShown() { prefixChoicesWhileHeld = false; }
            } shown;
            code = nextCommand();
        }
        const char* name = commandName(code);
        // The row again: the choices may have covered it.
        putBlanks(0, lastRow, screenCols, settings.statusColour);
        putString(1, lastRow, "Bound key:", settings.statusColour);
        putString(12, lastRow, name ? name : "Key(s) not bound.", settings.statusColour);
    }
    displayFlags |= DispStatusDirty;
    setCursor(col, row);
}
}  // namespace

int keyGroup(Window*, uint32_t code) {
    if (code == DefineKey) defineKey();
    else if (code == KeyBinding) keyBinding();
    return ResultDone;
}

void loadKeyMap(int fd) {
    WordReader in;
    startWordReader(in, fd);
    Binding read[kBindingSlots];
    uint32_t count = 0;
    bool ended = false;
    for (int r = 0; r < kBindingSlots; r++) {
        Binding e;
        if (!readRecord(in, e)) break;
        if (e.key == kEndRecord) {
            ended = true;
            break;
        }
        if (count == uint32_t(kBindingSlots - 1)) break;   // 150 records and no end among them
        read[count++] = e;
        if (e.command == PrefixCmd && !readBlock(in, read[count - 1], 1)) break;
    }
    fileClose(fd);
    std::sort(read, read + count,
              [](const Binding& a, const Binding& b) { return a.key < b.key; });
    for (uint32_t i = 1; ended && i < count; i++)
        if (read[i - 1].key == read[i].key) ended = false;   // the search needs unique keys
    if (!ended) {
        for (uint32_t i = 0; i < count; i++) releaseRead(read[i].sub);
        showError("loading key-map");
        return;
    }
    std::copy(read, read + count, bindingTable);
    bindingTable[count] = Binding{TableEnd, 0, nullptr};
    sortBindings();
    releaseUnusedSubTables();
    showMessage("Key-map loaded.");
}

bool saveKeyMap(const char* path) {
    WordWriter out;
    bool ok = beginWords(out, path);
    for (uint32_t i = 0; ok && i < bindingCount; i++) {
        ok = writeRecord(out, bindingTable[i]);
        if (ok && bindingTable[i].command == PrefixCmd) ok = writeBlock(out, bindingTable[i].sub);
    }
    ok = ok && writeRecord(out, Binding{kEndRecord, 0, nullptr});
    ok = commitWords(out) && ok;
    if (!ok) {
        showError("saving key-map");
        return false;
    }
    showMessage("Key-map saved.");
    return true;
}

namespace {
// What the key map prompt offers next: the configuration directory's key map files at first.
char keyMapOffer[kNameMax] = "";
}  // namespace

uint32_t keyMapFileCommand(uint32_t code) {
    static char typed[kNameMax];
    // Key maps live in homeDir: the prompt offers, and its picker lists, the files there.
    if (promptFileNameIn(homeDir, keyMapOffer, "*.key", typed) == Abort) return Abort;   // it said so itself
    bool save = code == SaveKeyMap;
    char path[kNameMax];
    if (!keyMapPath(path, typed) || (save && !makeHomeDir())) {
        showError(save ? "saving key-map" : "loading key-map");
        return NullCmd;
    }
    if (save) {
        if (checkBeforeOpen(path, true)) saveKeyMap(path);
    } else {
        int fd = openWithChecks(path, false);
        if (fd >= 0) loadKeyMap(fd);
    }
    return NullCmd;
}

void loadStartupKeyMap() {
    if (!settings.keymapFile[0]) return;
    char path[kNameMax];
    if (!configPath(path, settings.keymapFile)) return;
    int fd = openWithChecks(path, false);
    if (fd >= 0) loadKeyMap(fd);
}

void resetKeyMap() { keyMapOffer[0] = 0; }
