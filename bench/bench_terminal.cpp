// Terminal output figures: bytes the diff writes for a repaint of an editor's screen and for the
// changes of everyday keys, and the time it takes to encode them, at 80 x 25 and 200 x 60. Run by
// hand: build/bench_terminal. (bench/tty_bytes.py counts the real program's bytes in a pty, side
// by side with other editors.)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/screendiff.h"
#include "platform/terminal.h"

namespace {
using Grid = std::vector<Cell>;

// A screen like an editor's: source text on blue, a status line in yellow on blue whose line
// number is in the last five columns.
Grid textScreen(uint32_t cols, uint32_t rows) {
    static const char* const lines[] = {
        "#include <stdio.h>", "", "int main(int argc, char **argv)", "{",
        "    for (int i = 1; i < argc; i++)", "        printf(\"%d: %s\\n\", i, argv[i]);",
        "    return 0;", "}",
    };
    Grid g(size_t(cols) * rows, Cell{' ', 0x17});
    // The last row is left out of the text and kept for the status line; the eight lines repeat,
    // so row 9 shows lines[1], which is empty and leaves the row blank.
    for (uint32_t r = 0; r + 1 < rows; r++) {
        const char* s = lines[r % 8];
        for (uint32_t c = 0; s[c] && c < cols; c++) g[r * cols + c].ch = uint8_t(s[c]);
    }
    std::string status = " x.c";
    // cols is unsigned, so it has to be at least 30: a smaller value would wrap round to an
    // enormous length.
    status.resize(cols - 30, ' ');
    // The literals are split after each \x10 because a hex escape takes every hex digit that
    // follows it: unsplit, the 1 would become part of the escape.
    status += "Text  [...i]  Sv  C\x10" "1      R\x10" "5    ";
    for (uint32_t c = 0; c < cols; c++) g[(rows - 1) * cols + c] = Cell{uint8_t(status[c]), 0x1E};
    return g;
}

// Mean time of one call of f. The clock is read only around the whole loop, so its own cost is
// spread over the runs, which must not be 0.
template <typename F>
double microseconds(int runs, F f) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; i++) f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / runs;
}

// An edit that turns a copy of the screen into the one to be drawn, with the cursor's 0-based
// column and row before and after it.
struct Change {
    const char* name;
    void (*apply)(Grid& g, uint32_t cols, uint32_t rows);
    uint32_t fromCol, fromRow, toCol, toRow;
};

// The cursor positions are the same numbers at both sizes, so they have to fit the smaller one, 80
// x 25.
const Change kChanges[] = {
    {"unchanged screen", [](Grid&, uint32_t, uint32_t) {}, 0, 2, 0, 2},
    {"one changed cell", [](Grid& g, uint32_t cols, uint32_t) { g[10 * cols + 20].ch = 'X'; }, 21, 10, 21, 10},
    {"cursor down one line (a digit of the line number)",
     [](Grid& g, uint32_t cols, uint32_t rows) { g[(rows - 1) * cols + cols - 5].ch = '6'; }, 0, 4, 0, 5},
    {"a character typed inside a line (and the column's digit)",
     [](Grid& g, uint32_t cols, uint32_t rows) {
         Cell* row = g.data() + 2 * cols;
         // The ranges overlap, hence memmove. At 80 columns, cells 4 to 78 move to 5 to 79, and
         // the old last cell drops off.
         std::memmove(row + 5, row + 4, (cols - 5) * sizeof(Cell));
         row[4] = Cell{'X', 0x17};
         g[(rows - 1) * cols + cols - 12].ch = '6';
     },
     4, 2, 5, 2},
    {"one-line scroll (Down at the window's last row)",
     [](Grid& g, uint32_t cols, uint32_t rows) {
         // At 25 rows, rows 1 to 23 move up to 0 to 22; row 23 is then filled afresh and the
         // status line in row 24 stays put.
         std::memmove(g.data(), g.data() + cols, size_t(rows - 2) * cols * sizeof(Cell));
         Cell* fresh = g.data() + size_t(rows - 2) * cols;
         const char text[] = "    /* the line that comes in at the bottom */";
         for (uint32_t c = 0; c < cols; c++) fresh[c] = Cell{uint8_t(c < sizeof text - 1 ? text[c] : ' '), 0x17};
         g[(rows - 1) * cols + cols - 5].ch = '6';
     },
     0, 23, 0, 23},
    {"a line deleted in the middle (the rows below move up)",
     [](Grid& g, uint32_t cols, uint32_t rows) {
         // At 25 rows, 18 rows move: 6 to 23 go to 5 to 22, and row 23, now a duplicate, is
         // blanked.
         std::memmove(g.data() + 5 * cols, g.data() + 6 * cols, size_t(rows - 7) * cols * sizeof(Cell));
         std::fill_n(g.data() + size_t(rows - 2) * cols, cols, Cell{' ', 0x17});
     },
     0, 5, 0, 5},
    {"a character deleted inside a line",
     [](Grid& g, uint32_t cols, uint32_t) {
         Cell* row = g.data() + 2 * cols;
         std::memmove(row + 4, row + 5, (cols - 5) * sizeof(Cell));
         row[cols - 1] = Cell{' ', 0x17};
     },
     4, 2, 4, 2},
};

void figures(uint32_t cols, uint32_t rows) {
    Grid screen = textScreen(cols, rows);
    std::string out;
    TermState unknown{0, 0, true};
    terminalEncodeDiff(nullptr, screen.data(), cols, rows, 0, 0, true, out, &unknown);
    std::printf("%u x %u\n", cols, rows);
    // Each run starts from an empty string and a new TermState, so the size printed below is that
    // of a single encoding.
    double tFull = microseconds(2000, [&] {
        out.clear();
        TermState st{0, 0, true};
        terminalEncodeDiff(nullptr, screen.data(), cols, rows, 0, 0, true, out, &st);
    });
    std::printf("  %-58s %6zu bytes, %7.2f us to encode\n", "full repaint", out.size(), tFull);
    for (const Change& c : kChanges) {
        // Every change starts from the untouched screen, so the edits do not add up.
        Grid after = screen;
        c.apply(after, cols, rows);
        // From a terminal showing the screen, the status line's colours in force.
        Grid shown = screen;
        TermState st{c.fromCol, c.fromRow, true, 0x0E, 0x01};
        out.clear();
        terminalEncodeDiff(shown.data(), after.data(), cols, rows, c.toCol, c.toRow, true, out, &st);
        size_t bytes = out.size();
        double t = microseconds(20000, [&] {
            // This copy is inside the timed part: the times of the changes include copying 2,000
            // cells at 80 x 25, which the full repaint's time does not.
            shown = screen;
            TermState s{c.fromCol, c.fromRow, true, 0x0E, 0x01};
            out.clear();
            terminalEncodeDiff(shown.data(), after.data(), cols, rows, c.toCol, c.toRow, true, out, &s);
        });
        std::printf("  %-58s %6zu bytes, %7.2f us to encode\n", c.name, bytes, t);
    }
}
}  // namespace

int main() {
    figures(80, 25);
    // With 12,000 cells, six times as many, this shows how the encoding time grows with the
    // screen.
    figures(200, 60);
    return 0;
}
