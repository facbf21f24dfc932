// Test fixtures on the headless console.
//
// Every test starts from a fresh editor (resetEditor) in its own temporary directory, which is
// also the current directory and HOME, so no user settings leak in. When the key script is used
// up, or the program ends, the headless hooks throw ScenarioEnd back to the fixture. The checked
// build checks every invariant after each top-level command; a broken one fails the test.
#pragma once
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/settings.h"
#include "core/state.h"
#include "text/invariants.h"
#include "text/linestore.h"

struct ScenarioEnd {
    int code;      // exit code, or -1 when the script ran out
};

class Scenario : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string dir;                                   // the temporary directory
    std::string path(const std::string& name) const;   // dir + "/" + name
    std::string writeFile(const std::string& name, const std::string& bytes);
    std::string readFile(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Starts the program with these arguments on the queued keys; the exit code, or -1 when the
    // key script ran out while the editor waited.
    int start(const std::vector<std::string>& args);
    int run();                                         // the main loop on the queued keys
    int runKeys(const std::vector<uint32_t>& raw);     // only these keys queued, then run
    // displayFlags when the key script last ran out (what a prompt held while it waited).
    uint32_t flagsAtScriptEnd() const;

    // A started editor without files: one window showing these lines (80 x 25 console unless
    // resized first), current, with DispLive set. The end line is not added.
    Window* openText(const std::vector<std::string>& lines, const std::string& name = "text.c");

    void keys(std::initializer_list<uint32_t> raw);    // raw key values, queued in order
    void text(const std::string& s);                   // one key per byte
    int command(uint32_t code);                        // dispatch for currentWindow

    std::string row(uint32_t r) const;                 // characters of a console row
    char ch(uint32_t col, uint32_t row) const;
    uint8_t attr(uint32_t col, uint32_t row) const;
    std::string message() const;                       // the last row
    bool messageIs(const std::string& text) const;     // the last row starts with it
    std::string lineText(uint32_t lineNo) const;       // of the current window's file
    std::vector<std::string> lines() const;
    uint32_t capacity(uint32_t lineNo) const;          // of a line of the current window's file
    std::string normalScreen() const;                  // text written to the normal screen
    // The settings file of the configuration directory ($HOME/.config/vorla): the defaults as
    // `change` leaves them.
    void writeSettingsFile(void (*change)(Settings&));
    void expectInvariants() const;
    // The message row shows before + name + after within `room` columns (what the status fields
    // leave, 54 at 80 columns): the name whole when it fits, else its longest end that fits,
    // after "...".
    ::testing::AssertionResult messageWithName(const std::string& before, const std::string& name,
                                               const std::string& after, uint32_t room = 54) const;

    // Puts the cursor on `lineNo` at `column` (its textIndex the column's offset), on window row
    // `rowY`, with cell column `h` shown in the window's first column.
    static void place(Window* w, uint32_t lineNo, uint32_t column, uint32_t rowY, uint32_t h = 0);
    // Moves the cursor of w to line `lineNo` without touching the view.
    static void cursorTo(Window* w, uint32_t lineNo);
    // Gives w these edges (inclusive), its sizes from them and its cursor in the top left corner.
    static void setEdges(Window* w, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);
    // A second window on w's file, in a screen of its own after w's.
    static Window* sibling(Window* w);
    // Draws what is pending, as the idle loop would.
    static void settle();
    // w was given an area smaller than the editing area: windows on files of their own fill the
    // rest of its screen (above, below, left and right of it, separators between), so the screen
    // tiles as every screen must. Fillers of an earlier call go first; w stays current.
    void tileAround(Window* w);

private:
    std::string savedCwd;
    std::vector<Window*> fillers;
};

// The editing scenarios' name for the fixture.
class Edit : public Scenario {};

// Scenarios whose keys go through the default key map (arrows, Esc, the blocking keys, prompts).
class KeyedEdit : public Scenario {
protected:
    void SetUp() override;
    // A fresh editor on the text, the cursor on (line, column) on the row of its number.
    Window* restart(const std::vector<std::string>& text, uint32_t line = 1, uint32_t column = 1);
    // UNDO until w's file has no record left (at most `most` presses); the presses.
    int undoAll(Window* w, int most = 400);
    // Redo until nothing is left to redo (at most `most` presses); the presses.
    int redoAll(Window* w, int most = 400);
};

// Unsigned 32-bit little-endian numbers, the form of key map and macro files.
std::string wordBytes(const std::vector<uint32_t>& values);

// Gives w a line list holding these lines (one empty line when there are none), each with
// `spare` bytes of room; sets firstLine, lastLine, curLine and lineCount.
void fillWindowLines(Window* w, const std::vector<std::string>& lines, uint32_t spare = 10);

// s, n times over.
inline std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

// --- files, permissions and the environment ---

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

// Raw key values of script keys are the key codes of core/codes.h: a character, or the scan
// code << 8 for keys without one (KeyF10, altLetterKey('x')).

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
