// Search benchmark, run by hand: a 100 MiB file of about 1.7 million C-like lines (made once in
// /tmp, then reused), searched headless by the editor's own commands, each case in a fresh
// process, and the same searches by vim and ed on the same file in the same run. Process times
// are of the search alone: each program's time for loading the file and quitting is taken
// away.
//
//   make bench && ./build/bench_search            every case, then the other editors
//   ./build/bench_search --case N                 case N alone, in this process
//
// Targets: a plain search for a string that does not occur at most 0.05 s; `buf.*NOSUCH` with
// regular expressions at most 0.25 s; replacing all 687,589 "count" by "counter" at most 0.2 s,
// its memory the grown lines and the undo journal of the replacements; taking the replace-all
// back (UNDO at its place) at most 0.3 s, and Redo as fast. An expression that backtracks
// without end gives up with a message within a second.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "app/startup.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "text/history.h"
#include "text/journal.h"
#include "text/linestore.h"
#include "bench_util.h"

namespace {
constexpr size_t kLineBytes = 61;   // 60 characters and LF
constexpr size_t kFileBytes = size_t(100) << 20;
const char* const kBigFile = "/tmp/vorla-bench-search-100m.c";
const char* const kLongLineFile = "/tmp/vorla-bench-search-aaaa.txt";   // one line of a's

// C-like lines; "count" stands in 8 of every 20 lines, "buf" in 5.
const char* const kTemplates[] = {
    "static int count_%06d = 0;",
    "int compute(const char *buf, size_t len, int depth)",
    "{",
    "    if (buf == NULL || depth > MAX_DEPTH) return -1;",
    "    for (size_t i = 0; i < len; i++) count += buf[i];",
    "        total += weight[i] * node->child[i]->value_%06d;",
    "    if (count > limit) break;   /* overflow guard */",
    "    }",
    "    result = lookup(key_%06d, sizeof(buffer), &status);",
    "    memcpy(dst + offset, src, count);  /* %06d */",
    "}",
    "",
    "/* Checks the record at %06d before it is written. */",
    "#define FIELD_%06d(x) ((x) & 0xFF)",
    "    switch (state) { case READY: return run(count); }",
    "        printf(\"%%s: %%d\\n\", name, value_%06d);",
    "    struct entry *e = table[hash(key) %% count];",
    "    while (p < end && *p != ' ') p++;   /* %06d */",
    "    n = read(fd, buf + used, sizeof buf - used);",
    "    count = count_%06d + 1;",
};

std::string makeLine(size_t i) {
    return templateLine(kTemplates, std::size(kTemplates), i, kLineBytes);
}

struct Case {
    const char* name;
    const char* file;
    uint32_t code;
    const char* keys;   // typed at the prompts
    bool regex, folded;
    const char* vim;    // the same in vim (ex command), or null
    const char* ed;     // the same in ed, or null
    bool undo = false;  // then UNDO it (the two presses) and Redo it, each timed
};

const Case kCases[] = {
    {"plain search, not found (NOSUCH)", kBigFile, SearchFwd, "NOSUCH\r", false, false,
     "silent! /NOSUCH/", "/NOSUCH/"},
    {"plain search, not found (county)", kBigFile, SearchFwd, "county\r", false, false,
     "silent! /county/", nullptr},
    {"plain search, folded, not found (nosuch)", kBigFile, SearchFwd, "nosuch\r", false, true,
     "silent! /\\cnosuch/", nullptr},
    {"plain search backwards from the end, not found", kBigFile, SearchRev, "NOSUCH\r", false,
     false, "silent! $?NOSUCH?", nullptr},
    {"regular expression buf.*NOSUCH, not found", kBigFile, SearchFwd, "buf.*NOSUCH\r", true,
     false, "silent! /buf.*NOSUCH/", "/buf.*NOSUCH/"},
    {"regular expression [0-9]*NOSUCH, not found", kBigFile, SearchFwd, "[0-9]*NOSUCH\r", true,
     false, "silent! /[0-9]*NOSUCH/", nullptr},
    {"replace all count by counter", kBigFile, ReplaceFwd, "count\rcounter\ra", false, false,
     "silent! %s/count/counter/g", ",s/count/counter/g"},
    {"replace all count by count_of_entries (lines outgrow their room)", kBigFile, ReplaceFwd,
     "count\rcount_of_entries\ra", false, false, "silent! %s/count/count_of_entries/g", nullptr},
    {"replace all count by counter, then undo and redo it", kBigFile, ReplaceFwd,
     "count\rcounter\ra", false, false, "silent! %s/count/counter/g | silent! undo | silent! redo",
     ",s/count/counter/g\nu\nu", true},
    {"backtracking without end, 1.7 M lines ([ -~]* x 10 then [0-9][!])", kBigFile, SearchFwd,
     "[ -~]*[ -~]*[ -~]*[ -~]*[ -~]*[ -~]*[ -~]*[ -~]*[ -~]*[ -~]*[0-9][!]\r", true, false,
     nullptr, nullptr},
    {"backtracking without end, one line of 100,000 a's (a* x 8 then [b])", kLongLineFile,
     SearchFwd, "a*a*a*a*a*a*a*a*[b]\r", true, false, nullptr, nullptr},
};
constexpr int kCaseCount = int(std::size(kCases));

bool makeFiles() {
    if (!makeFile(kBigFile, kFileBytes, makeLine)) return false;
    return makeFile(kLongLineFile, 100001, [](size_t) { return std::string(100000, 'a') + "\n"; });
}

std::string messageRow() {
    const Cell* c = displayRow(lastRow);
    std::string s;
    for (uint32_t i = 0; i < screenCols; i++) s += char(c[i].ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    for (char& ch : s) {   // the direction arrows
        if (ch == 0x19) ch = 'v';
        if (ch == 0x18) ch = '^';
    }
    return s;
}

// One case in this process: start-up on the file, then the command on the typed keys.
int runCase(int n) {
    const Case& c = kCases[n];
    headlessStart(80, 25);
    char prog[] = "vorla";
    std::string arg = c.file;
    char* argv[] = {prog, arg.data(), nullptr};
    startEditor(2, argv);
    settings.regexSearch = c.regex;
    settings.caseSensitive = !c.folded;
    if (c.code == SearchRev) dispatch(currentWindow, EndOfFile);
    headlessQueueText(c.keys);
    LineStoreStats before = lineStoreStats();
    long hwm0 = statusKiB("VmHWM:"), rss0 = statusKiB("VmRSS:");
    double c0 = cpuSeconds(), w0 = wallSeconds();
    int result = dispatch(currentWindow, c.code);
    double c1 = cpuSeconds(), w1 = wallSeconds();
    long hwm1 = statusKiB("VmHWM:"), rss1 = statusKiB("VmRSS:");
    LineStoreStats after = lineStoreStats();
    std::printf("%-70s vorla %7.3f s (wall %.3f)\n", c.name, c1 - c0, w1 - w0);
    std::printf("    message: %s%s\n", messageRow().c_str(),
                result == ResultDone ? "" : " (result 5)");
    if (c.code == ReplaceFwd) {
        uint64_t grown = after.heapLines - before.heapLines;
        std::printf("    peak RSS %.1f -> %.1f MiB (+%.1f), RSS +%.1f MiB; %llu lines grew into "
                    "blocks of their own (%.0f bytes of RSS each)\n",
                    double(hwm0) / 1024, double(hwm1) / 1024, double(hwm1 - hwm0) / 1024,
                    double(rss1 - rss0) / 1024, (unsigned long long)grown,
                    grown ? double(rss1 - rss0) * 1024 / double(grown) : 0.0);
        const FileRecord* f = currentWindow->file;
        if (f->undoCount) {
            JournalStats j = journalStats(f->undoRecords[f->undoCount - 1].journal);
            std::printf("    undo: one record, a journal of %u edits in %.1f MiB\n", j.edits,
                        mib(double(j.bytes)));
        }
    }
    if (c.undo) {
        Window* w = currentWindow;
        double m0 = cpuSeconds();
        dispatch(w, UNDO);   // to the place of the replace-all
        double u0 = cpuSeconds();
        dispatch(w, UNDO);
        double u1 = cpuSeconds();
        std::printf("    UNDO to the place %.3f s, UNDO of the replace-all %.3f s (%s, %u records left)\n",
                    u0 - m0, u1 - u0, messageRow().c_str(), w->file->undoCount);
        double r0 = cpuSeconds();
        dispatch(w, Redo);
        double r1 = cpuSeconds();
        std::printf("    Redo of the replace-all %.3f s (%u records to undo again)\n", r1 - r0,
                    w->file->undoCount);
    }
    std::fflush(stdout);
    _exit(0);
}

ChildRun runVim(const char* command, const char* file) {
    const char* withCommand[] = {"vim", "-u", "NONE", "-i", "NONE", "-N", "-es", "-c", command,
                                 "-c", "q!", file, nullptr};
    const char* quitOnly[] = {"vim", "-u", "NONE", "-i", "NONE", "-N", "-es", "-c", "q!", file,
                              nullptr};
    return runChild(command ? withCommand : quitOnly);
}

ChildRun runEd(const char* command, const char* file) {
    const char* argv[] = {"ed", "-s", file, nullptr};
    std::string script = command ? std::string(command) + "\nQ\n" : "Q\n";
    return runChild(argv, script.c_str());
}

template <class Run> void compare(const char* editor, Run run) {
    ChildRun base = run(nullptr, kBigFile);
    if (base.process < 0) {
        std::printf("%s: not installed here\n", editor);
        return;
    }
    std::printf("%s: loading and quitting %.3f s, peak %.1f MiB\n", editor, base.process,
                double(base.peakKiB) / 1024);
    for (const Case& c : kCases) {
        const char* command = std::strcmp(editor, "vim") == 0 ? c.vim : c.ed;
        if (!command) continue;
        ChildRun t = run(command, c.file);
        if (t.process < 0) continue;
        std::printf("%-70s %-5s %7.3f s (peak %.1f MiB)\n", c.name, editor,
                    t.process - base.process, double(t.peakKiB) / 1024);
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--case") == 0) {
        int n = std::atoi(argv[2]);
        return n >= 0 && n < kCaseCount ? runCase(n) : 1;
    }
    if (!makeFiles()) {
        std::printf("cannot make the files in /tmp\n");
        return 1;
    }
    std::printf("file: %s, %.1f MiB\n", kBigFile, mib(double(fileSize(kBigFile))));
    for (int n = 0; n < kCaseCount; n++) {
        std::fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            std::string number = std::to_string(n);
            execl("/proc/self/exe", "bench_search", "--case", number.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    compare("vim", runVim);
    compare("ed", runEd);
    return 0;
}
