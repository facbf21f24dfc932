// File loading: a file on disk into a line list.
//
// Text files are read in large blocks and cut at LF in place; a line that does not fit in the
// block is read on into a line of its own, so every line loads whole and is read once into its
// place. Other lines are copied once, straight into their nodes (where tabs are expanded,
// counted first and then written there), and the nodes come from the load arena of the line
// store.
#include "files/loading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/filestyle.h"
#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/memory.h"
#include "core/settings.h"
#include "files/rescue.h"
#include "platform/editorconfig.h"
#include "platform/fileio.h"
#include "platform/system.h"
#include "text/lineindex.h"
#include "text/linestore.h"
#include "text/syntaxstate.h"

namespace {

constexpr size_t kReadBlock = size_t(256) << 10;   // bytes asked of each read
constexpr uint32_t kDefaultBinaryLength = 75;
constexpr int kNoMemory = -1;                      // reader error: the buffer could not grow

// How reading an open file ended.
enum class Read { Whole, Failed, NoMemory };

// Closes the descriptor on every way out of readLines.
struct FileHandle {
    int fd;
    explicit FileHandle(int f) : fd(f) {}
    ~FileHandle() { fileClose(fd); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
};

// The read buffer and the line splitter's state; one file is read at a time.
struct Reader {
    char* buf = nullptr;
    size_t size = 0;
    long bytesRead = 0;      // count of the last read; 0 at end of file
    size_t dataEnd = 0;      // one past the last valid byte
    size_t scanPos = 0;      // where the search for the next LF goes on
    size_t lineStart = 0;    // first byte of the line being returned
    int error = 0;           // errno of a failed read, or kNoMemory
    LineEnd firstEnd = LineEndLF;
    bool endSeen = false;    // firstEnd is known
    bool otherEnd = false;   // the line returned last ends in the end the first line does not
    bool sawNul = false;     // a NUL byte was read
    // A line longer than the block is read on into a heap line of its own when `intoLine` (the
    // loader's own reading): `fileLeft` bytes are still to come (-1: not known), and `line`
    // receives the line, its length the record's.
    bool intoLine = false;
    long long fileLeft = -1;
    LineNode* line = nullptr;
};
Reader rd;

// The standard block stays for the next load; a block grown for a long line goes.
void trimBuffer() {
    if (rd.size > kReadBlock) {
        memFree(rd.buf);
        rd.buf = nullptr;
        rd.size = 0;
    }
}

bool ensureBuffer(size_t bytes) {
    if (rd.buf && rd.size >= bytes) return true;
    char* grown = static_cast<char*>(memRealloc(rd.buf, bytes));
    if (!grown) return false;
    rd.buf = grown;
    rd.size = bytes;
    return true;
}

// Reads up to `bytes` into `to`; records a failure in rd.error and reports it as end of file.
long readBlock(int fd, char* to, size_t bytes) {
    long n = fileReadSome(fd, to, bytes);
    if (n < 0) {
        rd.error = errno;
        return 0;
    }
    if (!rd.sawNul && n > 0 && std::memchr(to, 0, size_t(n))) rd.sawNul = true;
    if (rd.fileLeft >= 0) rd.fileLeft = rd.fileLeft > n ? rd.fileLeft - n : 0;
    return n;
}

// The block is full of the start of one line: the line is read on into a heap line made at the
// size the rest of the file allows (it cannot be longer; twice as large each time it still fills
// up, when the file grows meanwhile or its size is not known), so that a long line is read once
// into its place, never into a grown block and copied from there. What is read past its LF goes
// back to the block as the start of the next lines. The line (rd.line) holds the record up to
// the LF, which ends the record as the block's LF would (rd.scanPos at the LF or the end); false
// when out of memory or on a read error.
bool readLineOn(int fd) {
    size_t have = rd.dataEnd - rd.lineStart;
    uint64_t room = uint64_t(have) + (rd.fileLeft > 0 ? uint64_t(rd.fileLeft) : have) + 1;
    if (room > UINT32_MAX) room = UINT32_MAX;
    LineNode* line = allocLine(uint32_t(room));
    if (!line) return false;
    std::memcpy(line->text(), rd.buf + rd.lineStart, have);
    size_t scan = have;
    for (;;) {
        if (have == lineCapacity(line)) {
            uint64_t more = uint64_t(have) * 2;
            LineNode* grown = more <= UINT32_MAX ? resizeLine(line, uint32_t(more)) : nullptr;
            if (!grown) {
                freeLine(line);
                return false;
            }
            line = grown;
            line->length = 0;
        }
        // A block at a time: what comes after the LF must fit back into the block.
        size_t ask = lineCapacity(line) - have < rd.size ? lineCapacity(line) - have : rd.size;
        long got = readBlock(fd, line->text() + have, ask);
        if (rd.error) {
            freeLine(line);
            return false;
        }
        have += size_t(got);
        const void* lf = std::memchr(line->text() + scan, '\n', have - scan);
        if (lf || got == 0) {
            size_t end = lf ? size_t(static_cast<const char*>(lf) - line->text()) : have;
            // The bytes after the LF, the start of the lines to come, back into the block.
            size_t rest = lf ? have - end - 1 : 0;
            if (rest) std::memcpy(rd.buf, line->text() + end + 1, rest);
            rd.bytesRead = lf ? long(rest) + 1 : 0;
            rd.line = line;
            line->length = uint32_t(end);
            // The block now holds the LF's place (before the rest) for the caller's end checks.
            rd.lineStart = 0;
            rd.scanPos = end;
            rd.dataEnd = rest;
            return true;
        }
        scan = have;
    }
}


uint32_t countTabs(const char* p, uint32_t len) {
    uint32_t n = 0;
    const char* end = p + len;
    while ((p = static_cast<const char*>(std::memchr(p, '\t', size_t(end - p))))) {
        n++;
        p++;
    }
    return n;
}

// A node holding the record, its tabs turned into spaces to the stops of `layout` (layout.tabs
// 0: kept); null when out of memory or when the expanded line would not fit a line's length. A
// loaded line holds exactly its text: room to grow is granted when it is first changed.
LineNode* makeLine(const char* rec, uint32_t len, CellLayout layout) {
    uint32_t tabs = layout.tabs && len ? countTabs(rec, len) : 0;
    uint64_t expanded = len;
    if (tabs) {
        // Counted first, so the node is made at its size: a tab grows by its width at the most.
        if (uint64_t(len) + uint64_t(tabs) * (layout.tabs - 1) > kLineMax) return nullptr;
        expanded = tabsToSpaces(layout, nullptr, rec, len);
    }
    if (expanded > kLineMax) return nullptr;
    LineNode* n = allocLoadedLine(uint32_t(expanded));
    if (!n) return nullptr;
    n->length = tabs ? tabsToSpaces(layout, n->text(), rec, len) : len;
    if (!tabs && len) std::memcpy(n->text(), rec, len);
    return n;
}

// Frees every node behind `end` and leaves it alone in its list.
void dropLinesAfter(LineNode* end) {
    freeLineList(end->next);
    end->next = end->prev = nullptr;
}

}  // namespace

namespace {
// The end of a line read into rd.line: a CR right before its LF is the line end's; the caller
// gets the line's text as the record (its bytes stay in the line).
const char* longLineEnd(uint32_t* lengthOut) {
    LineNode* line = rd.line;
    bool lineFeed = rd.bytesRead != 0;
    if (lineFeed) {
        bool cr = line->length > 0 && line->text()[line->length - 1] == '\r';
        if (cr) line->length--;
        if (!rd.endSeen) {
            rd.endSeen = true;
            rd.firstEnd = cr ? LineEndCRLF : LineEndLF;
        }
    }
    // The block holds what came after the LF: the next search starts at its front.
    rd.scanPos = rd.lineStart = 0;
    if (!lineFeed) rd.bytesRead = 0;
    *lengthOut = line->length;
    return line->text();
}
}  // namespace

const char* nextTextLine(int startOfFile, int fd, uint32_t* lengthOut) {
    if (startOfFile) {
        rd.error = 0;
        rd.sawNul = false;
        rd.endSeen = false;
        rd.firstEnd = LineEndLF;
        rd.bytesRead = 0;
        rd.dataEnd = rd.scanPos = 0;
        if (!ensureBuffer(kReadBlock)) {
            rd.error = kNoMemory;
            return nullptr;
        }
        rd.bytesRead = readBlock(fd, rd.buf, rd.size);
        rd.dataEnd = size_t(rd.bytesRead);
    }
    if (rd.error) return nullptr;
    rd.lineStart = rd.scanPos;
    bool found = false, lineFeed = false;
    while (!found && rd.bytesRead != 0) {
        const void* lf = std::memchr(rd.buf + rd.scanPos, '\n', rd.dataEnd - rd.scanPos);
        if (lf) {
            rd.scanPos = size_t(static_cast<const char*>(lf) - rd.buf);
            found = lineFeed = true;
            break;
        }
        // Only the start of a line is in the buffer: move it to the front and read on behind it,
        // growing the buffer when the line fills it (or, for the loader, into a line of its own).
        size_t n = rd.dataEnd - rd.lineStart;
        if (rd.intoLine && n == rd.size && rd.lineStart == 0) {
            if (!readLineOn(fd)) {
                if (!rd.error) rd.error = kNoMemory;
                return nullptr;
            }
            return longLineEnd(lengthOut);
        }
        if (rd.lineStart) std::memmove(rd.buf, rd.buf + rd.lineStart, n);
        rd.lineStart = 0;
        rd.scanPos = n;
        if (n == rd.size && !ensureBuffer(rd.size * 2)) {
            rd.error = kNoMemory;
            return nullptr;
        }
        rd.bytesRead = readBlock(fd, rd.buf + n, rd.size - n);
        if (rd.error) return nullptr;
        rd.dataEnd = n + size_t(rd.bytesRead);
        found = rd.bytesRead == 0;   // the end of the file also ends the line
    }
    if (!found && rd.lineStart == rd.scanPos) return nullptr;
    size_t length = rd.scanPos - rd.lineStart;
    rd.otherEnd = false;
    if (lineFeed) {
        // Only a CR right before the LF belongs to the line end; any other CR is text.
        bool cr = length > 0 && rd.buf[rd.scanPos - 1] == '\r';
        if (cr) length--;
        if (!rd.endSeen) {
            rd.endSeen = true;
            rd.firstEnd = cr ? LineEndCRLF : LineEndLF;
        }
        rd.otherEnd = cr != (rd.firstEnd == LineEndCRLF);
        rd.scanPos++;
    } else if (length == 0) {
        return nullptr;   // an empty remainder after the last LF is no line
    }
    if (length > kLineMax) {
        rd.error = kNoMemory;
        return nullptr;
    }
    *lengthOut = uint32_t(length);
    return rd.buf + rd.lineStart;
}

uint32_t expandTabs(char* out, const char* in, uint32_t length, uint32_t width, bool utf8) {
    return tabsToSpaces(CellLayout{utf8, width}, out, in, length);
}

namespace {

// Reads an open regular file of about `fileBytes` into the list behind `end`; *prev ends as its
// last node. Failed: a read error, *err its errno.
Read readOpenFile(int fd, long long fileBytes, const FileStyle& style, const char* fileName,
                 uint32_t windowFlags, uint64_t room, LineNode* end, LineNode** prev,
                 uint64_t* count, LineEnd* ending, int* err, AnchorRun* anchors) {
    bool binary = windowFlags & WinBinary;
    // Spaces to the stops as the text will be shown: its cells counted as its window counts them.
    CellLayout expand{utf8Display(), binary ? 0 : expansionWidth(fileName, style)};
    LineNode* tail = end;
    bool noMemory = false;
    if (!binary) {
        uint32_t len;
        rd.intoLine = true;
        rd.fileLeft = fileBytes;
        rd.line = nullptr;
        for (const char* rec = nextTextLine(1, fd, &len); rec; rec = nextTextLine(0, fd, &len)) {
            LineNode* n = nullptr;
            LineNode* own = rd.line;   // a long line, read into a line of its own
            rd.line = nullptr;
            if (++*count >= room) {
            } else if (own && !(expand.tabs && countTabs(rec, len))) {
                n = resizeLine(own, len);   // exactly its text, as every loaded line
                own = n ? nullptr : own;
            } else {
                n = makeLine(rec, len, expand);
            }
            if (own) freeLine(own);
            if (!n) {
                noMemory = true;
                break;
            }
            n->otherEnd = rd.otherEnd;
            tail->next = n;
            n->prev = tail;
            tail = n;
            if (anchors) anchorRunNote(*anchors, n, uint32_t(*count - 1));
        }
        if (rd.line) freeLine(rd.line);
        rd.line = nullptr;
        rd.intoLine = false;
        rd.fileLeft = -1;
        if (rd.error == kNoMemory) noMemory = true;
        *ending = rd.endSeen ? rd.firstEnd : lineEndWithout(style);
    } else {
        uint32_t recLen = settings.binaryLineLength ? settings.binaryLineLength : kDefaultBinaryLength;
        rd.error = 0;
        // Room for one whole record, but no more than the file needs when it is shorter.
        size_t want = recLen;
        if (fileBytes >= 0 && uint64_t(fileBytes) < want) want = size_t(fileBytes) + 1;
        if (want < kReadBlock) want = kReadBlock;
        if (!ensureBuffer(want)) noMemory = true;
        size_t start = 0, have = 0;
        bool eof = false;
        while (!noMemory) {
            if (have - start < recLen && !eof) {
                std::memmove(rd.buf, rd.buf + start, have - start);
                have -= start;
                start = 0;
                while (have < rd.size && !eof) {
                    long got = readBlock(fd, rd.buf + have, rd.size - have);
                    eof = got == 0;
                    have += size_t(got);
                }
            }
            size_t len = have - start < recLen ? have - start : recLen;
            if (len == 0) break;
            LineNode* n = ++*count < room ? makeLine(rd.buf + start, uint32_t(len), CellLayout{false, 0}) : nullptr;
            if (!n) {
                noMemory = true;
                break;
            }
            start += len;
            tail->next = n;
            n->prev = tail;
            tail = n;
            if (anchors) anchorRunNote(*anchors, n, uint32_t(*count - 1));
        }
        *ending = LineEndLF;
    }
    tail->next = nullptr;
    *prev = tail;
    if (noMemory) return Read::NoMemory;
    if (rd.error) {
        *err = rd.error;
        return Read::Failed;
    }
    return Read::Whole;
}

}  // namespace

ReadResult readLines(const char* fileName, int isNew, uint32_t windowFlags, uint32_t counted,
                     AnchorRun* anchors) {
    ReadResult out;
    rd.sawNul = false;
    if (isNew) out.disk.known = true;
    // The end line comes first, so that it shares the arena block with the lines it will follow.
    if (!isNew) loadArenaBegin();
    LineNode* end = isNew ? allocLine(0) : allocLoadedLine(0);
    if (!end) {
        if (!isNew) loadArenaEnd();
        out.status = ReadStatus::NoMemory;
        return out;
    }
    // Binary records have no line ends, and their tabs are bytes like any other.
    if (!(windowFlags & WinBinary)) out.style = editorStyleOf(fileName);
    LineEnd ending = lineEndWithout(out.style);
    Read result = Read::Whole;
    int err = 0;
    uint64_t count = 1;
    if (!isNew) {
        FileHandle file(fileOpenRead(fileName));
        FileInfo info;
        if (file.fd < 0 || !fileInfoOf(file.fd, &info)) {
            err = errno;
            result = Read::Failed;
        } else if (info.kind == FileKind::Directory) {
            err = EISDIR;
            result = Read::Failed;
        } else if (info.kind != FileKind::Regular) {
            // A FIFO would wait for a writer, and a device may never end.
            out.reason = "Not a regular file";
            result = Read::Failed;
        } else {
            out.disk = DiskStamp{true, true, info.size, info.modifiedNs, info.device, info.inode};
            LineNode* tail = end;
            result = readOpenFile(file.fd, info.size, out.style, fileName, windowFlags,
                                  uint64_t(UINT32_MAX) - counted, end, &tail, &count, &ending, &err,
                                  anchors);
            trimBuffer();
            if (result != Read::Whole && anchors) dropAnchorRun(*anchors);
            if (result == Read::NoMemory) {
                loadArenaEnd();
                out = ReadResult{};
                out.status = ReadStatus::NoMemory;
                out.first = end;
                return out;
            }
            if (result == Read::Whole && tail != end) {
                // The end line moves behind the last line read.
                out.first = end->next;
                out.first->prev = nullptr;
                tail->next = end;
                end->prev = tail;
                end->next = nullptr;
            }
        }
        if (result != Read::Whole) {
            out.disk = DiskStamp{};
            // Nothing of an unreadable file is kept: its window gets one empty line.
            out.status = ReadStatus::Unreadable;
            out.error = err;
            if (!*out.reason) out.reason = std::strerror(err);
            dropLinesAfter(end);
            count = 1;
            ending = LineEndLF;
        }
        loadArenaEnd();
    }
    if (count == 1) out.first = end;
    out.last = end;
    out.lines = uint32_t(count);
    out.lineEnd = ending;
    out.heldNul = rd.sawNul;
    return out;
}

LoadResult loadFile(Window* w, int mode, uint32_t windowFlags) {
    // Only a name that is plainly absent is a new file; one we may not even look at is not.
    bool isNew = fileMissing(w->file->name);
    const char* verb = isNew ? "New \xCD\xCD\xCD\xCD" : "Reading ";
    if (mode == 1) {
        platformWriteNormal("(Vorla 2.6) ");
        platformWriteNormal(verb);
        platformWriteNormal("\xCD\xCD\xCD\xCD\x10 ");
        platformWriteNormalName(w->file->name);
        platformWriteNormal(" \r\n");
    } else {
        char text[kNameMax + 96];
        showMessage(nameMessage(text, sizeof text,
                                isNew ? "(Vorla 2.6) New \xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\x10 %s "
                                      : "(Vorla 2.6) Reading \xCD\xCD\xCD\xCD\x10 %s ",
                                w->file->name));
    }
    w->file->flags &= ~FileNotLoaded;
    LoadResult load;
    // What the syntax colouring will know of the lines is made first: drawing allocates nothing.
    if (!syntaxPrepare(w->file)) {
        if (!isNew) w->file->flags |= FileUnread;   // as a read that ran out of memory
        load.result = ResultNoMemory;
        return load;
    }
    AnchorRun anchors{};
    ReadResult r = readLines(w->file->name, isNew, windowFlags, w->file->lineCount, &anchors);
    bool unreadable = r.status == ReadStatus::Unreadable;
    // Until the file has been read, no save may put the window's text in its place, not even
    // after the window was made writable.
    if (r.status == ReadStatus::Read) w->file->flags &= ~FileUnread;
    else if (!isNew) w->file->flags |= FileUnread;
    if (r.status == ReadStatus::NoMemory) {
        freeLineList(r.first);
        load.result = ResultNoMemory;
        return load;
    }
    w->file->lineCount += r.lines;
    bool looksBinary = !(windowFlags & WinBinary) && r.heldNul;
    char text[kNameMax + 160];
    if (unreadable) {
        w->flags |= WinReadOnly;
        load.notice = LoadNotice::Unreadable;
        std::memcpy(load.noticeName, w->file->name, sizeof load.noticeName);
        load.reason = r.reason;
        if (mode == 1) {
            platformWriteNormal("Cannot read ");
            platformWriteNormalName(w->file->name);
            platformWriteNormal(": ");
            platformWriteNormal(load.reason);
            platformWriteNormal("\r\n");
        }
        showError(loadNoticeText(load, text, sizeof text));
    } else if (const char* copy = rescueCopyOf(w->file->name)) {
        // Text an ended editor could not save: the user decides what becomes of it.
        load.notice = LoadNotice::Rescued;
        std::snprintf(load.noticeName, sizeof load.noticeName, "%s", copy);
        if (looksBinary) w->flags |= WinReadOnly;
        showMessage(loadNoticeText(load, text, sizeof text));
    } else if (looksBinary) {
        w->flags |= WinReadOnly;
        load.notice = LoadNotice::Binary;
        showMessage(loadNoticeText(load, text, sizeof text));
    }
    w->file->firstLine = w->curLine = r.first;
    w->file->lastLine = r.last;
    w->file->lineEnd = r.lineEnd;
    w->file->style = r.style;
    w->file->disk = r.disk;
    refreshTabWidth(w);   // (its lines are there: windows on it keep their offsets)
    adoptAnchors(r.first, anchors);
    syntaxForget(w->file);   // lines of its own now: nothing known of them yet
    return load;
}

bool loadDeferredFile(Window* w) {
    if (!(w->file->flags & FileNotLoaded)) return true;
    LoadResult load = loadFile(w, 0, w->flags);
    if (load.result == ResultNoMemory) {
        reportOutOfMemory();
        // The file was not read: show an empty read-only text so no save can replace it.
        LineNode* empty = allocLine(0);
        if (!empty) {
            w->file->flags |= FileNotLoaded;   // try again when memory is back
            return false;
        }
        w->file->firstLine = w->file->lastLine = w->curLine = empty;
        w->file->lineCount = 1;
        syntaxForget(w->file);
        w->flags |= WinReadOnly | WinRedraw;
    } else if (load.notice == LoadNotice::None) {
        displayFlags |= DispStatusDirty;
        drawStatusLine();
    }   // an unreadable or binary file keeps its notice on the message line until a key
    syncSiblingWindows(w);
    setCursor(w->cursorX, w->cursorY);
    return true;
}

int loadStandardInput(Window* w, const char* path) {
    platformWriteNormal("(Vorla 2.6) Reading \xCD\xCD\xCD\xCD\x10 standard input \r\n");
    w->file->flags &= ~(FileNotLoaded | FileUnread);
    AnchorRun anchors{};
    ReadResult r = readLines(path, 0, w->flags, w->file->lineCount, &anchors);
    if (r.status == ReadStatus::NoMemory) {
        freeLineList(r.first);
        return ResultNoMemory;
    }
    if (r.status == ReadStatus::Unreadable) {
        char text[320];
        std::snprintf(text, sizeof text, "Cannot read standard input: %s", r.reason);
        showError(text);
    }
    w->file->lineCount += r.lines;
    w->file->firstLine = w->curLine = r.first;
    w->file->lastLine = r.last;
    w->file->lineEnd = r.lineEnd;
    w->file->disk = DiskStamp{};
    w->file->changeState = r.lines > 1 || r.first->length ? 1 : 2;
    adoptAnchors(r.first, anchors);
    return ResultDone;
}

const char* loadNoticeText(const LoadResult& load, char* out, size_t size) {
    switch (load.notice) {
    case LoadNotice::Unreadable:
        return nameMessage(out, size, "Cannot read %s: %s", load.noticeName, load.reason);
    case LoadNotice::Binary: return kLooksBinary;
    case LoadNotice::Rescued: return nameMessage(out, size, kRescuedFormat, load.noticeName);
    default: return "";
    }
}

void resetLoading() {
    memFree(rd.buf);
    rd = Reader{};
}
