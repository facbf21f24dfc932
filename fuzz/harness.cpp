// What the fuzz targets share.
#include "harness.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/startup.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/state.h"
#include "keys/bindings.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/system.h"

#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)   // kernel 6.2 on, older headers lack it
#endif

uint32_t FuzzInput::below(uint32_t n) {
    if (n == 0) return 0;
    uint32_t v = byte();
    if (n > 256) v = v << 8 | byte();
    return v % n;
}

uint32_t FuzzInput::word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= uint32_t(byte()) << (8 * i);
    return v;
}

std::string FuzzInput::text(size_t most) {
    size_t n = below(uint32_t(most + 1));
    std::string s;
    while (n-- > 0 && more()) s += char(byte());
    return s;
}

std::string FuzzInput::rest() {
    std::string s(reinterpret_cast<const char*>(data + at), size - at);
    at = size;
    return s;
}

void fuzzAppendWord(std::string& out, uint32_t w) {
    for (int i = 0; i < 4; i++) out += char(w >> (8 * i));
}

void fuzzFail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {
// FUZZ_TRACE in the environment: every command on stderr, to follow an input that failed.
bool tracing() {
    static bool on = std::getenv("FUZZ_TRACE") != nullptr;
    return on;
}

bool finishing = false;
uint32_t finishMost = 64, finished = 0;

void ended(int code) { throw FuzzEnd{code}; }

// A prompt waits and the script is used up: the next finishing key, as a user would press them.
void scriptUsedUp(int code) {
    if (!finishing) throw FuzzEnd{code};
    // (Six keys, since a key map loaded or a key bound meanwhile may have taken some of them.)
    static const uint32_t kFinish[] = {KeyEsc, 'n', KeyEnter, 'N', 'y', 'Y'};
    if (tracing()) {
        std::string row;
        for (uint32_t c = 0; c < displayCols(); c++) row += char(displayRow(displayRows() - 1)[c].ch);
        std::fprintf(stderr, "  finishing key %#x at [%s]\n", kFinish[finished % std::size(kFinish)], row.c_str());
    }
    if (finished == finishMost / 2) {
        // Keys bound to other commands by the input: the default key map again, as a user
        // would load it, and the same keys once more.
        if (tracing()) std::fprintf(stderr, "  the default key map again\n");
        buildDefaultBindings();
    }
    if (finished >= finishMost)
        fuzzFail("a prompt or screen does not end on Esc, N, Enter or Y (" +
                 std::to_string(finished) + " keys)");
    // A terminal too small takes no keys: the user makes it larger first.
    if (platformConsoleTooSmall()) headlessResize(80, 25);
    headlessQueueKey(kFinish[finished++ % std::size(kFinish)]);
}

void invariantBroken(const char* what) { fuzzFail(std::string("invariant: ") + what); }

std::vector<std::string> writableDirs;   // beside the scratch directory: where the run keeps inputs

bool allowBeneath(int ruleset, const char* path, uint64_t rights) {
    int fd = open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    landlock_path_beneath_attr rule{rights, fd};
    bool ok = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    close(fd);
    return ok;
}

// The scratch directory goes when the target ends, however it ends (a failed check aborts, and
// once confined the target may not remove the directory itself): a child made before waits for
// the end of a pipe only the target holds open, then removes it.
void removeAtEnd(const std::string& dir) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const char* argv[] = {"rm", "-rf", dir.c_str(), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls here: other threads may have held locks at the fork.
        close(fds[1]);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0)
            for (int fd = 0; fd <= 2; fd++) dup2(null, fd);   // holds no test runner's output open
        char c;
        while (read(fds[0], &c, 1) < 0 && errno == EINTR) {
        }
        execv("/bin/rm", const_cast<char* const*>(argv));
        _exit(1);
    }
    close(fds[0]);
    if (pid < 0) close(fds[1]);
}

// Random names and keys reach any file by completion ("/" then Tab), and the targets often run as
// root: from here on nothing is written, made or removed outside the scratch directory and the
// run's own directories (reading stays free, so the sanitizers still find their symbolizer).
void confineWrites(const std::string& scratch) {
    long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        std::fprintf(stderr, "fuzz: Landlock unavailable, writes are not confined to %s\n", scratch.c_str());
        return;
    }
    uint64_t files = LANDLOCK_ACCESS_FS_WRITE_FILE;
    uint64_t dirs = LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR |
                    LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
                    LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                    LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2) dirs |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) files |= LANDLOCK_ACCESS_FS_TRUNCATE;
    landlock_ruleset_attr attr{};
    attr.handled_access_fs = files | dirs;
    int ruleset = int(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
    if (ruleset < 0) fuzzFail("no Landlock ruleset");
    bool ok = allowBeneath(ruleset, scratch.c_str(), files | dirs);
    for (const std::string& d : writableDirs) ok = ok && allowBeneath(ruleset, d.c_str(), files | dirs);
    allowBeneath(ruleset, "/dev/null", files);   // a name the command fuzzer saves to
    if (!ok || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        syscall(SYS_landlock_restrict_self, ruleset, 0) != 0)
        fuzzFail("cannot confine writes to the scratch directory");
    close(ruleset);
    std::string probe = scratch + ".probe";   // beside it, so outside
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        close(fd);
        unlink(probe.c_str());
        fuzzFail("a file was made outside the scratch directory");
    }
}
}  // namespace

const std::string& fuzzDir() {
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/vorla-fuzz-XXXXXX";
        if (!mkdtemp(tmpl)) fuzzFail("no scratch directory");
        dir = tmpl;
        if (chdir(dir.c_str()) != 0) fuzzFail("cannot enter the scratch directory");
        setenv("HOME", dir.c_str(), 1);
        unsetenv("VORLA");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_STATE_HOME");
        setenv("TMPDIR", dir.c_str(), 1);   // the last place of emergency copies
        removeAtEnd(dir);
        confineWrites(dir);
    }
    return dir;
}

void fuzzClearDir() {
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(fuzzDir(), ignored)) {
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(e.path(), ignored);
    }
}

std::string fuzzPath(const std::string& name) { return fuzzDir() + "/" + name; }

void fuzzWrite(const std::string& name, const std::string& bytes) {
    std::ofstream f(fuzzPath(name), std::ios::binary);
    f << bytes;
}

std::string fuzzRead(const std::string& name) {
    std::ifstream f(fuzzPath(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool fuzzExists(const std::string& name) {
    struct stat st;
    return lstat(fuzzPath(name).c_str(), &st) == 0;
}

void fuzzFreshEditor(uint32_t cols, uint32_t rows) {
    fuzzDir();
    resetEditor();
    headlessStart(cols, rows);
    headlessSetEndHook(scriptUsedUp);
    headlessSetExitHook(ended);
    setCheckFailureHook(invariantBroken);
    finishing = false;
    finished = 0;
}

bool fuzzStart(const std::vector<std::string>& args) {
    std::vector<std::string> storage{"vorla"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    try {
        startEditor(int(argv.size() - 1), argv.data());
    } catch (const FuzzEnd&) {
        return false;
    }
    return true;
}

bool fuzzEditorOn(const std::vector<std::pair<std::string, std::string>>& files) {
    fuzzClearDir();
    for (const auto& [name, bytes] : files) fuzzWrite(name, bytes);
    fuzzFreshEditor();
    return fuzzStart({files.front().first});
}

void fuzzFinishPrompts(bool on, uint32_t most) {
    finishing = on;
    finishMost = most;
    finished = 0;
}

void fuzzFinishedCommand() { finished = 0; }

namespace {
uint64_t commandsRun = 0;

void printSummary() { std::printf("%llu commands\n", (unsigned long long)commandsRun); }

void countCommand() {
    static bool summary = (std::atexit(printSummary), true);
    (void)summary;
    commandsRun++;
}

template <class F> int guarded(F f, int* ended) {
    try {
        countCommand();
        int r = f();
        fuzzFinishedCommand();
        if (tracing() && currentWindow) std::fprintf(stderr, "  in %s\n", currentWindow->file->name);
        if (r != ResultQuit) return r;
        if (ended) *ended = 0;   // the editor would end here (shutdown(0))
        return -1;
    } catch (const FuzzEnd& e) {
        if (ended) *ended = e.code;
        return -1;
    }
}
}  // namespace

int fuzzStep(int* ended, uint32_t* read) {
    return guarded([read] {
        uint32_t code = nextCommand();
        if (read) *read = code;
        if (tracing()) std::fprintf(stderr, "step %#x\n", code);
        return dispatch(currentWindow, code);
    }, ended);
}

int fuzzCommand(uint32_t code, int* ended) {
    if (tracing()) std::fprintf(stderr, "command %#x\n", code);
    return guarded([code] { return dispatch(currentWindow, code); }, ended);
}

int fuzzEnd(int* ended) {
    return guarded([] {
        platformActOnEnd();
        return int(ResultDone);
    }, ended);
}

uint32_t fuzzKey(FuzzInput& in) {
    uint32_t pick = in.below(8);
    if (pick < 3) return keyNameTable[in.below(kKeyNameRows)].code;
    if (pick < 7) return uint32_t(" etaoinshrdlu(){};\t0123456789.,*/-=\"'#\\"[in.below(40)]);
    uint32_t c = in.byte();
    if (c == 0) return KeyCtlAt;   // a terminal's NUL byte
    return c | (in.below(8) == 0 ? CodePasted : 0);
}

uint64_t fuzzCommandsRun() { return commandsRun; }

// The targets work in their scratch directory (the editor takes typed names from there), so the
// names given on the command line are made absolute first, and libFuzzer keeps the inputs that
// fail where it was started. Those directories, and those given (a corpus), stay writable.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<std::string> kept;
    static std::vector<char*> args;
    char here[4096];
    if (!getcwd(here, sizeof here)) return 0;
    bool prefixGiven = false;
    for (int i = 0; i < *argc; i++) {
        std::string a = (*argv)[i];
        if (a.rfind("-artifact_prefix=", 0) == 0) {
            prefixGiven = true;
            std::string prefix = a.substr(a.find('=') + 1);
            size_t slash = prefix.rfind('/');
            if (slash != std::string::npos) writableDirs.push_back(prefix.substr(0, slash + 1));
        }
        if (i > 0 && !a.empty() && a[0] != '-' && a[0] != '/') a = std::string(here) + "/" + a;
        struct stat st;
        if (i > 0 && a[0] == '/' && stat(a.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) writableDirs.push_back(a);
        kept.push_back(a);
    }
    if (!prefixGiven) kept.push_back(std::string("-artifact_prefix=") + here + "/");
    writableDirs.push_back(here);
    for (std::string& s : kept) args.push_back(s.data());
    args.push_back(nullptr);
    *argc = int(kept.size());
    *argv = args.data();
    return 0;
}
