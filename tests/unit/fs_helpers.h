// Small helpers for tests that look at files, permissions and the environment.
#pragma once
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// Root ignores permission bits, so tests of refused access skip themselves under it.
inline bool runningAsRoot() { return geteuid() == 0; }

inline mode_t modeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

inline ino_t inodeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

inline bool isSymlink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Every name in the directory but "." and "..", sorted.
inline std::vector<std::string> listNames(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") out.push_back(n);
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Sets (or with nullopt unsets) an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Lowers the soft file size limit for the scope; SIGXFSZ is ignored so a write past it fails
// with EFBIG instead of ending the test process.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    struct rlimit old_ {};
    void (*oldHandler_)(int) = SIG_DFL;
};

// Makes nested directories below the current directory whose relative path is `length` bytes
// (components of at most 200 characters) and returns that path. With `file` a file of that name
// is made inside (through the directory itself, so its full name may exceed PATH_MAX).
inline std::string makeDeepDirectory(size_t length, const std::string& file = "") {
    std::string rel;
    while (rel.size() < length) {
        size_t left = length - rel.size() - (rel.empty() ? 0 : 1);
        std::string part(std::min<size_t>(left, 200), 'd');
        if (left - part.size() == 1) part.pop_back();   // no one-character tail after a slash
        rel += (rel.empty() ? "" : "/") + part;
        mkdir(rel.c_str(), 0755);
    }
    if (!file.empty()) {
        char here[4096];
        if (getcwd(here, sizeof here) && chdir(rel.c_str()) == 0) {
            if (FILE* f = std::fopen(file.c_str(), "w")) std::fclose(f);
            if (chdir(here) != 0) std::abort();
        }
    }
    return rel;
}
