// File loading: a file on disk into a line list.
//
// Every list ends with the empty end line. Text files split at LF (a CR before it dropped);
// lines of any length load whole. Binary files are records of binaryLineLength bytes.
#pragma once
#include <cstdint>

#include "core/state.h"

// Reads fileName into a new list; adds its node count to *counter. 1, or 5 when out of memory
// (then *first holds the partial list for the caller to free). isNew: no file, one empty line.
// *lineEnd (may be null) receives the file's line end. A file that cannot be read: 2 with
// *first the empty list, errno set.
int readLines(uint32_t* counter, LineNode** first, LineNode** last, const char* fileName,
              int isNew, uint32_t windowFlags, LineEnd* lineEnd = nullptr);
// The next text line from the open file, in a buffer valid until the next call; null at end.
const char* nextTextLine(int startOfFile, int fd, uint32_t* lengthOut);
uint32_t expandTabs(char* out, const char* in, uint32_t length, uint32_t width);
// Announces and loads the window's file (mode 1: announcement on the normal screen at start-up).
// 1, or 5 when out of memory. A file that exists but cannot be read is reported and the window
// made read-only.
int loadFile(Window* w, int mode, uint32_t windowFlags);
void resetLoading();
