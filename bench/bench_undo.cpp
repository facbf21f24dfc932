// Undo benchmark, run by hand: what undo costs per typed character, headless, by the editor's
// own commands. Typing 900 characters on each of 100 lines keeps a record per character (the
// history holds 1000: it sheds its oldest 50 at a time), then UNDO takes 900 of them back and
// Redo (0x3013) carries them forward again. Printed: the time per command and the heap the
// history holds per record (malloc's figures: line growth included for the typing). Typing,
// undo and redo of characters in vim in the same run, side by side. The replace-all and its undo are
// measured by bench_search.
//
//   make bench && ./build/bench_undo             this editor, then vim
//   ./build/bench_undo --vorla                    this editor alone, in this process
//
// Target: a typed character and its undo record cost no more than before Redo came: 48 bytes a
// record, and about the time of the typing alone.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/startup.h"
#include "bench_util.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/state.h"
#include "platform/headless.h"
#include "text/history.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr uint32_t kRedo = 0x3013;   // the command code of Redo
constexpr int kLines = 100, kPerLine = 900, kUndos = 900;

size_t heapInUse() { return mallinfo2().uordblks; }

double nsSince(Clock::time_point t, long n) {
    return std::chrono::duration<double, std::nano>(Clock::now() - t).count() / double(n);
}

void vorla() {
    headlessStart(80, 25);
    std::string path;
    if (FILE* f = createScratchFile("undo.txt", &path)) {
        std::fputs("\n", f);
        std::fclose(f);
    }
    char prog[] = "vorla";
    char* argv[] = {prog, path.data(), nullptr};
    startEditor(2, argv);
    Window* w = currentWindow;

    size_t heap0 = heapInUse();
    auto t0 = Clock::now();
    for (int l = 0; l < kLines; l++) {
        for (int k = 0; k < kPerLine; k++) dispatch(w, 'a' + k % 26);
        dispatch(w, NewLine);
    }
    double typing = nsSince(t0, long(kLines) * (kPerLine + 1));
    size_t heap1 = heapInUse();
    uint32_t records = w->file->undoCount;
    std::printf("vorla: typing %d characters: %.0f ns a character; the history: %u records in "
                "%u slots of %zu bytes\n",
                kLines * kPerLine, typing, records, w->file->undoCapacity, sizeof(UndoRecord));
    std::printf("       heap after the typing +%.1f MiB (the lines and the history)\n",
                mib(double(heap1 - heap0)));

    dispatch(w, UNDO);   // to the place of the last record
    auto t1 = Clock::now();
    for (int k = 0; k < kUndos; k++) dispatch(w, UNDO);
    double undo = nsSince(t1, kUndos);
    size_t heap2 = heapInUse();
    std::printf("vorla: UNDO of %d typed characters: %.0f ns a press; heap %+.0f bytes a record "
                "taken back (what Redo keeps of it)\n",
                kUndos, undo, (double(heap2) - double(heap1)) / kUndos);
    auto t2 = Clock::now();
    for (int k = 0; k < kUndos; k++) dispatch(w, kRedo);
    double redo = nsSince(t2, kUndos);
    std::printf("vorla: Redo of them: %.0f ns a press; %u records to undo again\n", redo,
                w->file->undoCount);
}

void vim() {
    // 9000 characters, each typed as a change of its own (vim keeps as many undo levels as it
    // is told), then undone and redone one by one. vim's own loop is most of its typing time.
    const char* levels = "set undolevels=100000";
    const char* typing = "for i in range(9000) | exe 'normal! ia' | endfor";
    const char* typeOnly[] = {"vim", "-u", "NONE", "-i", "NONE", "-n", "-N", "-es", "-c", levels,
                              "-c", typing, "-c", "q!", nullptr};
    const char* typeAndUndo[] = {"vim", "-u", "NONE", "-i", "NONE", "-n", "-N", "-es", "-c", levels,
                                 "-c", typing, "-c", "for i in range(9000) | silent undo | endfor",
                                 "-c", "for i in range(9000) | silent redo | endfor", "-c", "q!",
                                 nullptr};
    const char* quit[] = {"vim", "-u", "NONE", "-i", "NONE", "-n", "-N", "-es", "-c", "q!", nullptr};
    ChildRun base = runChild(quit);
    if (base.process < 0) {
        std::printf("vim: not installed here\n");
        return;
    }
    // The least of a few runs: process times are counted in ticks.
    double typed = 1e9, both = 1e9;
    for (int k = 0; k < 3; k++) {
        typed = std::min(typed, runChild(typeOnly).process - base.process);
        both = std::min(both, runChild(typeAndUndo).process - base.process);
    }
    std::printf("vim:   typing 9000 characters, a change each: %.3f s (%.0f ns a character); "
                "with 9000 undos and 9000 redos after it: %.3f s\n",
                typed, typed * 1e9 / 9000, both);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--vorla") {   // this editor alone, in this process
        vorla();
        return 0;
    }
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        vorla();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    vim();
    return 0;
}
