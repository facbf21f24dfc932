// File saving: a window's lines back to its file, and the save commands.
#pragma once
#include <cstdint>

#include "core/state.h"
#include "text/linestore.h"

// Bytes of text gathered in the save's own buffer before each write (page-sized writes cost the
// kernel least); a line longer than that is written straight from the line.
constexpr uint32_t kSaveBlock = 262144;

// How a save or a write ended. Saved; Failed: a write failed (error its errno), the old file
// kept; Unread: the window's file was never read, so nothing was written; Declined: the file
// changed on disk and the user chose to keep it.
enum class SaveStatus : uint8_t { Saved, Failed, Unread, Declined };
struct SaveResult {
    SaveStatus status = SaveStatus::Saved;
    int error = 0;
    int backupError = 0;   // Saved: errno of a .bak that was asked for and not made; 0 when made
    // A failed saveFile: "Cannot save NAME: REASON" or "Not saved: NAME changed on disk", fitted
    // to the message line as it was when the save failed.
    char message[kNameMax + 512] = "";
};
// Why a save failed, as the user is shown it: the errno's text, or why nothing was written.
const char* saveFailureReason(const SaveResult& r);

// Writes the file safely (see files/fileio.h). Saved: changeState 2; the undo history stays, so
// the edits before the save can still be taken back. On failure an error naming the file and
// the reason is shown and the window stays changed.
SaveResult saveFile(Window* w);
// Why a window without a name (standard input's) is not saved by QuickSave or at exit.
constexpr const char* kNoFileName = "No file name: SaveFile (Alt-F S) asks for one";
const char* backupName(const char* fileName);   // name + ".bak"
uint32_t trimmedLength(const LineNode* line);
uint32_t compressIndent(char* out, const char* in, uint32_t length, uint32_t width);
void saveFileCommand(Window* w);
void quickSaveCommand(Window* w);
// Exit-time saving on the normal screen. Files answered N and files whose save failed stay
// changed; Esc at a question stops there (the files saved so far stay saved). Only ExitAllSaved
// lets the editor end.
enum ExitSaving : int { ExitAllSaved, ExitSaveFailed, ExitCancelled };
struct ExitResult {
    int outcome = ExitAllSaved;
    SaveResult failed;   // ExitSaveFailed: the last save that failed
};
ExitResult saveOnExit(Window* w, uint32_t command);
// Writes the lines from first on, each followed by LF, through the safe writer (no .bak):
// whole lines, or with width > 0 each line's characters that start in the columns [from, from +
// width) (cells as `layout` lays the lines out; none when the line is shorter). Saved, or Failed
// with the old file kept (no message composed: the caller says what it was writing).
SaveResult writeLineRun(const char* path, const LineNode* first, uint32_t from, uint32_t width,
                        CellLayout layout = CellLayout{false, 0});
