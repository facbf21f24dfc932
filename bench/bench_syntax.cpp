// Syntax colours against no colours, side by side in one run, on a 100 MiB C file (1.7 million
// lines of 61 bytes), headless at 80 x 25:
//   - the first screen: start-up to the first screen drawn (target: colours at most 1.1 x);
//   - typing a character in the middle of the file, ns per command with the idle refresh after
//     each (target: at most 1.2 x), and typing with DelLastChar (each of which draws the whole
//     window again);
//   - "/*" typed at line 1, then Ctl-PgDn and the last screen drawn (target: under 50 ms), with
//     nothing known of the file's states yet, and with them known from an earlier Ctl-PgDn;
//   - the terminal bytes of a PgDn, as the output encoder writes them (target: at most 1.5 x).
//
//   make bench && ./build/bench_syntax [MiB]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/startup.h"
#include "bench_util.h"
#include "console/render.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/screendiff.h"
#include "text/invariants.h"
#include "text/lineindex.h"
#include "text/textedit.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr size_t kLineBytes = 61;

// C lines, each padded to 60 characters; %06d takes a number. A block comment of three lines
// comes round now and then, as in real sources.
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
    "/* Checks the record at %06d before it is written,",
    "   and says which field was wrong. */",
    "#define FIELD_%06d(x) ((x) & 0xFF)",
    "    switch (state) { case READY: return run(%06d); }",
    "        printf(\"%%s: %%d\\n\", name, value_%06d);",
};

std::string makeLine(size_t i) { return templateLine(kTemplates, std::size(kTemplates), i, kLineBytes); }

std::string home;

void writeConf(bool colours) {
    std::string dir = home + "/.config/vorla";
    mkdir((home + "/.config").c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    FILE* f = std::fopen((dir + "/vorla.conf").c_str(), "w");
    if (!f) return;
    std::fprintf(f, "syntax_colours = %s\n", colours ? "on" : "off");
    std::fclose(f);
}

// Start-up on the file to the first screen, with colours on or off; the process time taken.
double start(const char* file, bool colours) {
    resetEditor();
    writeConf(colours);
    headlessStart(80, 25);
    char prog[] = "vorla";
    std::string arg = file;
    char* argv[] = {prog, arg.data(), nullptr};
    double c0 = cpuSeconds();
    startEditor(2, argv);
    return cpuSeconds() - c0;
}

void step(uint32_t code) {
    dispatch(currentWindow, code);
    idleRefresh();
}

void placeAt(uint32_t lineNo) {
    Window* w = currentWindow;
    w->curLine = lineAt(w, lineNo);
    w->lineNo = lineNo;
    w->cursorY = w->top + 10;
    w->column = 20;
    w->textIndex = 19;
    w->cursorX = w->left + 19;
    w->flags |= WinRedraw;
    idleRefresh();
}

// A line in the middle of the file holding a keyword, a type and numbers (the first template).
uint32_t typingLine() { return 17 * (currentWindow->file->lineCount / 34) + 1; }

// Typing: eight characters typed at the cursor, each a command followed by the idle refresh;
// ns per command. The eight are then taken out again, untimed, by the text-edit API.
double typingNs(int rounds) {
    double ns = 0;
    for (int r = 0; r < rounds; r++) {
        auto t0 = Clock::now();
        for (uint32_t c : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}) step(c);
        ns += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        Window* w = currentWindow;
        w->column -= 8;
        w->cursorX -= 8;
        w->textIndex -= 8;
        textDelete(w, w->curLine, w->lineNo, w->textIndex, 8);
        idleRefresh();
    }
    return ns / (rounds * 8.0);
}

// Deleting: eight characters typed and then deleted with DelLastChar, ns per command (the
// deletion commands draw the whole window again).
double deletingNs(int rounds) {
    const uint32_t codes[] = {'a', 'b', 'c', 'd', DelLastChar, DelLastChar, DelLastChar, DelLastChar};
    auto t0 = Clock::now();
    for (int r = 0; r < rounds; r++)
        for (uint32_t c : codes) step(c);
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / (rounds * 8.0);
}

// "/*" typed at the start of line 1, then Ctl-PgDn: milliseconds until the last screen is drawn.
double openCommentMs() {
    step(StartOfFile);
    step(StartOfLine);
    auto t0 = Clock::now();
    step('/');
    step('*');
    step(EndOfFile);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    step(StartOfFile);
    step(StartOfLine);
    step(DelCurChar);
    step(DelCurChar);
    return ms;
}

std::vector<Cell> grid() {
    const Cell* g = displayRow(0);
    return std::vector<Cell>(g, g + size_t(displayCols()) * displayRows());
}

// The bytes the encoder writes for a PgDn from the middle of the file.
size_t pageDownBytes() {
    placeAt(currentWindow->file->lineCount / 2);
    std::vector<Cell> before = grid();
    step(PageDn);
    std::vector<Cell> after = grid();
    std::string out;
    TermState st{0, 0, true, 0x07, 0x01};
    terminalEncodeDiff(before.data(), after.data(), displayCols(), displayRows(), 0, 0, true, out, &st);
    return out.size();
}
}  // namespace

int main(int argc, char** argv) {
    size_t mibs = argc > 1 ? size_t(std::atol(argv[1])) : 100;
    std::string name = "/tmp/vorla-bench-syntax-" + std::to_string(mibs) + "m.c";
    if (!makeFile(name.c_str(), mibs << 20, makeLine)) {
        std::printf("cannot make %s\n", name.c_str());
        return 1;
    }
    char dirTemplate[] = "/tmp/vorla-bench-home-XXXXXX";
    if (!mkdtemp(dirTemplate)) return 1;
    home = dirTemplate;
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("VORLA");

    std::printf("%s\n\n%-58s %12s %12s %8s\n", name.c_str(), "", "plain", "colours", "ratio");
    double first[2] = {1e9, 1e9};
    for (int round = 0; round < 3; round++)
        for (int on = 0; on < 2; on++) first[on] = std::min(first[on], start(name.c_str(), on));
    uint32_t lines = currentWindow ? currentWindow->file->lineCount : 0;
    std::printf("%-58s %10.1f ms %10.1f ms %7.2fx\n", "start-up to the first screen (best of 3)",
                first[0] * 1e3, first[1] * 1e3, first[1] / first[0]);

    // For a profiler: BENCH_COMMENT=N opens a comment at line 1 and goes to the end N times.
    if (const char* times = getenv("BENCH_COMMENT")) {
        start(name.c_str(), true);
        for (int i = std::atoi(times); i > 0; i--) std::printf("%.1f ms\n", openCommentMs());
        return 0;
    }
    // For a profiler: BENCH_TYPING=N types N rounds alone (with BENCH_PLAIN set, without colours).
    if (const char* only = getenv("BENCH_TYPING")) {
        start(name.c_str(), !getenv("BENCH_PLAIN"));
        placeAt(typingLine());
        std::printf("typing: %.0f ns\n", typingNs(std::atoi(only)));
        return 0;
    }
    // Each measured a few times, colours off and on in turn: the best of each.
    double typing[2] = {1e9, 1e9}, deleting[2] = {1e9, 1e9};
    size_t bytes[2];
    for (int on = 0; on < 2; on++) {
        start(name.c_str(), on);
        bytes[on] = pageDownBytes();
    }
    for (int round = 0; round < 5; round++) {
        for (int on = 0; on < 2; on++) {
            moreSettings.syntaxColours = uint8_t(on);
            placeAt(typingLine());
            typing[on] = std::min(typing[on], typingNs(4000));
            placeAt(typingLine());
            deleting[on] = std::min(deleting[on], deletingNs(4000));
        }
    }
    std::printf("%-58s %9.0f ns %9.0f ns %7.2fx\n", "typing a character mid-file, per command",
                typing[0], typing[1], typing[1] / typing[0]);
    std::printf("%-58s %9.0f ns %9.0f ns %7.2fx\n", "typing and DelLastChar there (a redraw each)",
                deleting[0], deleting[1], deleting[1] / deleting[0]);
    std::printf("%-58s %9zu B  %9zu B  %7.2fx\n", "terminal bytes of a PgDn", bytes[0], bytes[1],
                double(bytes[1]) / double(bytes[0]));

    std::printf("\n\"/*\" at line 1 of %u lines, then Ctl-PgDn to the last screen drawn:\n", lines);
    start(name.c_str(), true);
    double cold = openCommentMs();
    std::printf("  %-56s %10.1f ms\n", "nothing known of the states yet", cold);
    step(EndOfFile);
    double warm = openCommentMs();
    std::printf("  %-56s %10.1f ms\n", "the states known from an earlier Ctl-PgDn", warm);
    std::printf("  %-56s %10u\n", "anchors in the line index",
                lineIndexAnchors(currentWindow->file->firstLine));
    std::string broken = checkInvariants();
    if (!broken.empty()) std::printf("invariant broken: %s\n", broken.c_str());
    resetEditor();
    std::remove((home + "/.config/vorla/vorla.conf").c_str());
    rmdir((home + "/.config/vorla").c_str());
    rmdir((home + "/.config").c_str());
    rmdir(home.c_str());
    return broken.empty() ? 0 : 1;
}
