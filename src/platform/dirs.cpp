// Directories: configuration, home and current.
#include "platform/dirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/state.h"
#include "platform/fileio.h"

namespace {
char stateDirName[kNameMax];
char tempRoots[kTempRoots][kNameMax];
char privateTemp[kNameMax];

void setName(char* out, const std::string& dir) {
    std::strncpy(out, dir.c_str(), kNameMax - 1);
    out[kNameMax - 1] = 0;
}

void setHome(const std::string& dir) { setName(homeDir, dir); }

// Creates dir and its missing parents with `mode`; true when it is there. Async-signal-safe.
bool makeDirectories(const char* dir, mode_t mode) {
    static char part[kNameMax];
    if (!dir[0]) return false;
    size_t n = std::strlen(dir);
    std::memcpy(part, dir, n + 1);
    for (size_t i = 1; i <= n; i++) {
        if (i < n && part[i] != '/') continue;
        part[i] = 0;
        int e = fileFault(FileStep::Change, part);
        bool made = e ? e == EEXIST : (mkdir(part, mode) == 0 || errno == EEXIST);
        part[i] = dir[i];
        if (!made) return false;
    }
    return true;
}


// privateTemp names a directory of this user's that no one else may enter (opened to others by
// this user: closed again).
bool isPrivate(bool make) {
    struct stat st;
    if (lstat(privateTemp, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
    if (!(st.st_mode & 077)) return true;
    return make && !fileFault(FileStep::Change, privateTemp) && chmod(privateTemp, 0700) == 0;
}

// The program file named by VORLA: the value itself when it names a file with a directory part,
// else the first directory of PATH holding it.
bool programDirFromVorla(const char* vorla, std::string& dir) {
    std::string name = vorla;
    if (name.find('/') != std::string::npos) {
        if (access(name.c_str(), F_OK) != 0) return false;
        size_t slash = name.rfind('/');
        dir.assign(name, 0, slash == 0 ? 1 : slash);   // a file in "/" keeps the root
        return true;
    }
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string p = path;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string entry = p.substr(start, end - start);
        // An empty entry means the current directory, which is never searched; nor is any other
        // relative entry, which names a directory of wherever the editor was started.
        if (!entry.empty() && entry[0] == '/') {
            std::string candidate = entry + (entry.back() == '/' ? "" : "/") + name;
            if (access(candidate.c_str(), F_OK) == 0) {
                dir = entry;
                while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}
}  // namespace

bool appendName(char* out, size_t* n, const char* s) {
    size_t k = std::strlen(s);
    if (*n + k >= kNameMax) return false;
    std::memcpy(out + *n, s, k + 1);
    *n += k;
    return true;
}

bool appendDecimal(char* out, size_t* n, unsigned long v) {
    char digits[24];
    size_t k = sizeof digits - 1;
    digits[k] = 0;
    do {
        digits[--k] = char('0' + v % 10);
        v /= 10;
    } while (v && k > 0);
    return appendName(out, n, digits + k);
}

const char* userHome() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

void findHomeDir() {
    homeDir[0] = 0;
    const char* vorla = std::getenv("VORLA");
    std::string dir;
    if (vorla && *vorla) {
        // Absolute, so the settings stay the same file whatever the current directory.
        char real[PATH_MAX];
        if (programDirFromVorla(vorla, dir)) setHome(realpath(dir.c_str(), real) ? real : dir);
        return;
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') dir = xdg;
    else if (*userHome()) dir = std::string(userHome()) + "/.config";
    else return;
    setHome(dir + "/vorla");
}

bool makeHomeDir() { return makeDirectories(homeDir, 0777); }

void findStateDirs() {
    stateDirName[0] = 0;
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') setName(stateDirName, std::string(xdg) + "/vorla");
    else if (*userHome()) setName(stateDirName, std::string(userHome()) + "/.local/state/vorla");
    const char* tmp = std::getenv("TMPDIR");
    unsigned k = 0;
    if (tmp && tmp[0] == '/' && std::strcmp(tmp, "/tmp") != 0) setName(tempRoots[k++], tmp);
    setName(tempRoots[k++], "/tmp");
    for (; k < kTempRoots; k++) tempRoots[k][0] = 0;
}

const char* stateDir() { return stateDirName; }

// The state dir may hold copies of private text: it is made for the user alone, as XDG asks.
bool makeStateDir() { return makeDirectories(stateDirName, 0700); }

const char* privateTempDir(unsigned which, bool make) {
    if (which >= kTempRoots || !tempRoots[which][0]) return nullptr;
    size_t n = 0;
    if (!appendName(privateTemp, &n, tempRoots[which]) || !appendName(privateTemp, &n, "/vorla-") ||
        !appendDecimal(privateTemp, &n, (unsigned long)geteuid()))
        return nullptr;
    if (make && !fileFault(FileStep::Change, privateTemp)) mkdir(privateTemp, 0700);
    if (isPrivate(make)) return privateTemp;
    if (!make) return nullptr;
    // Taken by someone else (or by a file): a fresh one, made here, is this user's for certain.
    size_t base = n;
    for (int attempt = 0; attempt < 10; attempt++) {
        char random[kRandomPart + 1];
        fileRandomPart(random);
        n = base;
        if (!appendName(privateTemp, &n, "-") || !appendName(privateTemp, &n, random)) return nullptr;
        if (fileFault(FileStep::Change, privateTemp)) return nullptr;
        if (mkdir(privateTemp, 0700) == 0) return isPrivate(true) ? privateTemp : nullptr;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

char* currentDirectory(char* out) {
    if (!getcwd(out, kNameMax)) out[0] = 0;
    return out;
}

char* programDirectory(char* out) {
    out[0] = 0;
    ssize_t n = readlink("/proc/self/exe", out, kNameMax - 1);
    if (n <= 0) {
        out[0] = 0;
        return out;
    }
    out[n] = 0;
    char* slash = std::strrchr(out, '/');
    if (!slash) out[0] = 0;
    else if (slash == out) out[1] = 0;   // a program in "/" keeps the root
    else *slash = 0;
    return out;
}
