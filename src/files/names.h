// File names: normalisation, classification, attributes, checked opening, PATH and wildcards.
//
// "/" separates; names keep their case; a file's name (FileRecord::name) is the absolute path
// with "." and ".." removed (its directory resolved to its real path when it exists, kept as
// given, made absolute and normalised, when it does not). "~/" at the start of a name is the
// user's home.
// An option word (-R, -B, -RB, -BR and one space) may stand before a name.
#pragma once
#include <cstdint>

#include "core/state.h"

enum NameClass : int {
    NameBad = 0,        // empty, ends in "/", a directory, or not a regular file
    NameReadOnly = 1,   // exists, not writable by the user
    NameMissing = 2,
    NameWritable = 3,
};

// Normalises name (kNameMax bytes) in place, as a window's name: a leading option word dropped,
// "~/" expanded, made absolute. false when the normalised name would not fit, and then the name
// is kept as given (less its option word).
bool normaliseName(char* name);
// normaliseName into w->file->name and back into name, after taking a leading option word into
// w->flags (WinBinary also clears WinInsert).
bool setFileName(Window* w, char* name);
int checkFileName(const char* name);               // NameClass; never opens the file
// Read-only is the owner's write permission missing; directory is S_ISDIR. 0 when found, else
// errno (nothing is shown).
int getFileAttributes(const char* path, uint32_t* attributes);
// Read-only set: the owner's write permission removed. Clear: nothing to do when the user may
// already write the file, else the owner's write permission added. 0 on success, else errno.
int setFileAttributes(const char* path, uint32_t attributes);
constexpr uint32_t AttrReadOnly = 0x01, AttrDirectory = 0x10;
// True when the name exists but its text cannot be read: no read permission, or not a regular
// file. A missing name is not unreadable.
bool fileUnreadable(const char* path);
// Asks whether the read-only window is to become writable; on Y makes its file writable for the
// user. true when the window became writable. A file that could not be read stays read-only.
bool askWritable(Window* w);
// true when the open may go ahead: a missing file for writing, a regular file for reading, or an
// existing file the user agreed to overwrite (a read-only one is made writable first).
// Otherwise the reason is shown and false returned.
bool checkBeforeOpen(const char* path, bool forWrite);
// checkBeforeOpen, then the open: fd, or -1 ("error opening file: %s." when the open failed).
// For writing the file is not truncated: the caller writes from its start and ends it with
// fileEndHere (files/fileio.h). A writer that must leave the old file whole should it fail
// (every file the editor saves) calls checkBeforeOpen and then writes through the safe writer of
// files/fileio.h instead.
int openWithChecks(const char* path, bool forWrite);
// The name as it is when it exists, else the first directory of PATH (":"-separated) holding
// it; out holds kNameMax bytes. out, or null when not found.
char* findOnPath(const char* name, char* out);
// Command-line expansion, first (1) then next (0): the matches of the pattern's last component
// in its directory, in byte order, directories and hidden names left out, each as the
// pattern's directory part + the name. A name without wildcards, or one that exists, is taken
// literally. Nothing matched: the pattern itself once. Then null. Out of memory: reported, null.
// A match whose name would not fit is refused with reportNameTooLong.
char* expandWildcard(int first, const char* pattern, char* out);
char* directoryPart(char* out, const char* path);   // up to and including the last "/"
// DOS wildcard rules: `*` and `?` match within a name, "*.*" matches every name, a pattern ending
// in "." matches names without a dot. Hidden names (a leading ".") never match.
bool wildcardMatch(const char* pattern, const char* name);
uint32_t takeNameOptions(char* text);              // removes option words; WinBinary/WinReadOnly
// True when the name (after an option word and "~/") can be a window's name: its absolute,
// normalised form fits in kNameMax bytes. A name that does not is refused, never cut.
bool nameFits(const char* name);
// "File name too long: NAME" (the name, head + tail, cut from the left): on the message line,
// or, before the editor's screen is up (start-up), on the normal screen and kept for
// nameTooLongNotice.
void reportNameTooLong(const char* head, const char* tail = "");
// The last refusal made before the editor's screen was up, for the message line; "" when none.
const char* nameTooLongNotice();
// name with a leading "~/" replaced by the user's home (in out, kNameMax bytes), else name.
const char* expandUserHome(const char* name, char* out);
void resetNames();
