// Loading benchmark, run by hand: makes large files of C-like lines in /tmp and loads each with
// readLines, headless, in a fresh process of its own, printing process time, peak memory and
// where the bytes went.
//
//   bench_load                    100 MiB and 1 GiB files (made once, then reused)
//   bench_load FILE...            the given files
//   bench_load --mib N            a file of N MiB
//   bench_load --line N           a file of one line of N MiB (target: peak 1.1 x the file)
//   bench_load --start FILE       the whole start-up to the first screen, headless
//
// Targets: 100 MiB in at most 0.15 s of process time, peak memory at most 1.35 x the file.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "config/settings.h"
#include "core/codes.h"
#include "core/state.h"
#include "files/loading.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "text/linestore.h"
#include "bench_util.h"

namespace {

constexpr size_t kLineBytes = 61;   // 60 characters and LF

// C-like lines, each padded to 60 characters; %06d takes a number.
const char* const kTemplates[] = {
    "static int table_%06d[16] = { 0 };",
    "int compute_%06d(const struct node *n, int depth)",
    "{",
    "    if (n == NULL || depth > MAX_DEPTH) return -1;",
    "    for (int i = 0; i < n->count; i++) {",
    "        total += weight[i] * n->child[i]->value_%06d;",
    "        if (total > limit) break;   /* overflow guard */",
    "    }",
    "    result = lookup(key_%06d, sizeof(buffer), &status);",
    "    memcpy(dst + offset, src, len);  /* %06d */",
    "}",
    "",
    "/* Checks the record at %06d before it is written. */",
    "#define FIELD_%06d(x) ((x) & 0xFF)",
    "    switch (state) { case READY: return run(%06d); }",
    "        printf(\"%%s: %%d\\n\", name, value_%06d);",
};

std::string makeLine(size_t i) {
    return templateLine(kTemplates, std::size(kTemplates), i, kLineBytes);
}

// One measured load, in this process.
int measure(const char* name) {
    setDefaultSettings();
    double size = double(fileSize(name));
    if (size < 0) {
        std::printf("%s: cannot stat\n", name);
        return 1;
    }
    long hwm0 = statusKiB("VmHWM:");
    long f0 = minorFaults();
    double c0 = cpuSeconds(), u0 = userSeconds(), w0 = wallSeconds();
    ReadResult loaded = readLines(name, 0, 0);
    double c1 = cpuSeconds(), u1 = userSeconds(), w1 = wallSeconds();
    long f1 = minorFaults();
    long hwm1 = statusKiB("VmHWM:");
    LineNode* first = loaded.first;
    uint32_t count = loaded.lines;
    if (loaded.status != ReadStatus::Read) {
        int r = loaded.status == ReadStatus::NoMemory ? ResultNoMemory : ResultDone;
        std::printf("%s: readLines gave %d (%s)\n", name, r, loaded.reason);
        return 1;
    }
    uint64_t text = 0, headroom = 0, nodes = 0, slots = 0;
    for (const LineNode* p = first; p; p = p->next) {
        nodes++;
        text += p->length;
        headroom += lineCapacity(p) - p->length;
        slots += (sizeof(LineNode) + lineCapacity(p) + 3) & ~size_t(3);
    }
    LineStoreStats s = lineStoreStats();
    double c2 = cpuSeconds();
    freeLineList(first);
    double c3 = cpuSeconds();

    double peak = double(hwm1) * 1024.0, base = double(hwm0) * 1024.0;
    std::printf("%s: %.1f MiB, %u lines\n", name, mib(size), count);
    std::printf("  load: process %.3f s (user %.3f, system %.3f), wall %.3f s = %.2f s per 100 MiB\n",
                c1 - c0, u1 - u0, (c1 - c0) - (u1 - u0), w1 - w0, (c1 - c0) * 100.0 / mib(size));
    std::printf("  page faults: %ld (%.0f KiB each)\n", f1 - f0, double(hwm1 - hwm0) / double(f1 - f0 ? f1 - f0 : 1));
    std::printf("  peak RSS %.1f MiB = %.3f x file (%.1f MiB before the load; growth %.3f x)\n",
                mib(peak), peak / size, mib(base), (peak - base) / size);
    std::printf("  lines: text %.1f MiB, headers %.1f MiB (%zu x %llu), headroom %.1f MiB, "
                "padding %.1f MiB\n",
                mib(double(text)), mib(double(nodes * sizeof(LineNode))), sizeof(LineNode),
                (unsigned long long)nodes,
                mib(double(headroom)), mib(double(slots - nodes * sizeof(LineNode) - text - headroom)));
    std::printf("  arena: %llu blocks, %.1f MiB reserved, %.1f MiB handed out, %llu heap lines\n",
                (unsigned long long)s.arenaBlocks, mib(double(s.arenaBytes)), mib(double(s.arenaUsed)),
                (unsigned long long)s.heapLines);
    std::printf("  free: %.3f s\n", c3 - c2);
    resetLoading();
    resetLineStore();

    // The floor under the load: reading the file alone, and getting as many fresh pages from the
    // kernel as the lines took.
    std::vector<char> buf(size_t(256) << 10);
    double r0 = cpuSeconds();
    FILE* f = std::fopen(name, "rb");
    int fd = f ? fileno(f) : -1;
    while (fd >= 0 && read(fd, buf.data(), buf.size()) > 0) {
    }
    if (f) std::fclose(f);
    double r1 = cpuSeconds();
    size_t bytes = size_t(s.arenaUsed);
    char* fresh = static_cast<char*>(std::malloc(bytes));
    for (size_t i = 0; fresh && i < bytes; i += 4096) fresh[i] = 1;
    double r2 = cpuSeconds();
    std::free(fresh);
    std::printf("  floor: reading alone %.3f s, %.1f MiB of fresh pages %.3f s\n", r1 - r0,
                mib(double(bytes)), r2 - r1);
    return 0;
}

// Start-up on the headless console, from main to the first screen drawn (the point where the
// editor would wait for the first key).
int measureStart(const char* name) {
    double size = double(fileSize(name));
    long hwm0 = statusKiB("VmHWM:");
    double c0 = cpuSeconds(), w0 = wallSeconds();
    headlessStart(80, 25);
    char prog[] = "vorla";
    std::string arg = name;
    char* argv[] = {prog, arg.data(), nullptr};
    startEditor(2, argv);
    double c1 = cpuSeconds(), w1 = wallSeconds();
    long hwm1 = statusKiB("VmHWM:");
    const LineNode* l = currentWindow ? currentWindow->file->firstLine : nullptr;
    std::string top = l ? std::string(l->text(), l->length) : "<none>";
    std::printf("%s: start-up to first screen (headless): process %.3f s, wall %.3f s, "
                "peak RSS %.1f MiB = %.3f x file (%.1f MiB before)\n  %u lines, line 1: %s\n",
                name, c1 - c0, w1 - w0, double(hwm1) / 1024.0, double(hwm1) * 1024.0 / size,
                double(hwm0) / 1024.0, currentWindow ? currentWindow->file->lineCount : 0, top.c_str());
    return 0;
}

// Runs `measure` in a fresh process so each file has its own peak.
int measureApart(const char* self, const char* mode, const char* name) {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        execl(self, self, mode, name, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--one") == 0) return measure(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--start") == 0) return measureStart(argv[2]);
    std::vector<std::string> files;
    if (argc == 3 && std::strcmp(argv[1], "--mib") == 0) {
        size_t n = size_t(std::atol(argv[2]));
        std::string name = "/tmp/vorla-bench-" + std::to_string(n) + "m.c";
        if (!makeFile(name.c_str(), n << 20, makeLine)) return 1;
        files.push_back(name);
    } else if (argc == 3 && std::strcmp(argv[1], "--line") == 0) {
        size_t n = size_t(std::atol(argv[2]));
        std::string name = "/tmp/vorla-bench-line-" + std::to_string(n) + "m.txt";
        std::string line;
        for (size_t i = 0; line.size() + 61 <= (n << 20) - 1; i++) line += makeLine(i).substr(0, 60) + " ";
        line.resize((n << 20) - 1, '.');
        line += '\n';
        if (!makeFile(name.c_str(), line.size(), [&](size_t) { return line; })) return 1;
        files.push_back(name);
    } else if (argc > 1) {
        for (int i = 1; i < argc; i++) files.push_back(argv[i]);
    } else {
        const char* names[] = {"/tmp/vorla-bench-100m.c", "/tmp/vorla-bench-1g.c"};
        size_t sizes[] = {size_t(100) << 20, size_t(1) << 30};
        for (int i = 0; i < 2; i++) {
            if (!makeFile(names[i], sizes[i], makeLine)) {
                std::printf("cannot make %s\n", names[i]);
                return 1;
            }
            files.push_back(names[i]);
        }
    }
    int rc = 0;
    for (const std::string& f : files) rc |= measureApart("/proc/self/exe", "--one", f.c_str());
    return rc;
}
