// What the benchmarks share: process and wall clocks, memory figures from /proc, and large
// files of generated lines made once in /tmp and then reused.
#pragma once
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

inline double cpuSeconds() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

inline double userSeconds() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec) + double(ru.ru_utime.tv_usec) / 1e6;
}

inline long minorFaults() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_minflt;
}

inline double wallSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A field of /proc/self/status in KiB ("VmHWM:", "VmRSS:"), or -1.
inline long statusKiB(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long v = -1;
    size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) v = std::atol(line + n);
    std::fclose(f);
    return v;
}

// A new file named `leaf` in a fresh /tmp/vorla-bench-XXXXXX directory, opened for writing; its
// path in *path. Null when either cannot be made.
inline FILE* createScratchFile(const char* leaf, std::string* path) {
    char dirTemplate[] = "/tmp/vorla-bench-XXXXXX";
    if (!mkdtemp(dirTemplate)) return nullptr;
    *path = std::string(dirTemplate) + "/" + leaf;
    return std::fopen(path->c_str(), "wb");
}

inline double mib(double bytes) { return bytes / (1024.0 * 1024.0); }

inline off_t fileSize(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? st.st_size : -1;
}

// Line i of a file made from templates taken in the order 0, 7, 14, ... (mod count), each with
// the number i % 1000000 for its %06d, padded with blanks to lineBytes - 1 characters and LF.
inline std::string templateLine(const char* const* templates, size_t count, size_t i,
                                size_t lineBytes) {
    char text[256];
    int n = std::snprintf(text, sizeof text, templates[(i * 7) % count], int(i % 1000000));
    std::string s(text, n > 0 ? size_t(n) : 0);
    s.resize(lineBytes - 1, ' ');
    s += '\n';
    return s;
}

// Writes lines makeLine(0), makeLine(1), ... (each with its line end) until the file holds
// `bytes` bytes, the last line cut there; a file of that size already there is kept.
template <class MakeLine> bool makeFile(const char* name, size_t bytes, MakeLine makeLine) {
    if (fileSize(name) == off_t(bytes)) return true;
    std::printf("making %s (%zu bytes)...\n", name, bytes);
    std::fflush(stdout);
    FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    std::string chunk;
    size_t written = 0;
    for (size_t i = 0; written < bytes; i++) {
        chunk += makeLine(i);
        if (chunk.size() >= (1u << 20) || written + chunk.size() >= bytes) {
            size_t n = chunk.size() < bytes - written ? chunk.size() : bytes - written;
            if (std::fwrite(chunk.data(), 1, n, f) != n) break;
            written += n;
            chunk.clear();
        }
    }
    return std::fclose(f) == 0 && written == bytes;
}

// What running another program cost: process time (user and system), wall time, peak memory.
struct ChildRun {
    double process = -1, wall = -1;   // -1: it could not be run, or failed
    long peakKiB = -1;
};

// Runs argv (looked up along PATH) with its output thrown away and `input`, when given, on its
// standard input (else /dev/null), and waits for it.
inline ChildRun runChild(const char* const argv[], const char* input = nullptr) {
    ChildRun t;
    int pipeFd[2] = {-1, -1};
    if (input && pipe(pipeFd) != 0) return t;
    double start = wallSeconds();
    pid_t pid = fork();
    if (pid < 0) return t;
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        if (input) {
            dup2(pipeFd[0], 0);
            close(pipeFd[1]);
        } else if (null >= 0) {
            dup2(null, 0);
        }
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    if (input) {
        close(pipeFd[0]);
        for (size_t done = 0, n = std::strlen(input); done < n;) {
            ssize_t w = write(pipeFd[1], input + done, n - done);
            if (w <= 0) break;
            done += size_t(w);
        }
        close(pipeFd[1]);
    }
    int status = 0;
    rusage u;
    if (wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 127)
        return t;
    t.wall = wallSeconds() - start;
    t.process = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    t.peakKiB = u.ru_maxrss;
    return t;
}
