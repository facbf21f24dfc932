// Per-command cost of typing, cursor moves and deletions near the start and near the end of a
// 100 MB file (1.7 million lines of 61 bytes). Both positions must cost the same: no command
// may do work that grows with the file. Then jumps by line number: GotoLine to the middle line
// right after the load and to random lines, also after lines were inserted near the top
// (target: at most 0.5 ms for any line).
//
// With "utf8" after the line count the same ASCII text is shown as UTF-8 (the display of a
// UTF-8 locale), so both ways of mapping columns are measured.
//
//   make bench && ./build/bench_edit [lines [utf8]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "bigfile.h"
#include "app/startup.h"
#include "platform/headless.h"
#include "platform/utf8.h"
#include "text/lineindex.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/state.h"
#include "text/invariants.h"

namespace {
using Clock = std::chrono::steady_clock;

// Runs `rounds` rounds of the codes, each followed by the idle refresh the main loop does
// between keys; the time per command in nanoseconds.
double timeCommands(const uint32_t* codes, int count, int rounds) {
    auto start = Clock::now();
    for (int r = 0; r < rounds; r++) {
        for (int i = 0; i < count; i++) {
            dispatch(currentWindow, codes[i]);
            idleRefresh();
        }
    }
    double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return ns / (double(rounds) * count);
}

struct Workload {
    const char* name;
    uint32_t codes[8];
    int count;
};

// GotoLine to the line, as typed at its prompt; the command's time in microseconds.
double gotoLine(Window* w, uint32_t lineNo) {
    headlessQueueText(std::to_string(lineNo) + "\r");
    auto start = Clock::now();
    dispatch(w, GotoLine);
    double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (w->lineNo != lineNo) std::printf("GotoLine %u ended on line %u\n", lineNo, w->lineNo);
    idleRefresh();
    return us;
}

// The slowest of `count` jumps to random lines, and their mean, in microseconds.
void randomJumps(Window* w, int count, uint32_t seed) {
    double worst = 0, total = 0;
    for (int i = 0; i < count; i++) {
        seed = seed * 1103515245u + 12345u;
        uint32_t to = 1 + (seed >> 8) % (w->file->lineCount < 999999 ? w->file->lineCount : 999999);
        double us = gotoLine(w, to);
        worst = us > worst ? us : worst;
        total += us;
    }
    std::printf("  %d jumps to random lines: mean %.1f us, slowest %.1f us\n", count, total / count, worst);
}

const Workload kWorkloads[] = {
    {"typing (insert, then DelLastChar)", {'a', 'b', 'c', 'd', DelLastChar, DelLastChar, DelLastChar, DelLastChar}, 8},
    {"cursor moves (right, left, down, up)", {CsrRight, CsrRight, CsrLeft, CsrLeft, CsrDn, CsrDn, CsrUp, CsrUp}, 8},
    {"word and line moves", {NextWord, PrevWord, EndOfLine, StartOfLine, PageDn, PageUp, SkipRight, SkipLeft}, 8},
    {"deletions (DelCurChar, DelEOL, joins)", {DelCurChar, 'x', DelEOL, NewLine, DelLastChar, 'y', DelLastChar, DelCurChar}, 8},
    {"split and join (NewLine, DelLastChar)", {NewLine, DelLastChar, NewLine, DelLastChar, NewLine, DelLastChar, NewLine, DelLastChar}, 8},
};
}  // namespace

int main(int argc, char** argv) {
    uint32_t lines = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 1700000;
    uint32_t farLine = lines > 1600000 ? 1500000 : lines - lines / 10;
    int rounds = 20000;
    std::printf("generating %u lines of %u bytes (%.1f MB)...\n", lines, kLineBytes,
                double(lines) * kLineBytes / 1e6);
    std::string path = writeFile(lines);
    bool loaded = false;
    Window* w = openEditor(path, lines, &loaded);
    buildDefaultBindings();   // Enter ends GotoLine's field
    bool utf8 = argc > 2 && std::strcmp(argv[2], "utf8") == 0;
    if (utf8) setTextDisplay(TextDisplay::Utf8);
    std::printf("display: %s\n", utf8 ? "UTF-8 characters" : "a byte a cell");
    std::printf("%s, %u lines\n\n", loaded ? "loaded from disk" : "built in memory (loader not available)",
                w->file->lineCount);
    uint32_t middle = w->file->lineCount / 2;
    std::printf("GotoLine (%u anchors in the line index)\n", lineIndexAnchors(w->file->firstLine));
    std::printf("  to line %u of %u, the first jump after the load: %.1f us\n", middle, w->file->lineCount,
                gotoLine(w, middle));
    std::printf("  to line 1 and back to line %u: %.1f us, %.1f us\n", middle, gotoLine(w, 1),
                gotoLine(w, middle));
    randomJumps(w, 2000, 1);
    // Lines inserted near the top shift every anchor below them; a block of lines pasted there
    // leaves a gap the first walk into it fills.
    placeAt(w, 10);
    for (int i = 0; i < 100; i++) dispatch(w, NewLine);
    std::printf("  after 100 lines inserted at line 10:\n");
    randomJumps(w, 2000, 2);
    std::printf("\n");

    std::printf("%-50s %14s %14s\n", "ns per command", "line 1", "line 1500000");
    bool same = true;
    for (const Workload& load : kWorkloads) {
        double at[2];
        uint32_t where[2] = {1, farLine};
        for (int k = 0; k < 2; k++) {
            placeAt(w, where[k]);
            timeCommands(load.codes, load.count, rounds / 10);   // warm up
            placeAt(w, where[k]);
            at[k] = timeCommands(load.codes, load.count, rounds);
        }
        std::printf("%-50s %14.0f %14.0f\n", load.name, at[0], at[1]);
        if (at[1] > at[0] * 3 + 2000 || at[0] > at[1] * 3 + 2000) same = false;
        std::string broken = checkInvariants();
        if (!broken.empty()) {
            std::printf("invariant broken: %s\n", broken.c_str());
            return 1;
        }
    }
    std::printf("\n%s\n", same ? "both positions cost the same" : "COST GROWS WITH THE POSITION");
    resetEditor();
    removeFile(path);
    return same ? 0 : 1;
}
