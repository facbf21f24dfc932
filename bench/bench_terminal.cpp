// Terminal output figures: bytes written for a full repaint of an 80 x 25 screen of text and for
// a one-cell change, and the time the diff takes. Run by hand: build/bench_terminal
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/terminal.h"

namespace {
constexpr uint32_t kCols = 80, kRows = 25;

// A screen like an editor's: source text on blue, a status line in another colour.
std::vector<Cell> textScreen() {
    static const char* const lines[] = {
        "#include <stdio.h>", "", "int main(int argc, char **argv)", "{",
        "    for (int i = 1; i < argc; i++)", "        printf(\"%d: %s\\n\", i, argv[i]);",
        "    return 0;", "}",
    };
    std::vector<Cell> g(size_t(kCols) * kRows, Cell{' ', 0x17});
    for (uint32_t r = 0; r + 1 < kRows; r++) {
        const char* s = lines[r % 8];
        for (uint32_t c = 0; s[c] && c < kCols; c++) g[r * kCols + c].ch = uint8_t(s[c]);
    }
    const char status[] = " x.c  Line 1  Col 1  Insert";
    for (uint32_t c = 0; c < kCols; c++)
        g[(kRows - 1) * kCols + c] = Cell{uint8_t(c < sizeof status - 1 ? status[c] : ' '), 0x70};
    return g;
}

template <typename F>
double microseconds(int runs, F f) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; i++) f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / runs;
}
}  // namespace

int main() {
    std::vector<Cell> screen = textScreen(), changed = screen;
    changed[10 * kCols + 20].ch = 'X';
    TermCursor at{0, 0, true};
    std::string out;

    terminalEncodeDiff(nullptr, screen.data(), kCols, kRows, 0, 0, true, out, &at);
    size_t full = out.size();
    out.clear();
    terminalEncodeDiff(screen.data(), changed.data(), kCols, kRows, 21, 10, true, out, &at);
    size_t one = out.size();
    out.clear();
    terminalEncodeDiff(screen.data(), screen.data(), kCols, kRows, 0, 0, true, out, &at);
    size_t none = out.size();

    double tFull = microseconds(2000, [&] {
        out.clear();
        terminalEncodeDiff(nullptr, screen.data(), kCols, kRows, 0, 0, true, out, &at);
    });
    double tOne = microseconds(20000, [&] {
        out.clear();
        terminalEncodeDiff(screen.data(), changed.data(), kCols, kRows, 21, 10, true, out, &at);
    });
    std::printf("80 x 25 full repaint:   %zu bytes, %.1f us to encode\n", full, tFull);
    std::printf("one changed cell:       %zu bytes, %.2f us to encode\n", one, tOne);
    std::printf("unchanged screen:       %zu bytes\n", none);
    return 0;
}
