// File access (stand-in until the safe writer lands).
#include "files/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int fileOpenRead(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }

// Repeats short reads until n bytes are in, so a count below n means end of file; an error gives
// -1 even after some bytes arrived.
long fileReadBytes(int fd, void* buffer, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, static_cast<char*>(buffer) + got, n - got);
        // A signal came before any data: the same request is made again.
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

void fileClose(int fd) {
    // The -1 of a failed open may be passed here.
    if (fd >= 0) close(fd);
}

// Also false when a directory on the path cannot be searched.
bool fileExists(const char* path) { return access(path, F_OK) == 0; }

bool safeWriteBegin(SafeWriter& sw, const char*, bool) {
    sw.error = ENOSYS;
    return false;
}
bool safeWriteBytes(SafeWriter&, const void*, size_t) { return false; }
bool safeWriteCommit(SafeWriter&) { return false; }
void safeWriteAbort(SafeWriter&) {}
// Words the errno value that safeWriteBegin left in sw.
const char* safeWriteReason(const SafeWriter& sw) { return std::strerror(sw.error); }
