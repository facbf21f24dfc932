// File access for the layers above: what is at a name, opening and reading, directory listings,
// the owner's write permission, and the safe writer every file the editor writes goes through
// (texts, settings, key maps, macros, blocks). Failures return false or -1 with errno set, whose
// text (std::strerror) is what the user is shown.
//
// Safe writing never destroys the file on disk: the bytes go to a new file in the same
// directory (the old file's group, extended attributes, ACL and permission bits, or 0666 less the
// umask for a new file), which is synced, then the .bak is made from the old file when asked (a
// hard link, or a copy with the same attributes where links fail), and the new file is renamed
// over the name. A symbolic link is followed and the file it names is written. Where a rename
// would change the file's identity (several hard links, a directory the user may not write, a
// file owned by someone else), where the new file cannot be given all the old one has, and where
// the system refuses the rename (a file bind-mounted on its own: EBUSY, EXDEV, EPERM), the .bak is
// made first and the file is rewritten in place. Any failure leaves the old file as it was and
// says why.
//
// The new file's name is hidden and random: DIR/.NAME.vorla-PID-RANDOM~, created exclusively, so
// no one can take it in advance. A save killed midway (SIGKILL, a power cut) leaves it behind;
// the first save of NAME in a later run removes such a left-over of this user's whose process is
// gone.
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

// --- the fault seam ------------------------------------------------------------------------------
// Tests make file steps fail as a disk or a file system would (a bind mount that refuses the
// rename, a read-only file system, names taken in advance) without needing one. A fault applies
// to the names equal to `under` or inside it (every name when it is empty; names are compared as
// the steps are given them, so an absolute `under` matches absolute names) for its next `times`
// steps (every one while times < 0), until fileClearFaults. No allocation: the emergency copies
// go through it too.
enum class FileStep : uint8_t {
    Create,       // creating a new file exclusively (a temporary name, an emergency copy)
    Rename,       // giving a written file its name (rename, link)
    Attributes,   // giving a new file an extended attribute or its ACL
    Change,       // every step that changes the file system: the three above, making a directory,
                  // changing permission bits, opening to write, the question whether a file may
                  // be written (as on a read-only file system)
};
void fileInjectFault(FileStep step, int error, const char* under = "", int times = -1);
void fileClearFaults();
void resetFileAccess();   // no faults, and every target's left-overs searched for again
// The errno a fault gives this step on path, or 0 (and one step of its count used).
int fileFault(FileStep step, const char* path);

// A random part for a temporary name: kRandomPart letters and digits and a terminating zero, from
// the kernel's generator (the clock and the process where it has nothing). Async-signal-safe.
constexpr size_t kRandomPart = 8;
void fileRandomPart(char* out);
