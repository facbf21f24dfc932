// File access and the safe writer.
#include "platform/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "platform/dirs.h"

// --- the fault seam ------------------------------------------------------------------------------

namespace {
struct Fault {
    FileStep step;
    int error;
    int times;
    char under[kNameMax];
};
constexpr int kMaxFaults = 8;
Fault faults[kMaxFaults];
int faultCount = 0;

// The targets whose directory was searched for left-overs (see removeLeftOvers).
constexpr int kSearchedMax = 64;
uint64_t searched[kSearchedMax];
int searchedCount = 0, searchedNext = 0;

bool isUnder(const char* path, const char* under) {
    size_t n = std::strlen(under);
    if (n == 0) return true;
    return std::strncmp(path, under, n) == 0 &&
           (path[n] == 0 || path[n] == '/' || under[n - 1] == '/');
}
}  // namespace

void fileInjectFault(FileStep step, int error, const char* under, int times) {
    if (faultCount == kMaxFaults) return;
    Fault& f = faults[faultCount++];
    f.step = step;
    f.error = error;
    f.times = times;
    std::snprintf(f.under, sizeof f.under, "%s", under ? under : "");
}

void fileClearFaults() { faultCount = 0; }

void resetFileAccess() {
    fileClearFaults();
    searchedCount = searchedNext = 0;
}

int fileFault(FileStep step, const char* path) {
    for (int i = 0; i < faultCount; i++) {
        Fault& f = faults[i];
        if (f.times == 0 || (f.step != step && f.step != FileStep::Change) || !isUnder(path, f.under))
            continue;
        if (f.times > 0) f.times--;
        return f.error;
    }
    return 0;
}

void fileRandomPart(char* out) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char raw[kRandomPart];
    if (getrandom(raw, sizeof raw, GRND_NONBLOCK) != ssize_t(sizeof raw)) {
        // No entropy to be had yet: the clock, the process and a count still differ from one
        // try to the next, and the names are created exclusively all the same.
        static uint64_t count = 0;
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        uint64_t x = uint64_t(ts.tv_sec) * 1000000007u ^ uint64_t(ts.tv_nsec) ^
                     (uint64_t(getpid()) << 40) ^ (++count * 0x9E3779B97F4A7C15ull);
        for (unsigned char& b : raw) {
            x += 0x9E3779B97F4A7C15ull;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            b = static_cast<unsigned char>(z ^ (z >> 31));
        }
    }
    for (size_t i = 0; i < kRandomPart; i++) out[i] = kDigits[raw[i] % (sizeof kDigits - 1)];
    out[kRandomPart] = 0;
}

namespace {
// The system calls that change the file system, each through the seam.
int openNew(const char* name, int flags, mode_t mode) {
    if (int e = fileFault(FileStep::Create, name)) {
        errno = e;
        return -1;
    }
    return open(name, flags | O_CREAT | O_EXCL, mode);
}

int renameTo(const char* from, const char* to) {
    if (int e = fileFault(FileStep::Rename, to)) {
        errno = e;
        return -1;
    }
    return rename(from, to);
}

int linkTo(const char* from, const char* to) {
    if (int e = fileFault(FileStep::Rename, to)) {
        errno = e;
        return -1;
    }
    return link(from, to);
}

bool mayWrite(const char* path) {
    if (int e = fileFault(FileStep::Change, path)) {
        errno = e;
        return false;
    }
    return access(path, W_OK) == 0;
}

void describeStat(const struct stat& st, FileInfo* out) {
    out->kind = S_ISREG(st.st_mode) ? FileKind::Regular
                : S_ISDIR(st.st_mode) ? FileKind::Directory
                                      : FileKind::Other;
    out->size = (long long)st.st_size;
    out->ownerWritable = st.st_mode & S_IWUSR;
    out->device = uint64_t(st.st_dev);
    out->inode = uint64_t(st.st_ino);
    out->modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// A regular file goes back to blocking reads (where the flag means nothing anyway).
void blockingWhenRegular(int fd) {
    if (fileIsRegular(fd)) {
        int fl = fcntl(fd, F_GETFL);
        if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
}
}  // namespace

bool fileInfo(const char* path, FileInfo* out) {
    struct stat st;
    if (stat(path, &st) != 0) return false;
    describeStat(st, out);
    return true;
}

bool fileInfoOf(int fd, FileInfo* out) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    describeStat(st, out);
    return true;
}

bool fileMissing(const char* path) {
    return access(path, F_OK) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool fileMayRead(const char* path) { return access(path, R_OK) == 0; }
bool fileMayWrite(const char* path) { return mayWrite(path); }

int fileSetOwnerWritable(const char* path, bool writable) {
    if (int e = fileFault(FileStep::Change, path)) return e;
    struct stat st;
    if (stat(path, &st) != 0) return errno ? errno : ENOENT;
    mode_t mode = st.st_mode & 07777;
    mode = writable ? (mode | S_IWUSR) : (mode & ~S_IWUSR);
    return chmod(path, mode) == 0 ? 0 : errno;
}

bool fileRealPath(const char* path, char* out) {
    char* real = realpath(path, nullptr);
    if (!real) return false;
    size_t n = std::strlen(real);
    bool fits = n < kNameMax;
    if (fits) std::memcpy(out, real, n + 1);
    std::free(real);
    if (!fits) errno = ENAMETOOLONG;
    return fits;
}

int fileOpenRead(const char* path) {
    // Non-blocking open: a FIFO without a writer must not hang the editor.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    blockingWhenRegular(fd);
    if (fileIsRegular(fd)) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

int fileOpenWrite(const char* path) {
    // Not truncated here: the old bytes stay until the caller has written the new ones.
    if (int e = fileFault(FileStep::Change, path)) {
        errno = e;
        return -1;
    }
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd >= 0) blockingWhenRegular(fd);
    return fd;
}

long fileReadSome(int fd, void* buffer, size_t n) {
    for (;;) {
        ssize_t r = read(fd, buffer, n);
        if (r >= 0 || errno != EINTR) return long(r);
    }
}

DirectoryReader::DirectoryReader(const char* path) : dir_(opendir(path)) {}

DirectoryReader::~DirectoryReader() {
    if (dir_) closedir(static_cast<DIR*>(dir_));
}

const char* DirectoryReader::next() {
    if (!dir_) return nullptr;
    struct dirent* e = readdir(static_cast<DIR*>(dir_));
    return e ? e->d_name : nullptr;
}

long fileReadBytes(int fd, void* buffer, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, static_cast<char*>(buffer) + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += size_t(r);
    }
    return long(got);
}

long long fileSizeOf(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? (long long)st.st_size : -1;
}

bool fileIsRegular(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool fileEndHere(int fd) {
    off_t at = lseek(fd, 0, SEEK_CUR);
    return at >= 0 && ftruncate(fd, at) == 0;
}

void fileClose(int fd) {
    if (fd >= 0) close(fd);
}

int fileTakeStandardInput() {
    int copy = memfd_create("vorla-stdin", MFD_CLOEXEC);
    if (copy < 0) return -1;
    if (!isatty(0)) {
        char buffer[65536];
        for (;;) {
            ssize_t n = read(0, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (n == 0) break;
            for (ssize_t done = 0; done < n;) {
                ssize_t w = write(copy, buffer + done, size_t(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) {
                    int e = errno;
                    close(copy);
                    errno = e;
                    return -1;
                }
                done += w;
            }
        }
        int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
        if (tty < 0 || dup2(tty, 0) < 0) {
            int e = errno;
            if (tty >= 0) close(tty);
            close(copy);
            errno = e;
            return -1;
        }
        close(tty);
    }
    return copy;
}

const char* fileStandardInputPath(int fd) {
    static char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return path;
}

bool fileExists(const char* path) { return access(path, F_OK) == 0; }

// --- the safe writer ----------------------------------------------------------------------------

namespace {
// Maximum number of symbolic links followed, as the kernel does.
constexpr int kMaxLinkHops = 40;

bool copyName(char* out, const char* a, const char* b = "", const char* c = "") {
    int n = std::snprintf(out, kNameMax, "%s%s%s", a, b, c);
    return n >= 0 && size_t(n) < kNameMax;
}

// The directory holding `path` ("." for a bare name, "/" for a name in the root).
void directoryOf(const char* path, char* out) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        std::strcpy(out, ".");
        return;
    }
    size_t n = slash == path ? 1 : size_t(slash - path);
    std::memcpy(out, path, n);
    out[n] = 0;
}

const char* baseOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Follows symbolic links from `path` to the file they finally name (which may not exist yet).
int resolveLinks(const char* path, char* out) {
    if (!copyName(out, path)) return ENAMETOOLONG;
    for (int hops = 0;; hops++) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        if (hops == kMaxLinkHops) return ELOOP;
        char link[kNameMax];
        ssize_t n = readlink(out, link, sizeof link - 1);
        if (n < 0) return errno;
        link[n] = 0;
        char next[kNameMax];
        if (link[0] == '/') {
            std::strcpy(next, link);
        } else {
            const char* slash = std::strrchr(out, '/');
            size_t keep = slash ? size_t(slash - out + 1) : 0;
            if (keep + size_t(n) >= kNameMax) return ENAMETOOLONG;
            std::memcpy(next, out, keep);
            std::memcpy(next + keep, link, size_t(n) + 1);
        }
        std::strcpy(out, next);
    }
}

// Temporary names: DIR/.BASE.vorla-PID-RANDOM~, BASE being the name of the file they are for,
// cut so that the whole fits one directory entry.
constexpr size_t kTempBaseMax = 200;
constexpr char kTempMark[] = ".vorla-";

void tempBaseOf(const char* near, char* base) {
    const char* b = baseOf(near);
    size_t n = std::min(std::strlen(b), kTempBaseMax);
    std::memcpy(base, b, n);
    base[n] = 0;
}

// Creates a new hidden file beside `near`, named after it and this process so that a left-over
// one tells whose it was, with a random part so that no one can take the name in advance; its
// name goes to `name`. fd or -1 with errno set.
int createBeside(const char* near, mode_t mode, char* name) {
    char dir[kNameMax];
    directoryOf(near, dir);
    char base[kTempBaseMax + 1];
    tempBaseOf(near, base);
    for (int attempt = 0; attempt < 100; attempt++) {
        char random[kRandomPart + 1];
        fileRandomPart(random);
        int n = std::snprintf(name, kNameMax, "%s/.%s%s%ld-%s~", dir, base, kTempMark,
                              long(getpid()), random);
        if (n < 0 || size_t(n) >= kNameMax) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int fd = openNew(name, O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// A temporary name createBeside gave for `base` whose process is gone (a save killed midway).
bool leftOverOf(const char* entry, const char* base) {
    size_t n = std::strlen(base), mark = sizeof kTempMark - 1;
    if (entry[0] != '.' || std::strncmp(entry + 1, base, n) != 0) return false;
    const char* p = entry + 1 + n;
    if (std::strncmp(p, kTempMark, mark) != 0) return false;
    p += mark;
    long long pid = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 10; p++, digits++) pid = pid * 10 + (*p - '0');
    if (digits == 0 || *p++ != '-') return false;
    // The random part (or the count that names of earlier versions carried).
    size_t part = 0;
    for (; part < kRandomPart && std::isalnum(static_cast<unsigned char>(p[part])); part++) {
    }
    if (part == 0 || p[part] != '~' || p[part + 1] != 0) return false;
    if (pid <= 0 || pid > INT_MAX || pid == getpid()) return false;
    return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Whether the target's directory was searched for left-overs before (by its name's hash; else it
// is noted now): once a file and process is enough, since only a process killed while it saved
// leaves one, and a directory of many thousand names takes a while to read.
bool searchedBefore(const char* target) {
    uint64_t h = 14695981039346656037ull;
    for (const char* p = target; *p; p++) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    for (int i = 0; i < searchedCount; i++)
        if (searched[i] == h) return true;
    searched[searchedNext] = h;
    searchedNext = (searchedNext + 1) % kSearchedMax;
    if (searchedCount < kSearchedMax) searchedCount++;
    return false;
}

// Removes the left-over temporary files of this user's for the target and for its .bak, at the
// first save of the target.
void removeLeftOvers(const char* target) {
    if (searchedBefore(target)) return;
    char dir[kNameMax], base[kTempBaseMax + 1], bakBase[kTempBaseMax + 1], bak[kNameMax];
    directoryOf(target, dir);
    tempBaseOf(target, base);
    bakBase[0] = 0;
    if (copyName(bak, target, ".bak")) tempBaseOf(bak, bakBase);
    DIR* d = opendir(dir);
    if (!d) return;
    while (struct dirent* e = readdir(d)) {
        if (!leftOverOf(e->d_name, base) && !(bakBase[0] && leftOverOf(e->d_name, bakBase)))
            continue;
        char full[kNameMax];
        struct stat st;
        if (copyName(full, dir, "/", e->d_name) && lstat(full, &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == geteuid() && !fileFault(FileStep::Change, full))
            unlink(full);
    }
    closedir(d);
}

// Extended attributes on their way from the old file to the new one (the kernel's limits).
constexpr size_t kAttributeListMax = 65536, kAttributeMax = 65536;
constexpr char kAclName[] = "system.posix_acl_access";
char attributeNames[kAttributeListMax];
char attributeValue[kAttributeMax], attributeThere[kAttributeMax];

// Gives the new file `fd` (named `name`) every extended attribute of `from`, its ACL among them,
// and takes off an ACL that `from` has not (one the directory's default ACL gave it). 0, or the
// errno of the first that could not be given.
int copyAttributes(const char* from, int fd, const char* name) {
    ssize_t n = llistxattr(from, attributeNames, sizeof attributeNames);
    if (n < 0 && errno != ENOTSUP) return errno;
    bool hadAcl = false;
    for (ssize_t i = 0; i < n; i += ssize_t(std::strlen(attributeNames + i)) + 1) {
        const char* key = attributeNames + i;
        if (std::strcmp(key, kAclName) == 0) hadAcl = true;
        ssize_t v = lgetxattr(from, key, attributeValue, sizeof attributeValue);
        if (v < 0 && errno == ENODATA) continue;   // gone meanwhile
        if (v < 0) return errno;
        if (int e = fileFault(FileStep::Attributes, name)) return e;
        if (fsetxattr(fd, key, attributeValue, size_t(v), 0) == 0) continue;
        int e = errno;
        // One the system gives every new file alike (a security label) is there already.
        ssize_t m = fgetxattr(fd, key, attributeThere, sizeof attributeThere);
        if (m == v && std::memcmp(attributeValue, attributeThere, size_t(v)) == 0) continue;
        return e;
    }
    if (!hadAcl && fgetxattr(fd, kAclName, nullptr, 0) >= 0) {
        if (int e = fileFault(FileStep::Attributes, name)) return e;
        if (fremovexattr(fd, kAclName) != 0) return errno;
    }
    return 0;
}

// Makes the new file `fd` (named `name`) look like the old file `from` (whose stat is `st`)
// beyond its bytes: its group first (chown may clear the set-id bits), its extended attributes
// and ACL, then its permission bits. 0, or the errno of what could not be given: a file that
// others could read more of than of the old one is never the result.
int makeLikeOld(int fd, const char* name, const char* from, const struct stat& st) {
    struct stat mine;
    if (fstat(fd, &mine) != 0) return errno;
    if (mine.st_gid != st.st_gid) {
        if (int e = fileFault(FileStep::Attributes, name)) return e;
        if (fchown(fd, uid_t(-1), st.st_gid) != 0) return errno;
    }
    if (int e = copyAttributes(from, fd, name)) return e;
    if (fchmod(fd, st.st_mode & 07777) != 0) return errno;
    if (fstat(fd, &mine) != 0) return errno;
    return (mine.st_mode & 07777) == (st.st_mode & 07777) ? 0 : EPERM;
}

bool writeAll(int fd, const char* p, size_t n, int* error) {
    while (n > 0) {
        ssize_t r = write(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            *error = r < 0 ? errno : ENOSPC;
            return false;
        }
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool pwriteAll(int fd, const char* p, size_t n, off_t at, int* error) {
    while (n > 0) {
        ssize_t r = pwrite(fd, p, n, at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            *error = r < 0 ? errno : ENOSPC;
            return false;
        }
        p += r;
        n -= size_t(r);
        at += r;
    }
    return true;
}

bool preadAll(int fd, char* p, size_t n) {
    off_t at = 0;
    while (n > 0) {
        ssize_t r = pread(fd, p, n, at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
        at += r;
    }
    return true;
}

void syncDirectoryOf(const char* path) {
    char dir[kNameMax];
    directoryOf(path, dir);
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// A copy of `from` (group, attributes, bits and times kept) as `to`, through a new file renamed
// into place. 0, or the errno of the step that failed.
int copyFile(const char* from, const char* to) {
    int in = open(from, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return errno;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        int e = errno ? errno : EINVAL;
        close(in);
        return e;
    }
    char temp[kNameMax];
    int out = createBeside(to, 0600, temp);
    if (out < 0) {
        int e = errno;
        close(in);
        return e;
    }
    char buf[65536];
    int error = 0;
    for (;;) {
        ssize_t r = read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) error = errno;
        if (r <= 0) break;
        if (!writeAll(out, buf, size_t(r), &error)) break;
    }
    close(in);
    if (!error) error = makeLikeOld(out, temp, from, st);
    if (!error) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
        if (fsync(out) != 0) error = errno;
    }
    if (close(out) != 0 && !error) error = errno;
    if (!error && renameTo(temp, to) != 0) error = errno;
    if (error) unlink(temp);
    return error;
}

// The .bak beside the target: a second name for the old file where that can be had (the rename
// that follows then leaves the old file to it), else a copy. A failure leaves no .bak and is no
// error of the save; its errno is returned (0 when the .bak was made).
int makeBackupOf(const char* target, bool mayLink) {
    char bak[kNameMax];
    if (!copyName(bak, target, ".bak")) return ENAMETOOLONG;
    if (mayLink) {
        char temp[kNameMax];
        int fd = createBeside(bak, 0600, temp);
        if (fd >= 0) {
            close(fd);
            unlink(temp);
            if (linkTo(target, temp) == 0) {
                if (renameTo(temp, bak) == 0) return 0;
                unlink(temp);
            }
        }
    }
    return copyFile(target, bak);
}

void releaseHeld(SafeWriter& sw) {
    memFree(sw.held);
    sw.held = nullptr;
    sw.heldBytes = sw.heldCapacity = 0;
}

bool fail(SafeWriter& sw, int error) {
    if (!sw.error) sw.error = error ? error : EIO;
    safeWriteAbort(sw);
    return false;
}

// Rewrites the open target with the held bytes, keeping its identity. Space is reserved before
// the first byte changes; should a write fail all the same, the old bytes are put back.
bool commitInPlace(SafeWriter& sw) {
    struct stat st;
    if (fstat(sw.fd, &st) != 0) return fail(sw, errno);
    size_t newSize = sw.heldBytes, oldSize = size_t(st.st_size);
    struct rlimit lim;
    if (getrlimit(RLIMIT_FSIZE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY &&
        newSize > lim.rlim_cur)
        return fail(sw, EFBIG);
    if (newSize > oldSize && fallocate(sw.fd, FALLOC_FL_KEEP_SIZE, 0, off_t(newSize)) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        return fail(sw, errno);
    if (sw.makeBackup) sw.backupError = makeBackupOf(sw.target, false);

    bool readable = (fcntl(sw.fd, F_GETFL) & O_ACCMODE) == O_RDWR;
    char* old = static_cast<char*>(memAlloc(readable ? oldSize : 0));
    if (!old) return fail(sw, ENOMEM);
    if (readable && !preadAll(sw.fd, old, oldSize)) {
        int e = errno ? errno : EIO;
        memFree(old);
        return fail(sw, e);
    }
    int error = 0;
    bool ok = pwriteAll(sw.fd, sw.held, newSize, 0, &error);
    if (ok && newSize < oldSize && ftruncate(sw.fd, off_t(newSize)) != 0) {
        ok = false;
        error = errno;
    }
    if (ok && fsync(sw.fd) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok && readable) {
        int ignored = 0;
        if (pwriteAll(sw.fd, old, oldSize, 0, &ignored) && ftruncate(sw.fd, off_t(oldSize)) == 0)
            fsync(sw.fd);
    }
    memFree(old);
    if (!ok) return fail(sw, error);
    int fd = sw.fd;
    sw.fd = -1;
    releaseHeld(sw);
    if (close(fd) != 0) {
        sw.error = errno;
        return false;
    }
    return true;
}

// The target opened to be rewritten in place. Read access serves the way back should the
// rewrite fail; a file the user may write but not read is rewritten without it.
int openToRewrite(const char* target) {
    if (int e = fileFault(FileStep::Change, target)) {
        errno = e;
        return -1;
    }
    int fd = open(target, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == EACCES) fd = open(target, O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    return fd;
}

bool sameInode(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The system refused to rename the synced new file over the target: its bytes are taken back
// into memory and the target is rewritten in place, with the same guarantees.
bool rewriteInsteadOfRename(SafeWriter& sw) {
    char bak[kNameMax];
    if (sw.makeBackup && copyName(bak, sw.target, ".bak")) {
        // A .bak made as a second name of the old file would change with it: a copy replaces
        // it. One made as a copy stands.
        if (sameInode(bak, sw.target)) unlink(bak);
        else if (!sw.backupError) sw.makeBackup = false;
    }
    int in = open(sw.temp, O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(sw, errno);
    long long size = fileSizeOf(in);
    size_t n = size > 0 ? size_t(size) : 0;
    sw.held = static_cast<char*>(memAlloc(n ? n : 1));
    if (size < 0 || !sw.held) {
        int e = size < 0 ? errno : ENOMEM;
        close(in);
        return fail(sw, e);
    }
    sw.heldCapacity = n ? n : 1;
    bool got = preadAll(in, sw.held, n);
    int e = errno;
    close(in);
    if (!got) return fail(sw, e ? e : EIO);
    sw.heldBytes = n;
    unlink(sw.temp);
    sw.temp[0] = 0;
    sw.inPlace = true;
    sw.fd = openToRewrite(sw.target);
    if (sw.fd < 0) return fail(sw, errno);
    return commitInPlace(sw);
}
}  // namespace

bool safeWriteBegin(SafeWriter& sw, const char* path, bool makeBackup) {
    safeWriteAbort(sw);
    sw.error = 0;
    sw.backupError = 0;
    sw.inPlace = false;
    sw.makeBackup = makeBackup;
    sw.target[0] = sw.temp[0] = 0;
    if (!path || !path[0]) return fail(sw, ENOENT);
    if (int e = resolveLinks(path, sw.target)) return fail(sw, e);

    struct stat st;
    bool exists = stat(sw.target, &st) == 0;
    if (!exists && errno != ENOENT) return fail(sw, errno);
    if (exists && S_ISDIR(st.st_mode)) return fail(sw, EISDIR);
    if (exists && !S_ISREG(st.st_mode)) return fail(sw, ENOTSUP);
    // A rename could replace a file the user may not write; that protection is the file's own.
    if (exists && !mayWrite(sw.target)) return fail(sw, errno);
    if (exists) {
        char dir[kNameMax];
        directoryOf(sw.target, dir);
        sw.inPlace = st.st_nlink > 1 || st.st_uid != geteuid() || !mayWrite(dir);
    }
    if (!sw.inPlace) {
        removeLeftOvers(sw.target);
        sw.fd = createBeside(sw.target, exists ? 0600 : 0666, sw.temp);
        if (sw.fd < 0) {
            sw.temp[0] = 0;
            return fail(sw, errno);
        }
        // The new file must look like the old one; what cannot be given to it keeps the old
        // file instead, rewritten in place.
        if (exists && makeLikeOld(sw.fd, sw.temp, sw.target, st) != 0) {
            close(sw.fd);
            sw.fd = -1;
            unlink(sw.temp);
            sw.temp[0] = 0;
            sw.inPlace = true;
        }
    }
    if (sw.inPlace) {
        // Opened now so that a file the user may not write fails before any work is done;
        // nothing is written to it before the commit.
        sw.fd = openToRewrite(sw.target);
        if (sw.fd < 0) return fail(sw, errno);
    }
    return true;
}

// A failed write drops the new file at once; the commit that follows reports the failure.
bool safeWriteBytes(SafeWriter& sw, const void* data, size_t n) {
    if (sw.error || sw.fd < 0) return fail(sw, EBADF);
    if (n == 0) return true;
    if (!sw.inPlace) {
        int error = 0;
        if (writeAll(sw.fd, static_cast<const char*>(data), n, &error)) return true;
        return fail(sw, error);
    }
    if (n > sw.heldCapacity - sw.heldBytes) {
        size_t want = sw.heldCapacity ? sw.heldCapacity : 65536;
        while (want - sw.heldBytes < n) {
            if (want > SIZE_MAX / 2) return fail(sw, ENOMEM);
            want *= 2;
        }
        char* grown = static_cast<char*>(memRealloc(sw.held, want));
        if (!grown) return fail(sw, ENOMEM);
        sw.held = grown;
        sw.heldCapacity = want;
    }
    std::memcpy(sw.held + sw.heldBytes, data, n);
    sw.heldBytes += n;
    return true;
}

bool safeWriteCommit(SafeWriter& sw) {
    if (sw.error || sw.fd < 0) return fail(sw, EBADF);
    if (sw.inPlace) return commitInPlace(sw);
    if (fsync(sw.fd) != 0) return fail(sw, errno);
    int fd = sw.fd;
    sw.fd = -1;
    if (close(fd) != 0) return fail(sw, errno);
    struct stat st;
    if (sw.makeBackup && stat(sw.target, &st) == 0 && S_ISREG(st.st_mode))
        sw.backupError = makeBackupOf(sw.target, true);
    if (renameTo(sw.temp, sw.target) != 0) {
        // A name the system will not replace: a file bind-mounted on its own (as containers
        // mount /etc/hosts), an immutable one. Rewriting it in place keeps it.
        if (errno == EBUSY || errno == EXDEV || errno == EPERM) return rewriteInsteadOfRename(sw);
        return fail(sw, errno);
    }
    sw.temp[0] = 0;
    syncDirectoryOf(sw.target);
    return true;
}

void safeWriteAbort(SafeWriter& sw) {
    if (sw.fd >= 0) close(sw.fd);
    sw.fd = -1;
    if (sw.temp[0]) unlink(sw.temp);
    sw.temp[0] = 0;
    releaseHeld(sw);
}

const char* safeWriteReason(const SafeWriter& sw) {
    return sw.error ? std::strerror(sw.error) : "no error";
}

bool safeWriteFile(SafeWriter& sw, const char* path, const void* data, size_t n, bool makeBackup) {
    return safeWriteBegin(sw, path, makeBackup) && safeWriteBytes(sw, data, n) &&
           safeWriteCommit(sw);
}

// --- the rescue writer ------------------------------------------------------------------------

namespace {

bool rescueFail(RescueWriter& rw, int error) {
    if (!rw.error) rw.error = error ? error : EIO;
    rescueAbort(rw);
    return false;
}
}  // namespace

bool rescueBegin(RescueWriter& rw, const char* path) {
    rw.fd = -1;
    rw.error = 0;
    rw.temp[0] = rw.target[0] = 0;
    size_t n = 0;
    if (!path || !path[0] || !appendName(rw.target, &n, path)) return rescueFail(rw, ENAMETOOLONG);
    // The new file beside the target, named after it and this process, with a random part.
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        char random[kRandomPart + 1];
        fileRandomPart(random);
        size_t t = 0;
        if (!appendName(rw.temp, &t, path) || !appendName(rw.temp, &t, ".vorla-") ||
            !appendDecimal(rw.temp, &t, (unsigned long)getpid()) || !appendName(rw.temp, &t, "-") ||
            !appendName(rw.temp, &t, random) || !appendName(rw.temp, &t, "~")) {
            rw.temp[0] = 0;
            return rescueFail(rw, ENAMETOOLONG);
        }
        rw.fd = openNew(rw.temp, O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (rw.fd >= 0) return true;
        if (errno != EEXIST) {
            int e = errno;
            rw.temp[0] = 0;
            return rescueFail(rw, e);
        }
    }
    rw.temp[0] = 0;
    return rescueFail(rw, EEXIST);
}

bool rescueBytes(RescueWriter& rw, const void* data, size_t n) {
    if (rw.error || rw.fd < 0) return rescueFail(rw, EBADF);
    int error = 0;
    if (writeAll(rw.fd, static_cast<const char*>(data), n, &error)) return true;
    return rescueFail(rw, error);
}

namespace {
// Gives the synced new file the name, unless that name is taken: a second link where links work
// (which fails on any name already there), else a rename after a look. 0, or errno.
int nameIfFree(const char* temp, const char* name) {
    if (linkTo(temp, name) == 0) {
        unlink(temp);
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    struct stat st;
    if (lstat(name, &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return renameTo(temp, name) == 0 ? 0 : errno;
}
}  // namespace

bool rescueCommit(RescueWriter& rw) {
    if (rw.error || rw.fd < 0) return rescueFail(rw, EBADF);
    if (fsync(rw.fd) != 0) return rescueFail(rw, errno);
    int fd = rw.fd;
    rw.fd = -1;
    if (close(fd) != 0) return rescueFail(rw, errno);
    size_t base = std::strlen(rw.target);
    for (unsigned k = 0; k < 100; k++) {
        size_t n = base;
        rw.target[n] = 0;
        if (k && (!appendName(rw.target, &n, ".") || !appendDecimal(rw.target, &n, k)))
            return rescueFail(rw, ENAMETOOLONG);
        int e = nameIfFree(rw.temp, rw.target);
        if (e == 0) {
            rw.temp[0] = 0;
            return true;
        }
        if (e != EEXIST) return rescueFail(rw, e);
    }
    return rescueFail(rw, EEXIST);
}

void rescueAbort(RescueWriter& rw) {
    if (rw.fd >= 0) close(rw.fd);
    rw.fd = -1;
    if (rw.temp[0]) unlink(rw.temp);
    rw.temp[0] = 0;
}
