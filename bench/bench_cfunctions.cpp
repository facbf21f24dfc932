// The C function list of a 100,000-line C file: the process time of the scan, the sort and the
// first 200, and of the whole command with the jump to the line furthest down (the first name in
// sorted order is the last function of the file). Target: at most 0.1 s of process time.
//
//   make bench && ./build/bench_cfunctions [lines]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/startup.h"
#include "bench_util.h"
#include "config/settings.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/state.h"
#include "files/loading.h"
#include "platform/headless.h"
#include "text/linestore.h"
#include "tools/cfunctions.h"

namespace {
// 20 lines: a comment, a define, a prototype, a function with strings, characters, nested
// braces and calls.
void writeBlock(FILE* f, uint32_t n) {
    // All seven conversions take the same n. Padding it to five digits makes alphabetical order
    // match numeric order up to 99999. The braces and the parenthesis in the comment, the string
    // and the character constant don't balance, so a scan that counted them as code would lose
    // track of where the function ends.
    std::fprintf(f,
                 "/* Block %u: a function with a body { that braces } in a comment. */\n"
                 "#define LIMIT_%05u (%u * 2)\n"
                 "static int helper_%05u(const char *s, int c);\n"
                 "\n"
                 "int fn%05u(int argc, char **argv)\n"
                 "{\n"
                 "    const char *text = \"a string with ( and { inside\";\n"
                 "    char quote = '\\'';\n"
                 "    int total = 0;\n"
                 "    for (int i = 0; i < argc; i++) {\n"
                 "        if (argv[i][0] == '{') {\n"
                 "            total += helper_%05u(argv[i], quote);   // a call\n"
                 "        } else {\n"
                 "            total -= (int)sizeof(text);\n"
                 "        }\n"
                 "    }\n"
                 "    return total > LIMIT_%05u ? total : 0;\n"
                 "}\n"
                 "\n"
                 "\n",
                 n, n, n, n, n, n, n);
}

// Returns an empty path when the scratch file can't be created; main tests for that before it
// loads.
std::string writeFile(uint32_t lines) {
    std::string path;
    FILE* f = createScratchFile("big.c", &path);
    if (!f) return "";
    // Only whole blocks are written: 100,000 lines give 5,000 blocks, but 110 lines give 5 blocks,
    // or 100 lines. main rejects a file that loads with fewer lines than asked for, so pass a
    // multiple of 20.
    uint32_t blocks = lines / 20;
    // The last function of the file sorts first.
    for (uint32_t b = 0; b < blocks; b++) writeBlock(f, blocks - b);
    std::fclose(f);
    return path;
}

// Processor time, not wall time, so waiting for other processes doesn't count.
double processSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

// Takes the keyboard's place as nextCommand: NewLine accepts the entry the list opens on.
uint32_t chooseFirst() { return NewLine; }

struct Figures {
    double median, best;
};

// Needs at least one run. With 21 sorted times the median is index 10, with ten on either side; an
// even number of runs would give the upper of the middle two.
template <class F> Figures timeRuns(int runs, F f) {
    std::vector<double> t;
    for (int r = 0; r < runs; r++) {
        double start = processSeconds();
        f();
        t.push_back(processSeconds() - start);
    }
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t.front()};
}
}  // namespace

int main(int argc, char** argv) {
    uint32_t lines = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 100000;
    std::string path = writeFile(lines);
    resetEditor();
    headlessStart(80, 25);
    setDefaultSettings();
    computeGeometry(80, 25);
    reserveConsoleBuffers();
    shellWindow = newWindow();
    shellWindow->flags = WinShell;
    Window* w = newWindow();
    std::snprintf(w->file->name, kNameMax, "%s", path.c_str());
    w->file->id = nextFileId++;
    // The empty path is tested first, so loadFile is not called without a file.
    if (path.empty() || loadFile(w, 0, w->flags).result != ResultDone || w->file->lineCount < lines) {
        std::printf("could not write or read %s\n", path.c_str());
        return 1;
    }
    currentWindow = returnWindow = w;
    displayFlags |= DispLive | DispStatusDirty;

    CFunctionList list{};
    scanCFunctions(w->file->firstLine, &list);
    std::printf("%u lines, %u names found\n\n", w->file->lineCount, list.count);
    freeCFunctions(&list);

    const int runs = 21;
    // Each run builds, sorts and frees its own list, so no run gets one already sorted, and the
    // release is part of the time.
    Figures scan = timeRuns(runs, [&] {
        CFunctionList l{};
        scanCFunctions(w->file->firstLine, &l);
        sortCFunctions(&l);
        const char* shown[kFunctionsShown];
        uint32_t width;
        shownCFunctions(&l, shown, &width);
        freeCFunctions(&l);
    });
    uint32_t landed = 0;
    Figures whole = timeRuns(runs, [&] {
        w->curLine = w->file->firstLine;
        w->lineNo = 1;
        w->cursorY = w->top;
        nextCommand = chooseFirst;
        cFunctionList(w);
        landed = w->lineNo;
    });
    std::printf("%-52s %10s %10s\n", "process time, s", "median", "best");
    std::printf("%-52s %10.4f %10.4f\n", "scan, sort, first 200", scan.median, scan.best);
    std::printf("%-52s %10.4f %10.4f\n", "whole command, jump to the last function", whole.median,
                whole.best);
    std::printf("\nthe jump landed on line %u of %u\n", landed, w->file->lineCount);
    // Only the whole command's median decides the exit code; exactly 0.1 s passes.
    bool ok = whole.median <= 0.1;
    std::printf("%s\n", ok ? "within 0.1 s" : "SLOWER THAN 0.1 s");
    resetEditor();
    std::remove(path.c_str());
    // The directory can be removed only once the file in it is gone.
    rmdir(path.substr(0, path.rfind('/')).c_str());
    return ok ? 0 : 1;
}
