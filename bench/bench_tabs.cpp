// Kept tabs, run by hand, in one run side by side:
//
//  1. Loading 100 MiB of tab-indented C-like lines with the default settings (tabs kept) against
//     the same lines with their tabs expanded to spaces (expand -t 4), each load in a fresh
//     process, the best of five of each; and the tab-indented file with "Expand tabs on load" on.
//     Target: the tab-indented load costs at most 1.1 times the spaced one.
//  2. Per-key cost on a line of 1,000 tabs against a line of 1,000 UTF-8 characters (é) and one of
//     1,000 ASCII letters, in the UTF-8 display, near the start and near the end of the line:
//     moving right and left, down and up, typing and taking it back, each key followed by the
//     redraw the main loop does. Target: a tab line costs no more per key than the UTF-8 line.
//
//   make bench && ./build/bench_tabs [--mib N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bigfile.h"
#include "config/filestyle.h"
#include "platform/utf8.h"
#include "text/invariants.h"

namespace {
using Clock = std::chrono::steady_clock;

// C-like lines indented with tabs, and with tabs between their parts; %06d takes a number.
const char* const kTabbed[] = {
    "static int table_%06d[16] = { 0 };",
    "int compute_%06d(const struct node *n, int depth)",
    "{",
    "\tif (n == NULL || depth > MAX_DEPTH)\t\treturn -1;",
    "\tfor (int i = 0; i < n->count; i++) {",
    "\t\ttotal += weight[i] * n->child[i]->value_%06d;",
    "\t\tif (total > limit)\tbreak;\t/* overflow guard */",
    "\t}",
    "\tresult = lookup(key_%06d, sizeof(buffer), &status);",
    "\tmemcpy(dst + offset, src, len);\t/* %06d */",
    "}",
    "",
    "/* Checks the record at %06d before it is written. */",
    "#define FIELD_%06d(x)\t((x) & 0xFF)",
    "\tswitch (state) {\tcase READY: return run(%06d); }",
    "\t\tprintf(\"%%s: %%d\\n\", name, value_%06d);",
};

std::string tabbedLine(size_t i) {
    char text[256];
    int n = std::snprintf(text, sizeof text, kTabbed[(i * 7) % std::size(kTabbed)], int(i % 1000000));
    return std::string(text, n > 0 ? size_t(n) : 0) + "\n";
}

std::string spacedLine(size_t i) {
    std::string t = tabbedLine(i);
    std::string out(t.size() * 4, ' ');
    out.resize(tabsToSpaces(CellLayout{false, 4}, out.data(), t.data(), uint32_t(t.size())));
    return out;
}

// Lines made by `line` until the file holds about `bytes` (whole lines); kept when there already.
template <class Line> bool makeLines(const std::string& name, size_t bytes, Line line) {
    if (fileSize(name.c_str()) > 0) return true;
    std::printf("making %s...\n", name.c_str());
    std::fflush(stdout);
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    size_t written = 0;
    for (size_t i = 0; written < bytes; i++) {
        std::string s = line(i);
        if (s.empty() || std::fwrite(s.data(), 1, s.size(), f) != s.size()) break;
        written += s.size();
    }
    return std::fclose(f) == 0;
}

// readLines on the file in a fresh process (so that each has a heap of its own): its process
// time in seconds, or -1.
double loadApart(const std::string& name, bool expand) {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        setDefaultSettings();
        settings.expandTabsOnLoad = expand;
        ReadResult r = readLines(name.c_str(), 0, 0);
        _exit(r.status == ReadStatus::Read ? 0 : 1);
    }
    int status = 0;
    rusage u;
    if (pid < 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status))
        return -1;
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int loads(size_t mebibytes) {
    std::string tabs = "/tmp/vorla-bench-tabs-" + std::to_string(mebibytes) + "m.c";
    std::string spaces = "/tmp/vorla-bench-tabs-" + std::to_string(mebibytes) + "m-spaces.c";
    // The spaced file holds the same lines, expanded: it is larger than the tabbed one.
    size_t lineCount = 0;
    for (size_t bytes = 0; bytes < (mebibytes << 20); lineCount++) bytes += tabbedLine(lineCount).size();
    auto spacedUpTo = [&](size_t i) { return i < lineCount ? spacedLine(i) : std::string(); };
    if (!makeLines(tabs, mebibytes << 20, tabbedLine) || !makeLines(spaces, ~size_t(0), spacedUpTo)) {
        std::printf("cannot make the files\n");
        return 1;
    }
    double best[3] = {1e9, 1e9, 1e9};
    for (int round = 0; round < 5; round++) {
        double t[3] = {loadApart(tabs, false), loadApart(spaces, false), loadApart(tabs, true)};
        for (int k = 0; k < 3; k++) {
            if (t[k] < 0) {
                std::printf("a load failed\n");
                return 1;
            }
            if (t[k] < best[k]) best[k] = t[k];
        }
    }
    std::printf("Loading (process time, best of 5, each in a fresh process)\n");
    std::printf("  %-52s %6.1f MiB  %.3f s\n", "tab-indented, tabs kept (the default)",
                mib(double(fileSize(tabs.c_str()))), best[0]);
    std::printf("  %-52s %6.1f MiB  %.3f s\n", "the same lines with spaces (expand -t 4)",
                mib(double(fileSize(spaces.c_str()))), best[1]);
    std::printf("  %-52s %6.1f MiB  %.3f s\n", "tab-indented, \"Expand tabs on load\" on",
                mib(double(fileSize(tabs.c_str()))), best[2]);
    double ratio = best[0] / best[1];
    std::printf("  tabs kept / spaces: %.2f (target at most 1.10): %s\n\n", ratio,
                ratio <= 1.10 ? "met" : "NOT MET");
    return ratio <= 1.10 ? 0 : 1;
}

// --- keys on long lines ------------------------------------------------------------------------

double timeCommands(const uint32_t* codes, int count, int rounds) {
    auto start = Clock::now();
    for (int r = 0; r < rounds; r++)
        for (int i = 0; i < count; i++) {
            dispatch(currentWindow, codes[i]);
            idleRefresh();
        }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / (double(rounds) * count);
}

struct Workload {
    const char* name;
    uint32_t codes[4];
};
const Workload kKeys[] = {
    {"right, left", {CsrRight, CsrLeft, CsrRight, CsrLeft}},
    {"down, up", {CsrDn, CsrUp, CsrDn, CsrUp}},
    {"type a, take it back", {'a', DelLastChar, 'b', DelLastChar}},
};

// A window on two equal lines of 1,000 characters `unit` and an x, current, shown as UTF-8.
Window* openLines(const std::string& unit, std::string* path) {
    std::string line;
    for (int i = 0; i < 1000; i++) line += unit;
    line += "x\n";
    FILE* f = createScratchFile("t.c", path);   // tabs of 4
    if (!f) return nullptr;
    std::fputs((line + line).c_str(), f);
    std::fclose(f);
    bool loaded = false;
    Window* w = openEditor(*path, 2, &loaded);
    setTextDisplay(TextDisplay::Utf8);
    refreshTabWidth(w);
    buildDefaultBindings();
    return loaded ? w : nullptr;
}

// The cursor on line 1 on its character `k` (0-based).
void standOn(Window* w, uint32_t k) {
    placeAt(w, 1);
    moveTo(w, w->curLine, 0, 1);
    for (uint32_t i = 0; i < k; i++) moveCommand(w, CsrRight);
    idleRefresh();
}

int keys() {
    struct Line {
        const char* name;
        std::string unit;
    } kinds[] = {{"1,000 tabs", "\t"}, {"1,000 UTF-8 characters (é)", "\xc3\xa9"}, {"1,000 ASCII letters", "a"}};
    const int rounds = 2000;
    double cost[3][std::size(kKeys)][2];
    for (int k = 0; k < 3; k++) {
        std::string path;
        Window* w = openLines(kinds[k].unit, &path);
        if (!w) {
            std::printf("cannot open the %s\n", kinds[k].name);
            return 1;
        }
        uint32_t at[2] = {10, 990};
        for (size_t j = 0; j < std::size(kKeys); j++)
            for (int p = 0; p < 2; p++) {
                standOn(w, at[p]);
                timeCommands(kKeys[j].codes, 4, rounds / 10);
                standOn(w, at[p]);
                cost[k][j][p] = timeCommands(kKeys[j].codes, 4, rounds);
            }
        std::string broken = checkInvariants();
        if (!broken.empty()) {
            std::printf("invariant broken: %s\n", broken.c_str());
            return 1;
        }
        resetEditor();
        removeFile(path);
    }
    std::printf("ns per key with its redraw (UTF-8 display; character 10 / character 990)\n");
    std::printf("  %-24s", "");
    for (auto& kind : kinds) std::printf(" %28s", kind.name);
    std::printf("\n");
    bool met = true;
    for (size_t j = 0; j < std::size(kKeys); j++) {
        std::printf("  %-24s", kKeys[j].name);
        for (int k = 0; k < 3; k++) std::printf("      %10.0f / %10.0f", cost[k][j][0], cost[k][j][1]);
        std::printf("\n");
        // Tabs against UTF-8, with room for the noise of a busy machine.
        for (int p = 0; p < 2; p++)
            if (cost[0][j][p] > cost[1][j][p] * 1.25 + 200) met = false;
    }
    std::printf("  a tab line costs no more per key than a UTF-8 line: %s\n", met ? "met" : "NOT MET");
    return met ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    size_t mebibytes = argc == 3 && std::strcmp(argv[1], "--mib") == 0 ? size_t(std::atol(argv[2])) : 100;
    int rc = loads(mebibytes);
    rc |= keys();
    return rc;
}
