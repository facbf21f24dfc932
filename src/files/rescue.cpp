// Emergency copies of changed files, and finding them again.
//
// Everything on the way of rescueChangedFiles may run inside a crash handler: static buffers,
// hand-made names, the rescue writer's system calls, no allocation and no library formatting.
#include "files/rescue.h"

#include <cerrno>
#include <cstring>

#include "core/state.h"
#include "platform/dirs.h"
#include "platform/fileio.h"
#include "platform/system.h"
#include "text/linestore.h"

namespace {
constexpr size_t kComponentMax = 255;   // bytes of one name in a directory (NAME_MAX)
constexpr const char kSuffix[] = ".save";

char block[65536];          // the text on its way to the file
char besideName[kNameMax];  // NAME.save
char elsewhereName[kNameMax]; // DIR/%dir%NAME.save
char shownName[kNameMax];   // a name as the crash report writes it
char writtenName[kNameMax]; // the name the last copy was given

bool append(char* out, size_t* n, const char* s, size_t length) {
    if (*n + length >= kNameMax) return false;
    std::memcpy(out + *n, s, length);
    *n += length;
    out[*n] = 0;
    return true;
}

bool append(char* out, size_t* n, const char* s) { return append(out, n, s, std::strlen(s)); }

bool makeBesideName(const char* fileName) {
    size_t n = 0;
    return append(besideName, &n, fileName) && append(besideName, &n, kSuffix);
}

// The copy's name in a directory of copies (the state directory, the private temporary one):
// the whole name with "/" as "%", so that copies of files of the same name in different
// directories stay apart. A name too long for one directory entry keeps its end.
bool makeElsewhereName(const char* dir, const char* fileName) {
    if (!dir || !dir[0]) return false;
    size_t n = 0;
    if (!append(elsewhereName, &n, dir) || !append(elsewhereName, &n, "/")) return false;
    size_t length = std::strlen(fileName);
    size_t room = kComponentMax - (sizeof kSuffix - 1);
    const char* from = length > room ? fileName + (length - room) : fileName;
    size_t start = n;
    if (!append(elsewhereName, &n, from)) return false;
    for (size_t i = start; i < n; i++)
        if (elsewhereName[i] == '/') elsewhereName[i] = '%';
    return append(elsewhereName, &n, kSuffix);
}

struct Copy {
    RescueWriter rw;
    size_t used = 0;
};

bool flush(Copy& c) {
    bool ok = c.used == 0 || rescueBytes(c.rw, block, c.used);
    c.used = 0;
    return ok;
}

bool put(Copy& c, const char* p, size_t n) {
    if (c.used + n > sizeof block && !flush(c)) return false;
    if (n > sizeof block) return rescueBytes(c.rw, p, n);
    std::memcpy(block + c.used, p, n);
    c.used += n;
    return true;
}

// w's lines to path (or the first free numbered name after it: writtenName says which); the walk
// stops at the file's line count, so a list damaged before a crash cannot keep it going. 0, or
// the errno of the failure.
int writeCopy(const Window* w, const char* path) {
    Copy c;
    if (!rescueBegin(c.rw, path)) return c.rw.error;
    bool text = !(w->flags & WinBinary);
    uint32_t seen = 0;
    bool ok = true;
    for (const LineNode* line = w->file->firstLine; ok && line && seen < w->file->lineCount;
         line = line->next, seen++) {
        ok = put(c, line->text(), line->length);
        bool crlf = endsInCrLf(line, w->file->lineEnd);
        if (ok && line->next && text) ok = put(c, crlf ? "\r\n" : "\n", 1 + crlf);
    }
    if (ok) ok = flush(c);
    if (ok) ok = rescueCommit(c.rw);
    else rescueAbort(c.rw);
    if (!ok) return c.rw.error ? c.rw.error : EIO;
    std::memcpy(writtenName, c.rw.target, sizeof writtenName);
    return 0;
}

// In a crash the records may be damaged: only a window whose name is a whole absolute path is
// taken at its word.
bool needsCopy(const Window* w, bool crash) {
    const FileRecord* f = w->file;
    if (!f) return false;
    if (f->changeState != 1 || !f->firstLine || (f->flags & (FileNotLoaded | FileUnread))) return false;
    return !crash || (w->file->name[0] == '/' && std::memchr(w->file->name, 0, kNameMax));
}

// The report on the normal screen. In a crash only raw writes are safe, and a name's control
// bytes must not reach the terminal as controls.
struct Report {
    bool crash;
    bool begun = false;
    int signal;

    void text(const char* s) {
        if (crash) platformWriteCrashText(s);
        else platformWriteNormal(s);
    }
    void name(const char* s) {
        if (!crash) {
            platformWriteNormalName(s);
            return;
        }
        size_t n = 0;
        for (; s[n] && n + 1 < kNameMax; n++) {
            unsigned char c = static_cast<unsigned char>(s[n]);
            shownName[n] = c < 0x20 || c == 0x7F ? '?' : char(c);
        }
        shownName[n] = 0;
        platformWriteCrashText(shownName);
    }
    void begin() {
        if (begun) return;
        begun = true;
        text(crash ? "\r\n(Vorla 2.6) Crashed (" : "\r\n(Vorla 2.6) Ended by ");
        text(platformSignalName(signal));
        text(crash ? "). Changed files:\r\n" : ". Changed files:\r\n");
    }
    void saved(const char* copy) {
        begin();
        text("  saved as ");
        name(copy);
        text("\r\n");
    }
    void lost(const char* fileName, int error) {
        begin();
        text("  NOT SAVED: ");
        name(fileName);
        if (!crash) {
            text(": ");
            text(std::strerror(error));
        }
        text("\r\n");
    }
};

// Beside the file, else in the state directory, else in a private temporary directory; the name
// written, or null (error: why it could not go beside the file).
const char* rescueOne(const Window* w, int* error) {
    // Standard input's window has no file to stand beside.
    const char* name = w->file->name[0] ? w->file->name : "standard-input";
    *error = ENAMETOOLONG;
    if (w->file->name[0] && makeBesideName(name) && (*error = writeCopy(w, besideName)) == 0)
        return writtenName;
    if (makeStateDir() && makeElsewhereName(stateDir(), name) && writeCopy(w, elsewhereName) == 0)
        return writtenName;
    for (unsigned k = 0; k < kTempRoots; k++) {
        if (makeElsewhereName(privateTempDir(k, true), name) && writeCopy(w, elsewhereName) == 0)
            return writtenName;
    }
    return nullptr;
}
}  // namespace

uint32_t rescueChangedFiles(int signal, bool crash) {
    Window* from = currentWindow && !(currentWindow->flags & WinShell) ? currentWindow : returnWindow;
    if (!from || (from->flags & WinShell)) return 0;
    Report report{crash, false, signal};
    uint32_t copies = 0;
    forEachFileWindow(from, [&](Window* q) {
        if (!needsCopy(q, crash) || !firstWindowOfFile(from, q)) return;
        int error;
        if (const char* copy = rescueOne(q, &error)) {
            report.saved(copy);
            copies++;
        } else {
            report.lost(q->file->name, error);
        }
    });
    return copies;
}

namespace {
bool copyIn(const char* dir, const char* fileName) {
    FileInfo info;
    return makeElsewhereName(dir, fileName) && fileInfo(elsewhereName, &info) &&
           info.kind == FileKind::Regular;
}
}  // namespace

const char* rescueCopyOf(const char* fileName) {
    FileInfo info;
    if (makeBesideName(fileName) && fileInfo(besideName, &info) && info.kind == FileKind::Regular)
        return besideName;
    // The configuration directory is where earlier versions put them.
    if (copyIn(stateDir(), fileName) || copyIn(homeDir, fileName)) return elsewhereName;
    for (unsigned k = 0; k < kTempRoots; k++)
        if (copyIn(privateTempDir(k, false), fileName)) return elsewhereName;
    return nullptr;
}
