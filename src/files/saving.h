// File saving: a window's lines back to its file, and the save commands.
#pragma once
#include <cstdint>

#include "core/state.h"

// Bytes of text gathered in screenBuffer before each write (page-sized writes cost the kernel
// least); a line longer than that is written straight from the line.
constexpr uint32_t kSaveBlock = 262144;

// Writes the file safely (see files/fileio.h). true on success: changeState 2 and the undo
// history discarded. On failure an error naming the file and the reason is shown and the
// window stays changed.
bool saveFile(Window* w);
const char* backupName(const char* fileName);   // name + ".bak"
uint32_t trimmedLength(const LineNode* line);
uint32_t compressIndent(char* out, const char* in, uint32_t length, uint32_t width);
void saveFileCommand(Window* w);
void quickSaveCommand(Window* w);
// Exit-time saving on the normal screen. Files answered N and files whose save failed stay
// changed; Esc at a question stops there (the files saved so far stay saved). Only ExitAllSaved
// lets the editor end.
enum ExitSaving : int { ExitAllSaved, ExitSaveFailed, ExitCancelled };
int saveOnExit(Window* w, uint32_t command);
// Why the last save that succeeded made no .bak although one was asked for; "" when it did.
const char* backupFailure();
// "Cannot save NAME: REASON" of the last failed save, fitted to the message line.
const char* saveFailureText();
// Writes the lines from first on, each followed by LF, through the safe writer (no .bak):
// whole lines, or with width > 0 each line's characters that start in the columns [from, from +
// width) (cells of UTF-8 text with `utf8`, else bytes; none when the line is shorter). false on
// failure, the old file kept: writeFailureReason.
bool writeLineRun(const char* path, const LineNode* first, uint32_t from, uint32_t width,
                  bool utf8 = false);
const char* writeFailureReason();   // why the last write or save failed
