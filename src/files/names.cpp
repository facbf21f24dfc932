// File names: normalisation, classification, attributes, checked opening, PATH and wildcards.
#include "files/names.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/memory.h"
#include "core/settings.h"
#include "platform/dirs.h"
#include "platform/fileio.h"
#include "platform/system.h"

namespace {
bool isOptionLetter(char c) { return c == 'B' || c == 'b' || c == 'R' || c == 'r'; }

// Length of a leading option word and its separator ("-R ", "-rb "), 0 when there is none.
size_t optionWordLength(const char* name) {
    if (name[0] != '-' || !isOptionLetter(name[1])) return 0;
    if (name[2] == ' ') return 3;
    if (isOptionLetter(name[2]) && name[3] == ' ') return 4;
    return 0;
}

uint32_t optionBit(char c) { return (c == 'B' || c == 'b') ? WinBinary : WinReadOnly; }

bool fits(char* out, const char* a, const char* b = "", const char* c = "") {
    int n = std::snprintf(out, kNameMax, "%s%s%s", a, b, c);
    return n >= 0 && size_t(n) < kNameMax;
}

// Removes "." and ".." and repeated slashes from an absolute name, textually; a final "/" stays.
bool normaliseText(const char* abs, char* out) {
    size_t n = 0;
    const char* p = abs;
    while (*p) {
        while (*p == '/') p++;
        const char* start = p;
        while (*p && *p != '/') p++;
        size_t len = size_t(p - start);
        if (len == 0 || (len == 1 && start[0] == '.')) continue;
        if (len == 2 && start[0] == '.' && start[1] == '.') {
            while (n > 0 && out[n - 1] != '/') n--;
            if (n > 0) n--;
            continue;
        }
        if (n + 1 + len >= kNameMax) return false;
        out[n++] = '/';
        std::memcpy(out + n, start, len);
        n += len;
    }
    size_t given = std::strlen(abs);
    bool slashAtEnd = given > 0 && abs[given - 1] == '/';
    if (n == 0 || slashAtEnd) {
        if (n + 1 >= kNameMax) return false;
        out[n++] = '/';
    }
    out[n] = 0;
    return true;
}

// The absolute, normalised form of a name: its directory part resolved to its real path when
// that directory exists, else the whole name normalised as text.
bool absoluteName(const char* name, char* out) {
    char full[kNameMax];
    if (name[0] == '/') {
        if (!fits(full, name)) return false;
    } else {
        char cwd[kNameMax];
        if (!currentDirectory(cwd)[0]) return false;
        if (!fits(full, cwd, "/", name)) return false;
    }
    char* slash = std::strrchr(full, '/');
    const char* file = slash + 1;
    bool dirLike = !*file || std::strcmp(file, ".") == 0 || std::strcmp(file, "..") == 0;
    char real[kNameMax];
    if (dirLike) {
        if (!fileRealPath(full, real)) return normaliseText(full, out);
        bool keepSlash = !*file && std::strcmp(real, "/") != 0;   // "dir/" stays "dir/"
        return fits(out, real, keepSlash ? "/" : "");
    }
    char dir[kNameMax];
    size_t dirLength = slash == full ? 1 : size_t(slash - full);
    std::memcpy(dir, full, dirLength);
    dir[dirLength] = 0;
    if (fileRealPath(dir, real)) return fits(out, real, std::strcmp(real, "/") == 0 ? "" : "/", file);
    return normaliseText(full, out);
}


// The end of the last name refused before the screen was up ("..." first when it was cut).
char refusedName[kNameMax];

// --- the wildcard expansion in progress ---
char* wildNames = nullptr;        // NUL-terminated names, back to back
size_t wildNamesBytes = 0, wildNamesCapacity = 0;
uint32_t* wildIndex = nullptr;    // offsets into wildNames, sorted
uint32_t wildCount = 0, wildIndexCapacity = 0, wildNext = 0;
uint32_t wildRefused = 0;         // matches refused: their names would not fit
char wildDir[kNameMax];           // the pattern's directory part, as typed

void releaseWild() {
    memFree(wildNames);
    memFree(wildIndex);
    wildNames = nullptr;
    wildIndex = nullptr;
    wildNamesBytes = wildNamesCapacity = 0;
    wildCount = wildIndexCapacity = wildNext = 0;
    wildRefused = 0;
    wildDir[0] = 0;
}

bool addWildName(const char* name) {
    size_t len = std::strlen(name) + 1;
    if (wildNamesBytes + len > UINT32_MAX || wildCount == UINT32_MAX) return false;
    if (wildNamesBytes + len > wildNamesCapacity) {
        size_t want = std::max<size_t>(wildNamesCapacity * 2, 4096);
        while (want < wildNamesBytes + len) want *= 2;
        char* grown = static_cast<char*>(memRealloc(wildNames, want));
        if (!grown) return false;
        wildNames = grown;
        wildNamesCapacity = want;
    }
    if (wildCount == wildIndexCapacity) {
        uint32_t want = wildIndexCapacity ? wildIndexCapacity * 2 : 64;
        auto* grown = static_cast<uint32_t*>(memRealloc(wildIndex, want * sizeof(uint32_t)));
        if (!grown) return false;
        wildIndex = grown;
        wildIndexCapacity = want;
    }
    std::memcpy(wildNames + wildNamesBytes, name, len);
    wildIndex[wildCount++] = uint32_t(wildNamesBytes);
    wildNamesBytes += len;
    return true;
}

enum class Listing { Done, NoDirectory, NoMemory };

// Lists the matches of the pattern's last component (`typed` as given, `pattern` with the home
// expanded). Nothing is kept unless the listing is done.
Listing collectMatches(const char* typed, const char* pattern) {
    directoryPart(wildDir, typed);
    char dir[kNameMax];
    directoryPart(dir, pattern);
    const char* filePattern = pattern + std::strlen(dir);
    DirectoryReader d(dir[0] ? dir : ".");
    if (!d.opened()) return Listing::NoDirectory;
    size_t dirTyped = std::strlen(wildDir);
    bool ok = true;
    while (const char* name = d.next()) {
        if (!wildcardMatch(filePattern, name)) continue;
        if (dirTyped + std::strlen(name) >= kNameMax) {
            reportNameTooLong(wildDir, name);
            wildRefused++;
            continue;
        }
        char full[kNameMax];
        FileInfo info;
        if (!fits(full, dir, name) || !fileInfo(full, &info) || info.kind == FileKind::Directory)
            continue;
        if (!addWildName(name)) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        releaseWild();
        return Listing::NoMemory;
    }
    std::sort(wildIndex, wildIndex + wildCount, [](uint32_t a, uint32_t b) {
        return std::strcmp(wildNames + a, wildNames + b) < 0;
    });
    return Listing::Done;
}

void copyOut(char* out, const char* text) {
    if (out != text) std::snprintf(out, kNameMax, "%s", text);
}
}  // namespace

const char* expandUserHome(const char* name, char* out) {
    if (name[0] != '~' || name[1] != '/') return name;
    const char* home = userHome();
    if (!*home || !fits(out, home, name + 1)) return name;
    return out;
}

bool normaliseName(char* name) {
    size_t skip = optionWordLength(name);
    char expanded[kNameMax];
    const char* given = expandUserHome(name + skip, expanded);
    char result[kNameMax];
    if (!absoluteName(given, result)) {
        std::memmove(name, name + skip, std::strlen(name + skip) + 1);
        return false;
    }
    std::memcpy(name, result, std::strlen(result) + 1);
    return true;
}

bool setFileName(Window* w, char* name) {
    size_t skip = optionWordLength(name);
    for (size_t i = 1; i + 1 < skip; i++) w->flags |= optionBit(name[i]);
    if (w->flags & WinBinary) w->flags &= ~WinInsert;
    bool fits = normaliseName(name);
    std::memcpy(w->file->name, name, std::strlen(name) + 1);
    return fits;
}

int checkFileName(const char* name) {
    char expanded[kNameMax];
    const char* p = expandUserHome(name + optionWordLength(name), expanded);
    size_t n = std::strlen(p);
    if (n == 0 || p[n - 1] == '/') return NameBad;
    FileInfo info;
    // Looked at, not opened: a FIFO or a device is classified without being opened.
    if (!fileInfo(p, &info)) return errno == ENOENT ? NameMissing : NameBad;
    if (info.kind != FileKind::Regular) return NameBad;
    return fileMayWrite(p) ? NameWritable : NameReadOnly;
}

int getFileAttributes(const char* path, uint32_t* attributes) {
    char expanded[kNameMax];
    FileInfo info;
    if (!fileInfo(expandUserHome(path, expanded), &info)) return errno ? errno : ENOENT;
    uint32_t a = 0;
    if (!info.ownerWritable) a |= AttrReadOnly;
    if (info.kind == FileKind::Directory) a |= AttrDirectory;
    *attributes = a;
    return 0;
}

int setFileAttributes(const char* path, uint32_t attributes) {
    char expanded[kNameMax];
    const char* p = expandUserHome(path, expanded);
    FileInfo info;
    if (!fileInfo(p, &info)) return errno ? errno : ENOENT;
    if (attributes & AttrReadOnly) return info.ownerWritable ? fileSetOwnerWritable(p, false) : 0;
    if (fileMayWrite(p)) return 0;
    if (int e = fileSetOwnerWritable(p, true)) return e;
    return fileMayWrite(p) ? 0 : EACCES;
}

bool fileUnreadable(const char* path) {
    char expanded[kNameMax];
    const char* p = expandUserHome(path, expanded);
    FileInfo info;
    if (!fileInfo(p, &info)) return errno != ENOENT && errno != ENOTDIR;
    return info.kind != FileKind::Regular || !fileMayRead(p);
}

bool checkBeforeOpen(const char* path, bool forWrite) {
    char expanded[kNameMax];
    const char* p = expandUserHome(path, expanded);
    char text[kNameMax + 64];
    FileInfo info;
    if (!fileInfo(p, &info)) {
        if (errno == ENOENT || errno == ENOTDIR) {
            if (forWrite) return true;
            showMessage(nameMessage(text, sizeof text, "File: \"%s\" not found.", path));
            return false;
        }
        showError("opening file.");
        return false;
    }
    uint32_t attributes;
    if (getFileAttributes(p, &attributes) != 0) {
        showError("opening file.");
        return false;
    }
    if (attributes & AttrDirectory) {
        showError(nameMessage(text, sizeof text, "File \"%s\" is a DIRECTORY.", path));
        return false;
    }
    if (info.kind != FileKind::Regular) {
        // A FIFO, socket or device: reading or writing it could wait for ever.
        showError(nameMessage(text, sizeof text, "File \"%s\" is not a regular file.", path));
        return false;
    }
    if (!forWrite) return true;
    bool readOnly = (attributes & AttrReadOnly) || !fileMayWrite(p);
    nameQuestion(text, sizeof text,
                 readOnly ? "File \"%s\" is READ-ONLY overwrite? (Y/N) :"
                          : "Overwrite file: \"%s\" ? (Y/N) :",
                 path);
    putString(0, lastRow, text, settings.statusColour);
    int answer = askYesNo();
    displayFlags |= DispStatusDirty;
    if (answer != 'Y') {
        showAborted();
        return false;
    }
    if (readOnly && setFileAttributes(p, attributes & ~AttrReadOnly) != 0) {
        showError(nameMessage(text, sizeof text, "error opening file: %s.", path));
        return false;
    }
    return true;
}

bool askWritable(Window* w) {
    showError("File has READ ONLY mode, change to READ/WRITE (Y,N)?");
    if (askYesNo() == 'Y') {
        uint32_t attributes = 0;
        // A file whose text could not be read stays read-only: a save would replace it with
        // the empty text the window holds.
        int error = -1;
        if (!(w->file->flags & FileUnread) && !fileUnreadable(w->file->name)) {
            error = getFileAttributes(w->file->name, &attributes);
            if (!error) error = setFileAttributes(w->file->name, attributes & ~AttrReadOnly);
        }
        if (error == EROFS) {
            // No one can write the file where it is, but the text may still be edited and
            // saved under another name: the window becomes editable, and the reason is said.
            w->flags &= ~uint32_t(WinReadOnly);
            drawStatusLine();
            showError("Read-only file system: save the text elsewhere.");
            return true;
        }
        if (error) {
            // The window stays read-only; the message stays on the line so it is seen.
            showError("opening file.");
            return false;
        }
        w->flags &= ~uint32_t(WinReadOnly);
        drawStatusLine();
        return true;
    }
    drawStatusLine();
    return false;
}

int openWithChecks(const char* path, bool forWrite) {
    if (!checkBeforeOpen(path, forWrite)) return -1;
    char expanded[kNameMax];
    const char* p = expandUserHome(path, expanded);
    int fd = forWrite ? fileOpenWrite(p) : fileOpenRead(p);
    if (fd < 0) {
        char text[kNameMax + 64];
        showError(nameMessage(text, sizeof text, "error opening file: %s.", path));
    }
    return fd;
}

char* findOnPath(const char* name, char* out) {
    out[0] = 0;
    if (!name || !name[0]) return nullptr;
    char expanded[kNameMax];
    const char* p = expandUserHome(name, expanded);
    if (fileExists(p)) {
        copyOut(out, p);
        return out;
    }
    const char* path = std::getenv("PATH");
    if (p[0] == '/' || !path) return nullptr;
    for (const char* entry = path;;) {
        const char* end = std::strchr(entry, ':');
        size_t len = end ? size_t(end - entry) : std::strlen(entry);
        // An empty entry is the current directory, which was looked at first.
        if (len > 0 && len < kNameMax) {
            char dir[kNameMax];
            std::memcpy(dir, entry, len);
            dir[len] = 0;
            char candidate[kNameMax];
            const char* sep = dir[len - 1] == '/' ? "" : "/";
            if (fits(candidate, dir, sep, p) && fileExists(candidate)) {
                copyOut(out, candidate);
                return out;
            }
        }
        if (!end) break;
        entry = end + 1;
    }
    return nullptr;
}

char* expandWildcard(int first, const char* pattern, char* out) {
    if (first) {
        releaseWild();
        char expanded[kNameMax];
        const char* p = expandUserHome(pattern, expanded);
        FileInfo info;
        // A name without wildcards, or one that exists (the shell has usually expanded the
        // patterns already), stands for itself; so does a pattern whose directory is not there.
        Listing listed = Listing::NoDirectory;
        if (std::strpbrk(p, "*?") && !fileInfo(p, &info)) listed = collectMatches(pattern, p);
        if (listed == Listing::NoMemory) {
            // Not the pattern itself: that would open a file named by it.
            reportOutOfMemory();
            return nullptr;
        }
        if (listed == Listing::NoDirectory || wildCount == 0) {
            // Matches that were there but refused are not "nothing matched": no new file
            // named by the pattern either.
            bool refused = wildRefused > 0;
            releaseWild();
            if (refused) return nullptr;
            copyOut(out, pattern);
            return out;
        }
    }
    if (wildNext >= wildCount) {
        releaseWild();
        return nullptr;
    }
    std::snprintf(out, kNameMax, "%s%s", wildDir, wildNames + wildIndex[wildNext++]);
    return out;
}

char* directoryPart(char* out, const char* path) {
    const char* slash = std::strrchr(path, '/');
    size_t n = slash ? size_t(slash - path + 1) : 0;
    std::memmove(out, path, n);
    out[n] = 0;
    return out;
}

uint32_t takeNameOptions(char* text) {
    uint32_t bits = 0;
    for (;;) {
        size_t i = 0;
        // A minus, B or R, and a space as the second or third character after the minus.
        while (text[i] && !(text[i] == '-' && isOptionLetter(text[i + 1]) &&
                            (text[i + 2] == ' ' || (text[i + 2] && text[i + 3] == ' '))))
            i++;
        if (!text[i]) return bits;
        size_t j = i + 1;
        for (; text[j] && text[j] != ' '; j++) {
            if (text[j] == 'B' || text[j] == 'b') bits |= WinBinary;
            if (text[j] == 'R' || text[j] == 'r') bits |= WinReadOnly;
        }
        while (text[j] == ' ') j++;
        std::memmove(text, text + j, std::strlen(text + j) + 1);
    }
}
namespace {
// `*` and `?` over the pattern's first `length` bytes, against the whole name. Iterative with one
// backtrack point: linear for the patterns people type.
bool globMatch(const char* p, size_t length, const char* n) {
    const char* end = p + length;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (p < end && *p == '*') {
            star = p++;
            resume = n;
        } else if (p < end && (*p == '?' || *p == *n)) {
            p++;
            n++;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < end && *p == '*') p++;
    return p == end;
}
}  // namespace

bool wildcardMatch(const char* pattern, const char* name) {
    if (name[0] == '.' || name[0] == 0) return false;
    if (std::strcmp(pattern, "*.*") == 0) return true;
    size_t len = std::strlen(pattern);
    bool dotless = !std::strchr(name, '.');
    // "stem." asks for names without an extension.
    if (len > 0 && pattern[len - 1] == '.') return dotless && globMatch(pattern, len - 1, name);
    // "stem.*" takes a name without any extension too, as makefile.* finds makefile.
    if (len >= 2 && pattern[len - 2] == '.' && pattern[len - 1] == '*' && dotless &&
        globMatch(pattern, len - 2, name))
        return true;
    return globMatch(pattern, len, name);
}

bool nameFits(const char* name) {
    const char* p = name + optionWordLength(name);
    if (std::strlen(p) >= kNameMax) return false;
    char expanded[kNameMax];
    const char* e = expandUserHome(p, expanded);
    if (e == p && p[0] == '~' && p[1] == '/' && *userHome()) return false;   // the home did not fit
    char out[kNameMax];
    if (absoluteName(e, out)) return true;
    // Without a current directory a relative name cannot be made absolute: not a length matter.
    char cwd[kNameMax];
    return e[0] != '/' && !currentDirectory(cwd)[0];
}

void reportNameTooLong(const char* head, const char* tail) {
    // Only the end of the name can show: keep that much of head + tail.
    char name[kNameMax];
    size_t h = std::strlen(head), t = std::strlen(tail), room = kNameMax - 1;
    if (h + t <= room) {
        std::memcpy(name, head, h);
        std::memcpy(name + h, tail, t + 1);
    } else {
        size_t keep = room - 3, fromTail = std::min(t, keep), fromHead = keep - fromTail;
        std::memcpy(name, "...", 3);
        std::memcpy(name + 3, head + (h - fromHead), fromHead);
        std::memcpy(name + 3 + fromHead, tail + (t - fromTail), fromTail + 1);
    }
    char text[kNameMax + 64];
    if (currentWindow && currentWindow != shellWindow) {
        showError(nameMessage(text, sizeof text, "File name too long: %s", name));
        return;
    }
    std::memcpy(refusedName, name, sizeof refusedName);
    beep();
    constexpr size_t kLabel = 20;   // "File name too long: "
    nameQuestion(text, sizeof text, "File name too long: %s", name);
    platformWriteNormal("File name too long: ");
    platformWriteNormalName(text + kLabel);
    platformWriteNormal("\r\n");
}

const char* nameTooLongNotice() {
    static char text[kNameMax + 64];
    if (!refusedName[0]) return "";
    return nameMessage(text, sizeof text, "File name too long: %s", refusedName);
}

void resetNames() {
    releaseWild();
    refusedName[0] = 0;
}
