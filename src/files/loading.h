// File loading: a file on disk into a line list.
//
// Every list ends with the empty end line. Text files split at LF (a CR before it dropped);
// lines of any length load whole. Binary files are records of binaryLineLength bytes.
#pragma once
#include <cstdint>

#include "core/state.h"

struct AnchorRun;

// Reads fileName into a new list; adds its node count to *counter. ResultDone, or ResultNoMemory
// (then *first holds the partial list for the caller to free). isNew: no file, one empty line.
// *lineEnd (may be null) receives the file's line end: CR LF when the first line end of a text
// file is CR LF, else LF. A file that cannot be read (or is no regular file) gives ResultDone
// with *first and *last one empty line (counted), errno set and readFailureReason() saying why.
// *anchors (may be null) gathers the new list's line index (text/lineindex.h); emptied unless the
// whole file was read.
int readLines(uint32_t* counter, LineNode** first, LineNode** last, const char* fileName,
              int isNew, uint32_t windowFlags, LineEnd* lineEnd = nullptr,
              AnchorRun* anchors = nullptr);
// Why the last readLines could not read its file, as shown to the user; empty when it could.
const char* readFailureReason();
// The next text line from the open file, in a buffer valid until the next call; null at end
// (and on a read error or when the buffer cannot grow for a long line).
const char* nextTextLine(int startOfFile, int fd, uint32_t* lengthOut);
// Every tab becomes `width` spaces, wherever it stands; width 0 keeps the tabs. out must hold
// length + tabs * (width - 1) bytes.
uint32_t expandTabs(char* out, const char* in, uint32_t length, uint32_t width);
// True when the last text-mode readLines met a NUL byte: the file is not text.
bool lastReadHeldNul();
// Announces and loads the window's file (mode 1: announcement on the normal screen at start-up).
// ResultDone, or ResultNoMemory (the partial list freed, the window's lines and lineCount as they
// were). A file that exists but cannot be read is reported with its reason and the window gets
// one empty line and WinReadOnly. FileUnread stays set on the file until a load has read the
// file (also after running out of memory), so no save replaces a file that was not read. A file
// read in text mode that holds NUL bytes opens read-only with kLooksBinary on the message line:
// saving it as text would rewrite its bytes (the writable question can still allow it).
int loadFile(Window* w, int mode, uint32_t windowFlags);
constexpr const char* kLooksBinary = "Looks binary, so read-only: -B edits it byte for byte";
// A file with an emergency copy (files/rescue.h) opens with this notice; %s is the copy's name.
constexpr const char* kRescuedFormat = "Unsaved text was kept in %s";
// What the last loadFile had to say beyond its announcement: "Cannot read NAME: REASON" when the
// file was unreadable, the emergency copy found for it (kRescuedFormat), kLooksBinary, or "".
// The load also sets the window's disk stamp: the file as it was opened. For callers that redraw the status line after a
// load, so the notice stays in sight.
const char* loadNoticeText();
// Reads w's file when its load was deferred (FileNotLoaded), as the idle step does: the
// announcement, then the status line or the read error. false when memory ran out before w got
// any lines (reported; w stays deferred).
bool loadDeferredFile(Window* w);
void resetLoading();
