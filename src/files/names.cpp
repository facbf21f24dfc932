// File names (stand-in: names are taken as given until names land).
#include "files/names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "console/prompt.h"
#include "core/codes.h"

int setFileName(Window* w, char* name) {
    if (name[0] == '-' && (name[1] == 'R' || name[1] == 'B' || name[1] == 'r' || name[1] == 'b') &&
        name[2] == ' ') {
        w->flags |= (name[1] == 'R' || name[1] == 'r') ? WinReadOnly : WinBinary;
        std::memmove(name, name + 3, std::strlen(name + 3) + 1);
    }
    if (w->flags & WinBinary) w->flags &= ~WinInsert;
    std::strncpy(w->fileName, name, kNameMax - 1);
    w->fileName[kNameMax - 1] = 0;
    return 1;
}

int checkFileName(const char* name) {
    size_t n = std::strlen(name);
    if (n == 0 || name[n - 1] == '/') return NameBad;
    struct stat st;
    if (stat(name, &st) != 0) return NameMissing;
    if (!S_ISREG(st.st_mode)) return NameBad;
    return access(name, W_OK) == 0 ? NameWritable : NameReadOnly;
}

int getFileAttributes(const char*, uint32_t* attributes) {
    *attributes = 0;
    return 1;
}
int setFileAttributes(const char*, uint32_t) { return 1; }
int checkBeforeOpen(const char*, int) { return 0; }
int openWithChecks(const char*, int) { return -1; }
char* findOnPath(const char*, char*) { return nullptr; }

char* expandWildcard(int first, const char* pattern, char* out) {
    if (!first) return nullptr;
    std::strncpy(out, pattern, kNameMax - 1);
    out[kNameMax - 1] = 0;
    return out;
}

char* directoryPart(char* out, const char* path) {
    const char* slash = std::strrchr(path, '/');
    size_t n = slash ? size_t(slash - path + 1) : 0;
    std::memcpy(out, path, n);
    out[n] = 0;
    return out;
}

uint32_t takeNameOptions(char*) { return 0; }
namespace {
bool globMatch(const char* p, const char* n) {
    // Iterative * matching with one backtrack point: linear for the patterns people type.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || *p == *n) {
            p++;
            n++;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') p++;
    return *p == 0;
}
}  // namespace

bool wildcardMatch(const char* pattern, const char* name) {
    if (name[0] == '.' || name[0] == 0) return false;
    if (std::strcmp(pattern, "*.*") == 0) return true;
    size_t len = std::strlen(pattern);
    if (len > 0 && pattern[len - 1] == '.') {
        if (std::strchr(name, '.')) return false;
        std::string stem(pattern, len - 1);
        return globMatch(stem.c_str(), name);
    }
    return globMatch(pattern, name);
}

void resetNames() {}
