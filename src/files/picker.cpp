// The "File:" prompt with its remembered pattern, and the directory picker.
#include "files/picker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/memory.h"
#include "core/settings.h"
#include "files/names.h"
#include "platform/dirs.h"
#include "platform/fileio.h"

char lastFileName[kNameMax] = "";

namespace {
constexpr size_t kNone = size_t(-1);   // no such character

// The listing of a picker's pass, its own: a picker opened inside another one's list (see
// SavedScreen) must leave the outer one's listing alone. Released when the picker ends, also
// when a test's end of script unwinds it.
struct Listing {
    char* names = nullptr;
    char** index = nullptr;
    Listing() = default;
    ~Listing() { release(); }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    void release() {
        memFree(names);
        memFree(index);
        names = nullptr;
        index = nullptr;
    }
};

bool isDirectoryEntry(const char* e) {
    size_t n = std::strlen(e);
    return n > 0 && e[n - 1] == '/';
}

// Bytes of an entry's name, without the "/" that marks a directory.
size_t nameLength(const char* e) {
    size_t n = std::strlen(e);
    return n > 0 && e[n - 1] == '/' ? n - 1 : n;
}

// Directories before files, "../" before every other directory, then byte order of the names.
bool entryBefore(const char* a, const char* b) {
    bool da = isDirectoryEntry(a), db = isDirectoryEntry(b);
    if (da != db) return da;
    if (da) {
        bool pa = std::strcmp(a, "../") == 0, pb = std::strcmp(b, "../") == 0;
        if (pa != pb) return pa;
    }
    size_t na = nameLength(a), nb = nameLength(b);
    int c = std::memcmp(a, b, std::min(na, nb));
    return c != 0 ? c < 0 : na < nb;
}

// True when dir is the root of its file system tree (its parent is itself).
bool isRoot(const char* dir) {
    char parent[kNameMax + 4];
    std::snprintf(parent, sizeof parent, "%s/..", dir);
    FileInfo self, up;
    return fileInfo(dir, &self) && fileInfo(parent, &up) && self.device == up.device &&
           self.inode == up.inode;
}

size_t lastSlash(const char* s) {
    const char* p = std::strrchr(s, '/');
    return p ? size_t(p - s) : kNone;
}

// Appends text to out (kNameMax bytes) when it fits; false (out unchanged) when not.
bool append(char* out, const char* text) {
    size_t n = std::strlen(out), m = std::strlen(text);
    if (n + m >= kNameMax) return false;
    std::memcpy(out + n, text, m + 1);
    return true;
}

// Makes the directory part of pattern absolute and real, so that the parent entry always leads
// up and a chosen file comes back as a full path. False when the directory cannot be resolved
// or the result would not fit.
bool resolvePattern(char* pattern) {
    char dir[kNameMax];
    size_t cut = lastSlash(pattern);
    const char* name = pattern;
    if (cut == kNone) {
        if (!currentDirectory(dir)[0]) return false;
    } else {
        char part[kNameMax];
        std::memcpy(part, pattern, cut + 1);
        part[cut + 1] = 0;
        if (!fileRealPath(part, dir)) return false;
        name = pattern + cut + 1;
    }
    char out[kNameMax];
    std::strcpy(out, dir);
    if (std::strcmp(dir, "/") != 0 && !append(out, "/")) return false;
    if (!append(out, name)) return false;
    std::strcpy(pattern, out);
    return true;
}

// Moves pattern (dir/wildcard) into the chosen directory entry, with the pattern "*.*".
bool enterDirectory(char* pattern, const char* entry) {
    char next[kNameMax];
    std::strcpy(next, pattern);
    size_t cut = lastSlash(next);
    if (cut == kNone) return false;
    next[cut] = 0;
    if (std::strcmp(entry, "../") == 0) {
        size_t up = lastSlash(next);
        if (up == kNone) return false;
        next[up] = 0;
    } else {
        if (!append(next, "/")) return false;
        size_t n = std::strlen(next), m = nameLength(entry);
        if (n + m >= kNameMax) return false;
        std::memcpy(next + n, entry, m);
        next[n + m] = 0;
    }
    if (!append(next, "/*.*")) return false;
    std::strcpy(pattern, next);
    return true;
}

bool chooseFile(char* pattern, const char* entry) {
    char next[kNameMax];
    size_t cut = lastSlash(pattern);
    size_t keep = cut == kNone ? 0 : cut + 1;
    size_t m = std::strlen(entry);
    if (keep + m >= kNameMax) return false;
    std::memcpy(next, pattern, keep);
    std::memcpy(next + keep, entry, m + 1);
    std::strcpy(pattern, next);
    return true;
}

// The pattern the next prompt offers, from the last dot and the last "/" of the name entered:
// "/src/main.c" offers "/src/*.c", "/src/makefile" "/src/.*", "makefile" "*.".
void derivePattern(char* name) {
    size_t slash = lastSlash(name);
    const char* dot = std::strrchr(name, '.');
    bool hasSlash = slash != kNone;
    char pattern[kNameMax];
    if (dot && (!hasSlash || size_t(dot - name) > slash))
        std::snprintf(pattern, sizeof pattern, "*%s", dot);
    else if (hasSlash)
        std::strcpy(pattern, ".*");
    else
        std::strcpy(pattern, "*.");
    size_t keep = hasSlash ? slash + 1 : 0;
    size_t room = kNameMax - 1 - keep;
    size_t n = std::min(std::strlen(pattern), room);
    std::memcpy(name + keep, pattern, n);
    name[keep + n] = 0;
}

// "~/" at the start of a typed name is the user's home. False when the result would not fit.
bool expandHome(char* text) {
    if (text[0] != '~' || text[1] != '/') return true;
    const char* home = userHome();
    if (!home[0]) return true;
    size_t h = std::strlen(home);
    while (h > 1 && home[h - 1] == '/') h--;   // "/home/jane/" + "/x" keeps one slash
    if (h == 1 && home[0] == '/') h = 0;       // a home of "/" needs no prefix of its own
    size_t rest = std::strlen(text + 1);
    if (h + rest >= kNameMax) return false;
    std::memmove(text + h, text + 1, rest + 1);
    std::memcpy(text, home, h);
    return true;
}
}  // namespace

uint32_t listDirectory(const char* pattern, char** names, char*** index) {
    *names = nullptr;
    *index = nullptr;
    char dir[kNameMax];
    size_t cut = lastSlash(pattern);
    const char* wildcard = cut == kNone ? pattern : pattern + cut + 1;
    if (cut == kNone || cut >= kNameMax) {
        std::strcpy(dir, ".");
    } else {
        size_t keep = cut == 0 ? 1 : cut;   // "/src/x" lists "/src", "/x" lists "/"
        std::memcpy(dir, pattern, keep);
        dir[keep] = 0;
    }

    DirectoryReader d(dir);
    if (!d.opened()) return 0;
    bool root = isRoot(dir);

    char* block = nullptr;
    size_t used = 0, capacity = 0;
    uint32_t count = 0;
    bool failed = false;
    char path[kNameMax + 256 + 2];
    while (const char* n = d.next()) {
        bool parent = std::strcmp(n, "..") == 0;
        if (n[0] == '.' && (!parent || root)) continue;   // hidden; the root has no parent
        std::snprintf(path, sizeof path, "%s/%s", dir, n);
        FileInfo info;
        bool isDir = fileInfo(path, &info) && info.kind == FileKind::Directory;
        // Directories are always listed so that the user can move through them.
        if (!isDir && !wildcardMatch(wildcard, n)) continue;
        size_t len = std::strlen(n) + (isDir ? 1 : 0) + 1;
        if (used + len > capacity) {
            size_t grown = std::max(capacity * 2, used + len + 1024);
            char* b = static_cast<char*>(block ? memRealloc(block, grown) : memAlloc(grown));
            if (!b) {
                failed = true;
                break;
            }
            block = b;
            capacity = grown;
        }
        std::snprintf(block + used, len, isDir ? "%s/" : "%s", n);
        used += len;
        count++;
    }
    if (failed || count == 0) {
        memFree(block);
        return 0;
    }
    char** idx = static_cast<char**>(memAlloc(count * sizeof(char*)));
    if (!idx) {
        memFree(block);
        return 0;
    }
    for (uint32_t i = 0, at = 0; i < count; i++) {
        idx[i] = block + at;
        at += uint32_t(std::strlen(block + at) + 1);
    }
    std::sort(idx, idx + count, entryBefore);
    *names = block;
    *index = idx;
    return count;
}

namespace {
// The screen under a picker's list, kept in screenBuffer. A picker can open while another one's
// list waits for a key (a macro file or key map command typed there while a macro records is
// carried out by the key reader): the outer one holds screenBuffer then, and the inner one keeps
// its screen in a block of its own, so each gives back the screen it found.
class SavedScreen {
public:
    SavedScreen() : bytes_(screenCellBytes()) {
        if (!screenBufferHeld()) {
            if (reserveScreenBuffer(bytes_)) hold_.emplace("the screen saved under the picker");
            if (hold_ && hold_->held()) cells_ = screenBuffer;
        } else {
            own_ = static_cast<uint8_t*>(memAlloc(bytes_));
            cells_ = own_;
        }
        if (cells_) saveScreenCells(cells_, bytes_);
    }
    ~SavedScreen() { memFree(own_); }
    SavedScreen(const SavedScreen&) = delete;
    SavedScreen& operator=(const SavedScreen&) = delete;
    bool saved() const { return cells_ != nullptr; }
    void restore() { restoreScreenCells(cells_, bytes_); }

private:
    uint32_t bytes_;
    std::optional<ScreenBufferHold> hold_;
    uint8_t* own_ = nullptr;
    uint8_t* cells_ = nullptr;
};
}  // namespace

char* pickFile(char* pattern) {
    idleRefresh();
    // Nothing is drawn while the picker runs; output is as live afterwards as it was before.
    DisplayScope quiet(0, DispLive);
    displayFlags &= ~DispStatusDirty;
    char* result = nullptr;
    // An entry whose full name would not fit: refused with a message, shown under the next pass.
    static char refusedEntry[kNameMax];
    static char refusedDir[kNameMax];
    bool refused = false;
    auto refuse = [&](const char* entry) {
        std::snprintf(refusedEntry, sizeof refusedEntry, "%s", entry);
        std::snprintf(refusedDir, sizeof refusedDir, "%s", pattern);
        char* slash = std::strrchr(refusedDir, '/');
        if (slash) slash[1] = 0;
        refused = true;
    };
    Listing listing;
    if (!resolvePattern(pattern)) {
        beep();
    } else {
        for (;;) {
            listing.release();
            uint32_t count = listDirectory(pattern, &listing.names, &listing.index);
            if (count == 0) {
                beep();
                break;
            }
            drawStatusLine();
            if (refused) reportNameTooLong(refusedDir, refusedEntry);
            refused = false;
            // Without room to save the screen the list is still offered, and a screen saved at
            // another size would not fit: the windows are then drawn again instead.
            uint32_t cols = screenCols, rows = lastRow;
            SavedScreen under;
            uint32_t chosen = pickFromList(listing.index, nullptr, count, sizeof(char*), 20);
            if (under.saved() && cols == screenCols && rows == lastRow) {
                under.restore();
            } else {
                // Nothing is drawn while the picker runs: the next pass must not start over the
                // box of a console that has since changed size.
                redrawScreen();
                fillRect(0, 0, lastRow + 1, lastCol + 1, ' ', 0x07);
            }
            if (chosen == kPickAborted || chosen >= count) break;
            const char* entry = listing.index[chosen];
            if (isDirectoryEntry(entry)) {
                if (!enterDirectory(pattern, entry)) refuse(entry);   // too long a path: stay here
                continue;
            }
            if (chooseFile(pattern, entry)) {
                result = pattern;
                break;
            }
            refuse(entry);
        }
    }
    displayFlags |= DispStatusDirty;
    return result;
}

namespace {
// The "File:" prompt over text (kNameMax bytes, edited in place). A name without a directory is
// taken in base, when there is one, and so is a wildcard's listing. *bits receives the option
// words' flags; *refused says that a refusal was already reported.
uint32_t askFileName(char* text, const char* base, uint32_t* bits, bool* refused) {
    showMessage("File:");
    uint32_t result = editLine(7, lastRow, text, kNameMax, screenCols - 6, EditReplace,
                               settings.statusColour);
    *refused = false;
    if (result == Abort) return Abort;
    *bits = takeNameOptions(text);
    if (!text[0] || text[0] == ' ') std::strcpy(text, "*.*");
    if (!expandHome(text)) {
        reportNameTooLong(userHome(), text + 1);
        *refused = true;
        return Abort;
    }
    if (base[0] && !std::strchr(text, '/')) {
        char in[kNameMax];
        int n = std::snprintf(in, sizeof in, "%s/%s", base, text);
        if (n < 0 || size_t(n) >= sizeof in) {
            reportNameTooLong(base, text);
            *refused = true;
            return Abort;
        }
        std::strcpy(text, in);
    }
    if (!nameFits(text)) {
        reportNameTooLong(text);
        *refused = true;
        return Abort;
    }
    if (std::strpbrk(text, "*?") && !pickFile(text)) return Abort;
    return result;
}
}  // namespace

uint32_t promptFileName(char* buffer, int editInPlace, uint32_t* options) {
    uint32_t bits = 0;
    if (!lastFileName[0]) std::strcpy(lastFileName, "*.*");
    char* text = editInPlace ? buffer : lastFileName;
    bool refused = false;   // too long a name: its own message, not "Command aborted"
    uint32_t result = askFileName(text, "", &bits, &refused);
    if (result == Abort && !refused) showAborted();
    else if (text != buffer) std::strcpy(buffer, text);
    if (editInPlace) std::strcpy(lastFileName, text);
    derivePattern(lastFileName);
    if (options) *options = result == Abort ? 0 : bits;
    return result;
}

uint32_t promptFileNameIn(const char* dir, char* offer, const char* firstPattern, char* buffer) {
    auto offerPattern = [&](const char* pattern) {
        if (!dir[0] || std::snprintf(offer, kNameMax, "%s/%s", dir, pattern) >= int(kNameMax))
            std::snprintf(offer, kNameMax, "%s", pattern);
    };
    if (!offer[0]) offerPattern(firstPattern);
    uint32_t bits = 0;
    bool refused = false;
    uint32_t result = askFileName(offer, dir, &bits, &refused);
    if (result == Abort && !refused) showAborted();
    else if (result != Abort) std::strcpy(buffer, offer);
    // The next prompt offers the same kind of name, in the same directory again.
    const char* slash = std::strrchr(offer, '/');
    char pattern[kNameMax];
    std::snprintf(pattern, sizeof pattern, "%s", slash ? slash + 1 : offer);
    if (!pattern[0]) std::snprintf(pattern, sizeof pattern, "%s", firstPattern);
    else derivePattern(pattern);
    offerPattern(pattern);
    return result;
}

void resetPicker() { lastFileName[0] = 0; }
