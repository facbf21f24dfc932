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

namespace {
void setHome(const std::string& dir) {
    std::strncpy(homeDir, dir.c_str(), kNameMax - 1);
    homeDir[kNameMax - 1] = 0;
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

bool makeHomeDir() {
    // No allocation: the emergency save of a crash handler may need the directory.
    static char part[kNameMax];
    if (!homeDir[0]) return false;
    size_t n = std::strlen(homeDir);
    std::memcpy(part, homeDir, n + 1);
    for (size_t i = 1; i <= n; i++) {
        if (i < n && part[i] != '/') continue;
        part[i] = 0;
        bool made = mkdir(part, 0777) == 0 || errno == EEXIST;
        part[i] = homeDir[i];
        if (!made) return false;
    }
    return true;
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
