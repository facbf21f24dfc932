// File loading: a file on disk into a line list.
//
// Every list ends with the empty end line. Text files split at LF (a CR before it dropped);
// lines of any length load whole. Binary files are records of binaryLineLength bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/codes.h"
#include "core/state.h"

struct AnchorRun;

// What readLines read. status Read: first..last is the new list (its node count in lines).
// NoMemory: first holds the partial list for the caller to free. Unreadable (no regular file,
// or a read failed): first and last are one empty line, error its errno (0 where none applies)
// and reason the text shown to the user. lineEnd: CR LF when the first line end of a text file
// is CR LF, else LF; a line that ends in the other one has otherEnd set, and lines without an end
// of their own (an unended last line, the end line) take lineEnd; a file without one (a new file)
// takes its .editorconfig's end_of_line. style: what the file's .editorconfig says (tabs were
// kept or expanded by it and the settings, config/filestyle.h). heldNul: a text-mode read met a
// NUL byte (the file is not text). disk: the file as it was opened (known and not present for a
// new file; unknown when it was not read).
enum class ReadStatus : uint8_t { Read, Unreadable, NoMemory };
struct ReadResult {
    ReadStatus status = ReadStatus::Read;
    LineNode* first = nullptr;
    LineNode* last = nullptr;
    uint32_t lines = 0;
    LineEnd lineEnd = LineEndLF;
    FileStyle style{};
    bool heldNul = false;
    DiskStamp disk{};
    int error = 0;
    const char* reason = "";   // "" unless Unreadable
};
// Reads fileName into a new list. isNew: no file, one empty line. counted: the lines the caller
// holds already (the new list may not take the total past UINT32_MAX). *anchors (may be null)
// gathers the new list's line index (text/lineindex.h); emptied unless the whole file was read.
ReadResult readLines(const char* fileName, int isNew, uint32_t windowFlags, uint32_t counted = 0,
                     AnchorRun* anchors = nullptr);
// The next text line from the open file, in a buffer valid until the next call; null at end
// (and on a read error or when the buffer cannot grow for a long line).
const char* nextTextLine(int startOfFile, int fd, uint32_t* lengthOut);
// Every tab becomes the spaces up to the next multiple of `width` columns, as expand(1) does (a
// byte a column; `utf8`: columns are the cells of UTF-8 text); width 0 keeps the tabs. out must
// hold length + tabs * (width - 1) bytes.
uint32_t expandTabs(char* out, const char* in, uint32_t length, uint32_t width, bool utf8 = false);
// What loadFile came to. result: ResultDone, or ResultNoMemory (the partial list freed, the
// window's lines and lineCount as they were). notice: what the load had to say beyond its
// announcement, with its name (the file, or its emergency copy) and reason.
enum class LoadNotice : uint8_t { None, Unreadable, Binary, Rescued };
struct LoadResult {
    int result = ResultDone;
    LoadNotice notice = LoadNotice::None;
    char noticeName[kNameMax] = "";
    const char* reason = "";   // Unreadable: why
};
// Announces and loads the window's file (mode 1: announcement on the normal screen at start-up).
// A file that exists but cannot be read is reported with its reason and the window gets one
// empty line and WinReadOnly. FileUnread stays set on the file until a load has read the file
// (also after running out of memory), so no save replaces a file that was not read. A file read
// in text mode that holds NUL bytes opens read-only with kLooksBinary on the message line: saving
// it as text would rewrite its bytes (the writable question can still allow it). The load also
// sets the window's disk stamp: the file as it was opened.
LoadResult loadFile(Window* w, int mode, uint32_t windowFlags);
constexpr const char* kLooksBinary = "Looks binary, so read-only: -B edits it byte for byte";
// A file with an emergency copy (files/rescue.h) opens with this notice; %s is the copy's name.
constexpr const char* kRescuedFormat = "Unsaved text was kept in %s";
// The load's notice fitted to the message line as it is now, in out: "Cannot read NAME: REASON"
// when the file was unreadable, kRescuedFormat with the copy's name, kLooksBinary, or "". For
// callers that redraw the status line after a load, so the notice stays in sight.
const char* loadNoticeText(const LoadResult& load, char* out, size_t size);
// Reads w's file when its load was deferred (FileNotLoaded), as the idle step does: the
// announcement, then the status line or the read error. false when memory ran out before w got
// any lines (reported; w stays deferred).
bool loadDeferredFile(Window* w);
// Reads the copy of standard input at path into w, which has no name: its text is on no disk,
// so the window is changed and a save asks for a name. ResultDone, or ResultNoMemory as for
// loadFile; an unreadable copy leaves one empty line and says why.
int loadStandardInput(Window* w, const char* path);
void resetLoading();
