// File access for the layers above: what is at a name, opening and reading, directory listings,
// the owner's write permission, and the safe writer every file the editor writes goes through
// (texts, settings, key maps, macros, blocks). Failures return false or -1 with errno set, whose
// text (std::strerror) is what the user is shown.
//
// Safe writing never destroys the file on disk: the bytes go to a new file in the same
// directory (the old file's permission bits, or 0666 less the umask), which is synced, then the
// .bak is made from the old file when asked (a hard link, or a copy where links fail), and the
// new file is renamed over the name. A symbolic link is followed and the file it names is
// written. Where a rename would change the file's identity (several hard links, a directory the
// user may not write, a file owned by someone else) the .bak is made first and the file is
// rewritten in place. Any failure leaves the old file as it was and says why.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/state.h"

enum class FileKind : uint8_t { Regular, Directory, Other };

// What a name or an open file is (symbolic links followed).
struct FileInfo {
    FileKind kind;
    long long size;
    bool ownerWritable;      // the owner's write permission bit
    uint64_t device, inode;  // the file's identity
    int64_t modifiedNs;      // last modification, nanoseconds since the epoch
};
bool fileInfo(const char* path, FileInfo* out);        // false (errno) when it cannot be seen
bool fileInfoOf(int fd, FileInfo* out);
bool fileExists(const char* path);
bool fileMissing(const char* path);                    // plainly absent (ENOENT, ENOTDIR)
bool fileMayRead(const char* path);                    // the user may read it (errno when not)
bool fileMayWrite(const char* path);                   // the user may write it (errno when not)
// Sets or clears the owner's write permission, the other bits kept; 0, or errno.
int fileSetOwnerWritable(const char* path, bool writable);
// The real path (links and "." ".." resolved) into out, kNameMax bytes; false (errno) when the
// name cannot be resolved or the result does not fit.
bool fileRealPath(const char* path, char* out);

// Opens for reading without ever blocking in open (a FIFO or device is opened non-blocking and
// stays so; a regular file reads normally, and is read ahead in order). fd, or -1 (errno set).
int fileOpenRead(const char* path);
// Opens for writing, created (0666 less the umask) when missing, never truncated, without
// blocking in open; fd, or -1 (errno set).
int fileOpenWrite(const char* path);
long fileReadSome(int fd, void* buffer, size_t n);     // one read; 0 at the end; -1 on error
long fileReadBytes(int fd, void* buffer, size_t n);    // loops until n or end; -1 on error
long long fileSizeOf(int fd);                          // -1 on error
bool fileIsRegular(int fd);                            // an ordinary file (not a FIFO, device...)
bool fileEndHere(int fd);                              // truncates at the current offset
void fileClose(int fd);
// Standard input for a window of its own ("-" on the command line): what it holds is copied into
// an anonymous file (a pipe can be read only once and is not an ordinary file), and when it was
// not the terminal, the terminal takes its place so that keys come from there. The copy's fd,
// read from its start through fileStandardInputPath; -1 (errno) when the copy failed or no
// terminal could be opened.
int fileTakeStandardInput();
// A name that opens that copy again ("/proc/self/fd/N").
const char* fileStandardInputPath(int fd);

// The names in a directory ("." and ".." included), one at a time; closes itself.
struct DirectoryReader {
    explicit DirectoryReader(const char* path);
    ~DirectoryReader();
    bool opened() const { return dir_ != nullptr; }
    const char* next();                                // null after the last name
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

private:
    void* dir_;
};

// One safe write: safeWriteBegin, any number of safeWriteBytes, then safeWriteCommit or
// safeWriteAbort (one of the two always, so the new file and any buffer are released).
struct SafeWriter {
    int fd = -1;
    int error = 0;                   // errno of the first failure, 0 while all is well
    int backupError = 0;             // errno of a .bak that could not be made (the save went on)
    bool inPlace = false;            // rewriting the file itself (identity must be kept)
    bool makeBackup = false;
    char target[kNameMax] = "";      // the file being replaced (symbolic links resolved)
    char temp[kNameMax] = "";        // the new file beside it (empty when in place)
    // In place the new bytes wait in memory (memAlloc) until the commit.
    char* held = nullptr;
    size_t heldBytes = 0, heldCapacity = 0;
};

bool safeWriteBegin(SafeWriter& sw, const char* path, bool makeBackup);
bool safeWriteBytes(SafeWriter& sw, const void* data, size_t n);   // loops; false on failure
// Sync, backup, rename; false on failure (old file kept). A .bak that cannot be made does not
// stop the save: backupError says why.
bool safeWriteCommit(SafeWriter& sw);
void safeWriteAbort(SafeWriter& sw);     // drops the new file
const char* safeWriteReason(const SafeWriter& sw);   // text of the failure
// The whole of a small file (settings, key maps, macros) in one call; sw tells why on failure.
bool safeWriteFile(SafeWriter& sw, const char* path, const void* data, size_t n, bool makeBackup);

// The copies written when the editor is ended from outside ("NAME.save"). System calls only: no
// allocation, no library formatting, so that a crash handler may write them too. The bytes go to a
// new file beside `path` (mode 0600: it may hold what the original kept private), which is synced
// and then given the name `path`, or where that name is taken (a copy kept from before, a file or
// a link of someone else's) the first free one of path.1 to path.99: nothing there is written over
// or followed.
struct RescueWriter {
    int fd = -1;
    int error = 0;                   // errno of the first failure
    char temp[kNameMax] = "";
    char target[kNameMax] = "";      // the name asked for; after the commit, the name given
};
bool rescueBegin(RescueWriter& rw, const char* path);
bool rescueBytes(RescueWriter& rw, const void* data, size_t n);
bool rescueCommit(RescueWriter& rw);   // false: the new file is gone and nothing else changed
void rescueAbort(RescueWriter& rw);
