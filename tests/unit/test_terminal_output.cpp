// The terminal's diffed output: bytes checked exactly, and replayed on a small emulator of the
// xterm subset the encoder may use, so that what the terminal ends up showing is checked too.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "core/memory.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/terminal.h"
#include "scenario.h"

namespace {

// PC attribute to the SGR colour numbers a terminal should get for it.
int wantFg(uint8_t a) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ((a & 8) ? 90 : 30) + ansi[a & 7];
}
int wantBg(uint8_t a) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ((a & 0x80) ? 100 : 40) + ansi[(a >> 4) & 7];
}

// A terminal of the xterm kind with deferred wrap. Anything the encoder must never send (a
// scroll, a move outside the screen, an unknown sequence, blink) is recorded as an error.
struct Emulator {
    struct Glyph {
        std::string text = " ";
        int fg = -1, bg = -1;
    };
    uint32_t cols, rows;
    std::vector<Glyph> cells;
    uint32_t x = 0, y = 0;
    bool wrapPending = false, visible = true;
    int fg = -1, bg = -1;
    std::vector<std::string> errors;

    Emulator(uint32_t c, uint32_t r) : cols(c), rows(r), cells(size_t(c) * r) {}

    Glyph& at(uint32_t c, uint32_t r) { return cells[size_t(r) * cols + c]; }

    void csi(std::string_view params, char final) {
        std::vector<int> p;
        bool priv = !params.empty() && params[0] == '?';
        if (priv) params.remove_prefix(1);
        int v = -1;
        for (char ch : params) {
            if (ch == ';') {
                p.push_back(v);
                v = -1;
            } else {
                v = (v < 0 ? 0 : v) * 10 + (ch - '0');
            }
        }
        p.push_back(v);
        auto arg = [&](size_t i, int def) { return i < p.size() && p[i] > 0 ? p[i] : def; };
        if (priv) {
            if (p[0] == 25) visible = final == 'h';
            return;   // the screen modes: not the encoder's business here
        }
        wrapPending = false;
        switch (final) {
        case 'H': {
            int r = arg(0, 1), c = arg(1, 1);
            if (uint32_t(r) > rows || uint32_t(c) > cols) errors.push_back("move outside");
            y = std::min(uint32_t(r), rows) - 1;
            x = std::min(uint32_t(c), cols) - 1;
            break;
        }
        case 'C': {
            uint32_t n = uint32_t(arg(0, 1));
            if (x + n >= cols) errors.push_back("move right outside");
            x = std::min(x + n, cols - 1);
            break;
        }
        case 'J':
            if (p[0] != 2) errors.push_back("partial clear");
            for (Glyph& g : cells) g = Glyph{" ", fg, bg};
            break;
        case 'm':
            for (int n : p) {
                if (n <= 0) fg = bg = -1;
                else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) fg = n;
                else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) bg = n;
                else errors.push_back("SGR " + std::to_string(n));
            }
            break;
        default: errors.push_back(std::string("CSI ") + final);
        }
    }

    void print(std::string glyph) {
        if (wrapPending) {
            if (y + 1 >= rows) errors.push_back("scrolled");
            else y++;
            x = 0;
            wrapPending = false;
        }
        at(x, y) = Glyph{std::move(glyph), fg, bg};
        if (x + 1 >= cols) wrapPending = true;
        else x++;
    }

    void feed(std::string_view s) {
        for (size_t i = 0; i < s.size();) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == 0x1B) {
                if (i + 1 < s.size() && s[i + 1] == '[') {
                    size_t j = i + 2;
                    while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) j++;
                    if (j >= s.size()) {
                        errors.push_back("cut sequence");
                        return;
                    }
                    csi(s.substr(i + 2, j - i - 2), s[j]);
                    i = j + 1;
                } else {
                    errors.push_back("lone ESC");
                    i++;
                }
            } else if (c == '\r') {
                x = 0;
                wrapPending = false;
                i++;
            } else if (c == '\n') {
                if (y + 1 >= rows) errors.push_back("scrolled");
                else y++;
                wrapPending = false;
                i++;
            } else if (c < 0x20 || c == 0x7F) {
                errors.push_back("control byte " + std::to_string(c));
                i++;
            } else {
                size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                print(std::string(s.substr(i, n)));
                i += n;
            }
        }
    }

    // Whether the screen shows the cells (cols x rows of this emulator, row stride `stride`).
    void expectShows(const Cell* want, uint32_t stride) {
        for (uint32_t r = 0; r < rows; r++)
            for (uint32_t c = 0; c < cols; c++) {
                const Cell& w = want[size_t(r) * stride + c];
                const Glyph& g = at(c, r);
                ASSERT_EQ(g.text, cp437ToUtf8(w.ch)) << "cell " << c << "," << r;
                ASSERT_EQ(g.fg, wantFg(w.attr)) << "cell " << c << "," << r;
                ASSERT_EQ(g.bg, wantBg(w.attr)) << "cell " << c << "," << r;
            }
        EXPECT_EQ(errors, std::vector<std::string>{});
    }
};

std::vector<Cell> blankGrid(uint32_t cols, uint32_t rows) {
    return std::vector<Cell>(size_t(cols) * rows, Cell{' ', 0x07});
}

std::string diff(const std::vector<Cell>* shown, const std::vector<Cell>& want, uint32_t cols,
                 uint32_t rows, uint32_t cx, uint32_t cy, bool visible,
                 const TermCursor* was = nullptr) {
    std::string out;
    terminalEncodeDiff(shown ? shown->data() : nullptr, want.data(), cols, rows, cx, cy, visible,
                       out, was);
    return out;
}

}  // namespace

TEST(TerminalDiff, UnchangedScreenWritesNothing) {
    std::vector<Cell> g = blankGrid(80, 25);
    g[100] = Cell{'x', 0x1E};
    EXPECT_EQ(diff(&g, g, 80, 25, 5, 5, true), "");
    TermCursor same{5, 5, true};
    EXPECT_EQ(diff(&g, g, 80, 25, 5, 5, true, &same), "");
    // Only the cursor moved, or only its visibility changed.
    TermCursor elsewhere{0, 0, true};
    EXPECT_EQ(diff(&g, g, 80, 25, 5, 5, true, &elsewhere), "\x1b[6;6H");
    EXPECT_EQ(diff(&g, g, 80, 25, 5, 5, false, &same), "\x1b[?25l");
}

TEST(TerminalDiff, OneChangedCellIsAHandfulOfBytes) {
    std::vector<Cell> before = blankGrid(80, 25), after = before;
    after[5 * 80 + 10] = Cell{'X', 0x17};
    TermCursor at{0, 0, true};
    EXPECT_EQ(diff(&before, after, 80, 25, 0, 0, true, &at), "\x1b[6;11H\x1b[37;44mX\x1b[H");
    // A box corner in a row of text: the glyph is U+2554 in UTF-8.
    std::vector<Cell> box = before;
    box[0] = Cell{0xC9, 0x1C};
    TermCursor next{1, 0, true};
    EXPECT_EQ(diff(&before, box, 80, 25, 1, 0, true, &next), "\r\x1b[91;44m\xe2\x95\x94");
    // A changed word costs its glyphs and one move and colour, never the row.
    std::vector<Cell> word = before;
    for (int i = 0; i < 5; i++) word[24 * 80 + 40 + i] = Cell{uint8_t('a' + i), 0x07};
    std::string out = diff(&before, word, 80, 25, 45, 24, true);
    EXPECT_LE(out.size(), 5u + 20u) << testing::PrintToString(out);
}

TEST(TerminalDiff, ColoursInPcOrderAndBrightBackgrounds) {
    struct Case {
        uint8_t attr;
        const char* sgr;
    };
    const Case cases[] = {
        {0x17, "\x1b[37;44m"},  {0x1E, "\x1b[93;44m"},  {0x07, "\x1b[37;40m"},
        {0x70, "\x1b[30;47m"},  {0x4F, "\x1b[97;41m"},  {0x63, "\x1b[36;43m"},
        {0x25, "\x1b[35;42m"},  {0xF0, "\x1b[30;107m"}, {0x8C, "\x1b[91;100m"},
        {0xC9, "\x1b[94;101m"}, {0x3A, "\x1b[92;46m"},  {0x5B, "\x1b[96;45m"},
    };
    for (const Case& c : cases) {
        std::vector<Cell> one = {Cell{'A', c.attr}};
        EXPECT_EQ(diff(nullptr, one, 1, 1, 0, 0, true), std::string(c.sgr) + "A\x1b[H\x1b[?25h")
            << int(c.attr);
    }
}

TEST(TerminalDiff, Cp437GlyphsAreOneCodePointEach) {
    EXPECT_STREQ(cp437ToUtf8(0xC9), "\xe2\x95\x94");    // ╔
    EXPECT_STREQ(cp437ToUtf8(0xCD), "\xe2\x95\x90");    // ═
    EXPECT_STREQ(cp437ToUtf8(0x01), "\xe2\x98\xba");    // ☺
    EXPECT_STREQ(cp437ToUtf8(0x09), "\xe2\x97\x8b");    // ○: a tab byte shows as its glyph
    EXPECT_STREQ(cp437ToUtf8(0x1B), "\xe2\x86\x90");    // ←
    EXPECT_STREQ(cp437ToUtf8(0x7F), "\xe2\x8c\x82");    // ⌂
    EXPECT_STREQ(cp437ToUtf8(0x80), "\xc3\x87");        // Ç
    EXPECT_STREQ(cp437ToUtf8(0xB0), "\xe2\x96\x91");    // ░
    EXPECT_STREQ(cp437ToUtf8(0xE1), "\xc3\x9f");        // ß
    EXPECT_STREQ(cp437ToUtf8(0xFE), "\xe2\x96\xa0");    // ■
    EXPECT_STREQ(cp437ToUtf8('A'), "A");
    std::vector<std::string> seen;
    for (int b = 0; b < 256; b++) {
        std::string g = cp437ToUtf8(uint8_t(b));
        ASSERT_FALSE(g.empty()) << b;
        unsigned char lead = static_cast<unsigned char>(g[0]);
        size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        ASSERT_EQ(g.size(), len) << b;   // exactly one code point
        // Never a control character: C0, DEL, or C1 (U+0080..U+009F is C2 80..C2 9F).
        EXPECT_FALSE(lead < 0x20 || lead == 0x7F) << b;
        EXPECT_FALSE(lead == 0xC2 && static_cast<unsigned char>(g[1]) < 0xA0) << b;
        if (b > 0x20) {
            for (const std::string& s : seen) EXPECT_NE(s, g) << b;
            seen.push_back(g);
        }
    }
}

TEST(TerminalDiff, NormalScreenTextKeepsLineControlsOnly) {
    std::string out;
    const char text[] = "a\r\n\tb\x1b[2J\xc9\x01";
    appendCp437(out, text, sizeof text - 1);
    EXPECT_EQ(out, "a\r\n\tb\xe2\x86\x90[2J\xe2\x95\x94\xe2\x98\xba");
}

TEST(TerminalDiff, WhatTheTerminalShowsMatchesTheGrid) {
    // Random screens and random edits of every size, replayed on the emulator.
    const uint32_t cols = 80, rows = 25;
    std::mt19937 rng(12345);
    auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
    std::vector<Cell> grid = blankGrid(cols, rows);
    for (Cell& c : grid) c = Cell{uint8_t(pick(256)), uint8_t(pick(256))};
    Emulator term(cols, rows);
    TermCursor cur{pick(cols), pick(rows), true};
    TermCursor home{0, 0, true};
    term.feed(diff(nullptr, grid, cols, rows, cur.col, cur.row, cur.visible, &home));
    term.expectShows(grid.data(), cols);
    for (int round = 0; round < 200; round++) {
        std::vector<Cell> next = grid;
        uint32_t kind = pick(5);
        uint32_t edits = kind == 0 ? 1 : kind == 1 ? pick(8) + 1 : kind == 2 ? pick(300) : 0;
        for (uint32_t i = 0; i < edits; i++) {
            // Edits cluster like typing does, with attributes from a small palette.
            static const uint8_t palette[] = {0x07, 0x17, 0x1E, 0x70, 0x4F, 0x1C};
            next[pick(uint32_t(next.size()))] = Cell{uint8_t(pick(256)), palette[pick(6)]};
        }
        if (kind == 3) {   // a whole row, or the last cell of rows (the wrap column)
            uint32_t r = pick(rows);
            for (uint32_t c = 0; c < cols; c++) next[r * cols + c].ch ^= 1;
            next[(rows - 1) * cols + cols - 1].ch ^= 2;
        }
        if (kind == 4)
            for (Cell& c : next) c.attr = uint8_t(c.attr + 1);
        TermCursor want{pick(cols), pick(rows), pick(4) != 0};
        std::string out = diff(&grid, next, cols, rows, want.col, want.row, want.visible, &cur);
        term.feed(out);
        term.expectShows(next.data(), cols);
        if (!out.empty() || want.col != cur.col || want.row != cur.row) {
            EXPECT_EQ(term.x, want.col);
            EXPECT_EQ(term.y, want.row);
        }
        EXPECT_EQ(term.visible, want.visible);
        grid = next;
        cur = want;
    }
}

TEST_F(Scenario, FlushRepaintsOnlyWhenInvalidatedAndClipsToTheTerminal) {
    putString(0, 0, "top left", 0x17);
    putString(70, 24, "corner", 0x1E);
    setCursor(3, 0);
    std::string out;
    terminalRender(80, 25, out);
    Emulator term(80, 25);
    term.feed(out);
    term.expectShows(displayRow(0), 80);
    out.clear();
    terminalRender(80, 25, out);
    EXPECT_EQ(out, "");
    putString(1, 1, "z", 0x17);
    terminalRender(80, 25, out);
    EXPECT_LE(out.size(), 24u);   // move, colours, glyph, cursor back
    term.feed(out);
    term.expectShows(displayRow(0), 80);

    // The terminal shrank and the grid has not followed yet: only cells inside it are written.
    out.clear();
    terminalRender(60, 20, out);
    Emulator small(60, 20);
    small.feed(out);
    small.expectShows(displayRow(0), 80);

    // Too small to lay out: only the message, once.
    out.clear();
    terminalRender(40, 6, out);
    Emulator tiny(40, 6);
    tiny.feed(out);
    EXPECT_EQ(tiny.errors, std::vector<std::string>{});
    std::string top;
    for (uint32_t c = 0; c < 18; c++) top += tiny.at(c, 0).text;
    EXPECT_EQ(top, "Terminal too small");
    EXPECT_FALSE(tiny.visible);
    for (uint32_t r = 1; r < 6; r++)
        for (uint32_t c = 0; c < 40; c++) EXPECT_EQ(tiny.at(c, r).text, " ");
    out.clear();
    terminalRender(40, 6, out);
    EXPECT_EQ(out, "");

    // Grown back: everything again.
    terminalRender(80, 25, out);
    Emulator back(80, 25);
    back.feed(out);
    back.expectShows(displayRow(0), 80);
    EXPECT_TRUE(back.visible);
}

TEST_F(Scenario, InvalidateRepaintsEverything) {
    putString(0, 3, "line", 0x17);
    std::string out;
    terminalRender(80, 25, out);
    out.clear();
    displayInvalidate();   // headless: the terminal is not the back end, nothing to forget
    terminalInvalidate();
    terminalRender(80, 25, out);
    Emulator term(80, 25);
    term.feed(out);
    term.expectShows(displayRow(0), 80);
}

TEST_F(Scenario, WithoutRoomToRememberTheTerminalEveryFlushRepaintsAll) {
    putString(0, 0, "text", 0x17);
    std::string out;
    memFailAfter(0, true);   // what the terminal shows cannot be kept
    terminalRender(80, 25, out);
    std::string first = out;
    out.clear();
    terminalRender(80, 25, out);
    memFailNever();
    EXPECT_EQ(out, first);   // no diff to work from: the whole screen again, correctly
    Emulator term(80, 25);
    term.feed(out);
    term.expectShows(displayRow(0), 80);
    out.clear();
    terminalRender(80, 25, out);   // remembered again: the next one is a diff
    out.clear();
    terminalRender(80, 25, out);
    EXPECT_EQ(out, "");
}
