// Blocks on a 100 MB file (1.7 million lines of 61 bytes): a 100,000-line line block copied,
// pasted and deleted, and the delete undone, each as the user does it (the blocking key, GotoLine
// to the block's other end, the operation key). Prints the process time of each command and the
// memory the paste buffer holds beside what the copied lines' text and headers need.
//
//   make bench && ./build/bench_blocks [lines] [block]
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bigfile.h"
#include "core/codes.h"
#include "edit/blocks.h"
#include "text/invariants.h"

namespace {
double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The command with these keys waiting for it; its process time in seconds.
double timed(Window* w, uint32_t code, const std::string& keys = "") {
    headlessQueueText(keys);
    double start = cpuSeconds();
    dispatch(w, code);
    double t = cpuSeconds() - start;
    idleRefresh();
    return t;
}

// Blocking from the cursor to `line` (GotoLine), ended by the key; its process time.
double blockTo(Window* w, uint32_t line, char key) {
    headlessQueueKey(altLetterKey('G'));
    headlessQueueText(std::to_string(line) + "\r");
    headlessQueueKey(uint32_t(key));
    double start = cpuSeconds();
    dispatch(w, BlockingLine);
    double t = cpuSeconds() - start;
    idleRefresh();
    return t;
}

bool sameLines(Window* w, uint32_t a, uint32_t b, uint32_t n) {
    const LineNode* p = lineAt(w, a);
    const LineNode* q = lineAt(w, b);
    for (uint32_t i = 0; i < n; i++, p = p->next, q = q->next)
        if (!p || !q || p->length != q->length || std::memcmp(p->text(), q->text(), p->length)) return false;
    return true;
}

long peakKiB() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
}  // namespace

int main(int argc, char** argv) {
    uint32_t lines = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 1700000;
    uint32_t block = argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 100000;
    // GotoLine takes six digits: the block and the paste stay below line 1,000,000.
    uint32_t from = lines / 8, to = from + block - 1, at = from + 2 * block;
    if (at + block >= lines || at + block > 999999) {
        std::printf("the file is too short (or too long) for a block of %u lines\n", block);
        return 1;
    }
    std::printf("generating %u lines of %u bytes (%.1f MB)...\n", lines, kLineBytes,
                double(lines) * kLineBytes / 1e6);
    std::string path = writeFile(lines);
    bool loaded = false;
    Window* w = openEditor(path, lines, &loaded);
    buildDefaultBindings();
    std::printf("%s, %u lines; block of %u lines (%u to %u), pasted at %u\n\n",
                loaded ? "loaded from disk" : "built in memory", w->file->lineCount, block, from, to, at);

    uint32_t count = w->file->lineCount;
    LineStoreStats before = lineStoreStats();
    placeAt(w, from);
    double copy = blockTo(w, to, 'c');
    LineStoreStats after = lineStoreStats();
    uint64_t held = after.arenaBytes - before.arenaBytes;
    uint64_t text = 0;
    for (const LineNode* p = pasteBuffer.first; p; p = p->next) text += p->length;
    uint64_t needed = text + uint64_t(pasteBuffer.lines) * sizeof(LineNode);

    placeAt(w, at);
    double paste = timed(w, InsBlock);
    bool pasted = w->file->lineCount == count + block && sameLines(w, from, at, block);

    placeAt(w, at);
    double remove = blockTo(w, at + block - 1, 'd');
    bool removed = w->file->lineCount == count && sameLines(w, from, from, block);

    double move = timed(w, UNDO);    // to the block's place
    double undo = timed(w, UNDO);    // the lines back
    bool restored = w->file->lineCount == count + block && sameLines(w, from, at, block);
    std::string broken = checkInvariants();

    std::printf("%-44s %10s\n", "command", "process s");
    std::printf("%-44s %10.4f\n", "copy (BlockingLine, GotoLine, C)", copy);
    std::printf("%-44s %10.4f\n", "paste (InsBlock)", paste);
    std::printf("%-44s %10.4f\n", "delete (BlockingLine, GotoLine, D)", remove);
    std::printf("%-44s %10.4f\n", "UNDO to the block's place", move);
    std::printf("%-44s %10.4f\n", "UNDO of the delete", undo);
    std::printf("\npaste buffer: %llu bytes held for %llu bytes of text and %llu of headers "
                "(%.2f%% over)\n",
                (unsigned long long)held, (unsigned long long)text,
                (unsigned long long)(needed - text), 100.0 * (double(held) - double(needed)) / double(needed));
    std::printf("peak resident memory: %.1f MiB\n", double(peakKiB()) / 1024);
    bool ok = pasted && removed && restored && broken.empty();
    if (!pasted) std::printf("THE PASTE IS WRONG\n");
    if (!removed) std::printf("THE DELETE IS WRONG\n");
    if (!restored) std::printf("THE UNDO IS WRONG\n");
    if (!broken.empty()) std::printf("invariant broken: %s\n", broken.c_str());
    resetEditor();
    removeFile(path);
    return ok ? 0 : 1;
}
