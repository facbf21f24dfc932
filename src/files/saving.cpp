// File saving: a window's lines back to its file, and the save commands.
#include "files/saving.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/filestyle.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/memory.h"
#include "core/settings.h"
#include "files/names.h"
#include "files/picker.h"
#include "platform/fileio.h"
#include "platform/system.h"
#include "text/history.h"
#include "text/linestore.h"
#include "text/textedit.h"

namespace {
// Room for a message that names a file and gives a reason.
constexpr size_t kMessageMax = kNameMax + 512;

char keptName[kNameMax];         // the window's own name while the "File:" prompt edits it
char typedName[kNameMax];        // the name given at that prompt, normalised

// The save's own buffer, where the text is gathered and handed to the safe writer a block at a
// time: kSaveBlock bytes from the allocator, or when memory is short a small block of its own,
// so that no save fails for want of a buffer (only the writes grow smaller).
struct Output {
    SafeWriter sw;
    char* bytes;
    uint32_t used = 0;
    uint32_t block;
    char spare[4096];
    Output() : bytes(static_cast<char*>(memAlloc(kSaveBlock))), block(kSaveBlock) {
        if (!bytes) {
            bytes = spare;
            block = uint32_t(sizeof spare);
        }
    }
    ~Output() {
        if (bytes != spare) memFree(bytes);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
};

bool flushOutput(Output& o) {
    if (o.used == 0) return true;
    bool ok = safeWriteBytes(o.sw, o.bytes, o.used);
    o.used = 0;
    return ok;
}

bool put(Output& o, const char* p, size_t n) {
    while (n > 0) {
        if (o.used == 0 && n >= o.block) return safeWriteBytes(o.sw, p, n);   // no copy needed
        size_t k = o.block - o.used;
        if (k > n) k = n;
        std::memcpy(o.bytes + o.used, p, k);
        o.used += uint32_t(k);
        p += k;
        n -= k;
        if (o.used == o.block && !flushOutput(o)) return false;
    }
    return true;
}

bool putRun(Output& o, char c, uint32_t count) {
    char run[64];
    std::memset(run, c, sizeof run);
    while (count > 0) {
        uint32_t k = count < sizeof run ? count : uint32_t(sizeof run);
        if (!put(o, run, k)) return false;
        count -= k;
    }
    return true;
}

// The length without the trailing blanks a save takes off: spaces, and with `tabs` tabs too.
uint32_t trimmed(const char* text, uint32_t n, bool tabs = false) {
    while (n > 0 && (text[n - 1] == ' ' || (tabs && text[n - 1] == '\t'))) n--;
    return n;
}

// One text line with its leading spaces turned into tabs, as compressIndent does, but written
// straight from the line so that a line of any length needs no second buffer.
bool putCompressed(Output& o, const char* text, uint32_t length, uint32_t width) {
    uint32_t lead = 0;
    while (lead < length && text[lead] == ' ') lead++;
    if (!putRun(o, '\t', lead / width)) return false;
    if (lead == length) return true;   // spaces only: the short rest is dropped
    if (!putRun(o, ' ', lead % width)) return false;
    return put(o, text + lead, length - lead);
}

// One write through the safe writer, the text gathered in the save's buffer: `body` puts the
// bytes (false when a write failed). Saved (with the errno of a .bak that could not be made), or
// Failed with the errno.
template <class F> SaveResult writeThrough(const char* path, bool makeBackup, F body) {
    Output o;
    bool ok = safeWriteBegin(o.sw, path, makeBackup) && body(o);
    if (ok) ok = flushOutput(o);
    if (ok) ok = safeWriteCommit(o.sw);
    else safeWriteAbort(o.sw);
    SaveResult r;
    if (ok) {
        r.backupError = o.sw.backupError;
    } else {
        r.status = SaveStatus::Failed;
        r.error = o.sw.error;
    }
    return r;
}

// Writes w's lines to path through the safe writer. The lines in memory are not touched.
SaveResult writeLines(Window* w, const char* path) {
    bool text = !(w->flags & WinBinary);
    TrailingStrip strip = text ? trailingStripOf(w->file->style) : TrailingStrip::None;
    bool stripTabs = strip == TrailingStrip::Blanks;
    uint32_t width = text ? compressionWidth(path, w->file->style) : 0;
    LineEnd fileEnd = w->file->lineEnd;
    return writeThrough(path, settings.createBak != 0, [&](Output& o) {
        for (const LineNode* line = w->file->firstLine; line; line = line->next) {
            uint32_t n = strip != TrailingStrip::None ? trimmed(line->text(), line->length, stripTabs)
                                                      : line->length;
            // Each line ends as it was read: CR LF, or LF.
            bool crlf = endsInCrLf(line, fileEnd);
            const char* end = crlf ? "\r\n" : "\n";
            uint32_t e = text && line->next ? 1 + crlf : 0;
            if (!width && o.block - o.used > n + e) {
                // The common case: the line and its end fit in the block.
                std::memcpy(o.bytes + o.used, line->text(), n);
                std::memcpy(o.bytes + o.used + n, end, e);
                o.used += n + e;
                continue;
            }
            if (!(width ? putCompressed(o, line->text(), n, width) : put(o, line->text(), n)))
                return false;
            if (e && !put(o, end, e)) return false;
        }
        return true;
    });
}

// "Cannot save NAME: REASON", the name shortened from the left so that the reason stays on the
// message line.
void composeFailure(const char* path, SaveResult& r) {
    nameMessage(r.message, sizeof r.message, "Cannot save %s: %s", path, saveFailureReason(r));
}

// A line on the user's normal screen: text, a name shown as the editor shows it, text.
void writeNormal(const char* before, const char* name, const char* after = "") {
    platformWriteNormal(before);
    platformWriteNormalName(name);
    platformWriteNormal(after);
}

void reportFailure(const char* path, SaveResult& r) {
    if (currentWindow && currentWindow == shellWindow) {
        // At exit the user's own screen is shown: the full name goes there.
        writeNormal("\r\n(OS) Cannot save ", path, ": ");
        platformWriteNormal(saveFailureReason(r));
        composeFailure(path, r);
        beep();
        return;
    }
    composeFailure(path, r);
    showError(r.message);
}

// Shortens the lines in memory as the save wrote them; true when a line changed.
bool stripLinesInMemory(Window* w, bool tabs) {
    bool changed = false;
    uint32_t lineNo = 1;
    for (LineNode* line = w->file->firstLine; line; line = line->next, lineNo++) {
        uint32_t length = line->length;
        textStripBlanks(w, line, lineNo, tabs);
        if (line->length != length) changed = true;
    }
    return changed;
}

SaveResult saveCopy(Window* w, const char* path) {
    SaveResult r = writeLines(w, path);
    if (r.status != SaveStatus::Saved) reportFailure(path, r);
    return r;
}

bool sameFile(const char* a, const char* b) {
    if (std::strcmp(a, b) == 0) return true;
    FileInfo ia, ib;
    return fileInfo(a, &ia) && fileInfo(b, &ib) && ia.device == ib.device && ia.inode == ib.inode;
}

void showSaving(const char* name) {
    char text[kMessageMax];
    showMessage(nameMessage(text, sizeof text, "Saving %s", name));
}

// The save succeeded but made no .bak: say so, after the status line it drew.
void reportNoBackup(const char* path, const SaveResult& r) {
    if (!r.backupError) return;
    char text[kMessageMax];
    showError(nameMessage(text, sizeof text, "Saved %s; no backup: %s", path,
                          std::strerror(r.backupError)));
}

DiskStamp stampOf(const char* path) {
    FileInfo info;
    if (!fileInfo(path, &info)) return DiskStamp{};
    return DiskStamp{true, true, info.size, info.modifiedNs, info.device, info.inode};
}

// Another program wrote, replaced or created the file since this editor read or wrote it. A
// file that has gone meanwhile holds nothing a save could destroy.
bool changedOnDisk(const Window* w) {
    if (!w->file->disk.known) return false;
    DiskStamp now = stampOf(w->file->name);
    if (!now.present) return false;
    return !w->file->disk.present || !(now == w->file->disk);
}

// Asks before a save writes over another program's change; true on Y. N (or Esc) keeps the file
// and the window as they are: the save is Declined, its message saying why.
bool overwriteChanged(Window* w, SaveResult& r) {
    constexpr const char* kQuestion = "%s changed on disk since it was read. Overwrite (Y,N)?";
    bool atExit = currentWindow && currentWindow == shellWindow;
    int answer;
    if (atExit) {
        // The user's own screen is shown: the full name goes there.
        writeNormal("\r\n(OS) ", w->file->name, " changed on disk since it was read. Overwrite (Y,N)?");
        answer = askYesNoOrAbort();
    } else {
        char text[kMessageMax];
        putString(0, lastRow, nameQuestion(text, sizeof text, kQuestion, w->file->name),
                  settings.statusColour);
        answer = askYesNoOrAbort();
        displayFlags |= DispStatusDirty;
    }
    if (answer == 'Y') return true;
    r.status = SaveStatus::Declined;
    nameMessage(r.message, sizeof r.message, "Not saved: %s changed on disk", w->file->name);
    if (atExit) writeNormal("\r\n(OS) Not Saved \xCD\xCD\x10 ", w->file->name);
    else showMessage(r.message);
    return false;
}

// Saves w as its own file and brings its siblings and the status line up to date.
void saveOwnFile(Window* w) {
    showSaving(w->file->name);
    SaveResult r = saveFile(w);
    if (r.status != SaveStatus::Saved) return;   // the error stays on the message line
    syncSiblingWindows(w);
    drawStatusLine();
    reportNoBackup(w->file->name, r);
}
}  // namespace

const char* saveFailureReason(const SaveResult& r) {
    if (r.status == SaveStatus::Unread) return "the file on disk was never read";
    return r.error ? std::strerror(r.error) : "no error";
}

SaveResult saveFile(Window* w) {
    SaveResult r;
    if (!w->file->name[0]) {
        // Text from standard input has no file yet: SaveFile asks for its name.
        r.status = SaveStatus::Failed;
        std::snprintf(r.message, sizeof r.message, "%s", kNoFileName);
        if (currentWindow && currentWindow == shellWindow) {
            platformWriteNormal("\r\n(OS) ");
            platformWriteNormal(kNoFileName);
            beep();
        } else {
            showError(kNoFileName);
        }
        return r;
    }
    // A window whose file was never read holds nothing to write: writing would empty the file.
    if (!w->file->firstLine || (w->file->flags & FileNotLoaded)) return r;
    if (w->file->flags & FileUnread) {
        // Its text is not the file's: writing it would destroy what could not be read.
        r.status = SaveStatus::Unread;
        reportFailure(w->file->name, r);
        return r;
    }
    if (changedOnDisk(w) && !overwriteChanged(w, r)) return r;
    r = writeLines(w, w->file->name);
    if (r.status != SaveStatus::Saved) {
        reportFailure(w->file->name, r);
        return r;
    }
    w->file->disk = stampOf(w->file->name);
    TrailingStrip strip = trailingStripOf(w->file->style);
    if (!(w->flags & WinBinary) && strip != TrailingStrip::None &&
        stripLinesInMemory(w, strip == TrailingStrip::Blanks))
        w->flags |= WinRedraw;
    discardUndo(w);
    w->file->changeState = 2;
    return r;
}

SaveResult writeLineRun(const char* path, const LineNode* first, uint32_t from, uint32_t width,
                        CellLayout layout) {
    return writeThrough(path, false, [&](Output& o) {
        for (const LineNode* line = first; line; line = line->next) {
            const char* bytes = line->text();
            uint32_t n = line->length;
            if (width) {
                // The characters that start in the columns [from, from + width).
                uint32_t a = std::min(offsetFromColumn(layout, line, from), n);
                uint32_t b = std::min(offsetFromColumn(layout, line, from + width), n);
                n = b - a;
                bytes += a;
            }
            if (!put(o, bytes, n) || !put(o, "\n", 1)) return false;
        }
        return true;
    });
}

const char* backupName(const char* fileName) {
    static char name[kNameMax + 8];
    std::snprintf(name, sizeof name, "%s.bak", fileName);
    return name;
}

uint32_t trimmedLength(const LineNode* line) { return trimmed(line->text(), line->length); }

uint32_t compressIndent(char* out, const char* in, uint32_t length, uint32_t width) {
    if (width == 0) {
        std::memcpy(out, in, length);
        return length;
    }
    uint32_t n = 0, pending = 0;
    for (uint32_t i = 0; i < length; i++) {
        if (in[i] == ' ') {
            if (++pending == width) {
                out[n++] = '\t';
                pending = 0;
            }
            continue;
        }
        while (pending > 0) {
            out[n++] = ' ';
            pending--;
        }
        std::memcpy(out + n, in + i, length - i);
        return n + (length - i);
    }
    return n;
}

void saveFileCommand(Window* w) {
    if (w->flags & WinReadOnly) return;
    std::memcpy(keptName, w->file->name, kNameMax);
    uint32_t options = 0;
    uint32_t result = promptFileName(w->file->name, 1, &options);
    std::memcpy(typedName, w->file->name, kNameMax);
    std::memcpy(w->file->name, keptName, kNameMax);
    if (result == Abort) return;

    // Classified as the name that will be written: "x/../y" is y even where x does not exist.
    normaliseName(typedName);
    int kind = checkFileName(typedName);
    if (kind == NameBad || kind == NameReadOnly) {
        showError("Read only or bad file name");
        return;
    }
    if (sameFile(typedName, w->file->name)) {
        if (w->file->changeState == 1) saveOwnFile(w);
        else showError("No Changes");
        return;
    }
    // A copy under another name: the window keeps its name, its change state and its undo
    // history, since its own file still lacks the edits.
    if (kind != NameMissing && !checkBeforeOpen(typedName, true)) return;
    showSaving(typedName);
    SaveResult r = saveCopy(w, typedName);
    if (r.status != SaveStatus::Saved) return;
    if (!w->file->name[0]) {
        // A window without a name (standard input's) becomes the file it was saved as.
        setFileName(w, typedName);
        w->file->disk = stampOf(w->file->name);
        w->file->changeState = 2;
        w->flags |= WinRedraw;
    }
    drawStatusLine();
    reportNoBackup(typedName, r);
}

void quickSaveCommand(Window* w) {
    if (!w->file->name[0]) {
        saveFileCommand(w);
        return;
    }
    if (w->file->changeState != 1) {
        showError("No Changes");
        return;
    }
    saveOwnFile(w);
}

ExitResult saveOnExit(Window* w, uint32_t command) {
    ExitResult result;
    int& outcome = result.outcome;
    forEachFileWindow(w, [&](Window* q) {
        if (q->file->changeState != 1 || outcome == ExitCancelled) return;
        // A file shown in several windows is offered once: at its first window. (A saved file's
        // other windows are unchanged by now; this catches the ones answered N or that failed.)
        if (!firstWindowOfFile(w, q)) return;

        int answer = 'Y';
        if (command == SavePrompt) {
            writeNormal("\r\n(OS) Save ", q->file->name, " (Y,N)");
            answer = askYesNoOrAbort();
        } else {
            platformWriteNormal("\r\n");
        }
        const char* verb = answer == 'Y' ? "Saving \xCD\xCD\xCD" : answer ? "Not Saved " : "Cancelled ";
        platformWriteNormal("\r(OS) ");
        platformWriteNormal(verb);
        writeNormal("\xCD\xCD\x10 ", q->file->name);
        if (!answer) {
            // Esc: the user did not mean to leave. What is saved stays saved.
            outcome = ExitCancelled;
            return;
        }
        if (answer != 'Y') return;
        SaveResult r = saveFile(q);
        if (r.status != SaveStatus::Saved) {
            outcome = ExitSaveFailed;
            result.failed = r;
            return;
        }
        syncSiblingWindows(q);
        if (r.backupError) {
            writeNormal("\r\n(OS) Saved ", q->file->name, "; no backup: ");
            platformWriteNormal(std::strerror(r.backupError));
        }
    });
    return result;
}
