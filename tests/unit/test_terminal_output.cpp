// The terminal's diffed output: bytes checked exactly where they must be few, and replayed on an
// emulator of the xterm subset the encoder may use, so that what the terminal ends up showing is
// checked cell for cell on random screens and random updates.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "core/memory.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/screendiff.h"
#include "platform/terminal.h"
#include "platform/utf8.h"
#include "scenario.h"

namespace {

// PC colour to the SGR numbers a terminal should get for it: with 16 colours its own, else the
// base colour (a bright foreground is bold instead, where the terminal has bold).
int wantFg(uint8_t a, const TermCaps& caps = kXtermCaps) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ((a & 8) && caps.colours16 ? 90 : 30) + ansi[a & 7];
}
int wantBg(uint8_t a, const TermCaps& caps = kXtermCaps) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ((a & 0x80) && caps.colours16 ? 100 : 40) + ansi[(a >> 4) & 7];
}
bool wantBold(uint8_t a, const TermCaps& caps) { return (a & 8) && !caps.colours16 && caps.bold; }

// Terminals without parts of the xterm set, as their terminfo entries describe them.
TermCaps eightColours(bool bold) {
    TermCaps c;
    c.colours16 = false;
    c.bold = bold;
    return c;
}
TermCaps withoutShifts() {
    TermCaps c;
    c.shiftCells = false;
    return c;
}
// The ways to write a run of cells at once: REP, ECH.
TermCaps runsBy(bool repeat, bool erase) {
    TermCaps c;
    c.repeatChar = repeat;
    c.eraseChars = erase;
    return c;
}
TermCaps asciiRep() {
    TermCaps c;
    c.repeatAscii = true;
    return c;
}
// The ways to move rows a terminal has: SU and SD, IL and DL, LF and RI, the scroll region.
TermCaps rowMoves(bool scroll, bool lines, bool index, bool region) {
    TermCaps c;
    c.scrollLines = scroll;
    c.insertLines = lines;
    c.indexLines = index;
    c.scrollRegion = region;
    return c;
}
TermCaps withoutCursorHiding() {
    TermCaps c;
    c.hideCursor = false;
    return c;
}

// A terminal of the xterm kind with deferred wrap and background-colour erase: CUP, CUU, CUD,
// CUF, CUB, CR, LF, BS, EL, ED, ECH, ICH, DCH, REP, the scroll region (DECSTBM) with SU, SD, IL,
// DL, LF at its bottom and RI at its top, SGR colours and bold, DECSC and DECRC (the cursor with the
// colours), the cursor's visibility and UTF-8 text; of these only what its caps say it has.
// Erased and inserted cells, and rows scrolled in, take the background in force and no
// foreground of their own. Anything the encoder must never rely on is recorded as an error: a
// scroll it has no way for, text wrapping onto the next row, a move past an edge (terminals
// clamp), a relative move or erase while the cursor waits to wrap (terminals differ there), the
// cursor's place after DECSTBM, a scroll region left set, REP after anything but a character, an
// unknown sequence, blink.
struct Emulator {
    struct Glyph {
        std::string text = " ";
        int fg = -1, bg = -1;   // -1: the terminal's default (never wanted)
        bool bold = false;
    };
    uint32_t cols, rows;
    TermCaps caps;
    std::vector<Glyph> cells;
    uint32_t x = 0, y = 0;
    uint32_t top = 0, bottom = 0;   // the scroll region
    bool placeUnknown = false;      // after DECSTBM, until the cursor is placed
    std::string lastGlyph;          // the character REP repeats
    bool justPrinted = false;       // nothing came after it
    bool wrapPending = false, visible = true;
    int fg = -1, bg = -1;
    bool bold = false;
    struct Saved {
        uint32_t x = 0, y = 0;
        int fg = -1, bg = -1;
        bool bold = false;
        bool valid = false;
    } saved;
    std::vector<std::string> errors;

    Emulator(uint32_t c, uint32_t r, const TermCaps& k = kXtermCaps)
        : cols(c), rows(r), caps(k), cells(size_t(c) * r), bottom(r - 1) {}

    Glyph& at(uint32_t c, uint32_t r) { return cells[size_t(r) * cols + c]; }
    Glyph erased() const { return Glyph{" ", -2, bg, false}; }

    // Rows [t, b] moved n up (or down), blank rows in the background in force coming in.
    void scrollRows(uint32_t t, uint32_t b, uint32_t n, bool up) {
        if (t > b) return;
        n = std::min(n, b - t + 1);
        for (uint32_t i = 0; i <= b - t; i++) {
            uint32_t r = up ? t + i : b - i;
            for (uint32_t c = 0; c < cols; c++) {
                bool fresh = i + n > b - t;
                at(c, r) = fresh ? erased() : at(c, up ? r + n : r - n);
            }
        }
    }
    bool inRegion() const { return y >= top && y <= bottom; }

    // Where the cursor is must be known to the encoder: not right after DECSTBM.
    void usePlace(const char* what) {
        if (placeUnknown) errors.push_back(std::string(what) + " right after DECSTBM");
    }

    void relative(int n, int dx, int dy) {
        usePlace("a relative move");
        if (wrapPending) errors.push_back("relative move while waiting to wrap");
        int64_t nx = int64_t(x) + int64_t(n) * dx, ny = int64_t(y) + int64_t(n) * dy;
        if (nx < 0 || ny < 0 || nx >= cols || ny >= rows) errors.push_back("move past an edge");
        x = uint32_t(std::clamp<int64_t>(nx, 0, cols - 1));
        y = uint32_t(std::clamp<int64_t>(ny, 0, rows - 1));
    }

    void csi(std::string_view params, char final) {
        if (final != 'b') justPrinted = false;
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
            if (p[0] == 25 && !caps.hideCursor) errors.push_back("cursor hidden without civis");
            if (p[0] == 25) visible = final == 'h';
            return;   // the screen modes: not the encoder's business here
        }
        bool waiting = wrapPending;
        switch (final) {
        case 'H': {
            int r = arg(0, 1), c = arg(1, 1);
            if (uint32_t(r) > rows || uint32_t(c) > cols) errors.push_back("move outside");
            y = std::min(uint32_t(r), rows) - 1;
            x = std::min(uint32_t(c), cols) - 1;
            wrapPending = false;
            placeUnknown = false;
            return;
        }
        case 'r': {
            if (!caps.scrollRegion) errors.push_back("DECSTBM without csr");
            int t = arg(0, 1), b = arg(1, int(rows));
            if (t >= b || uint32_t(b) > rows) errors.push_back("a bad scroll region");
            top = uint32_t(t) - 1;
            bottom = std::min(uint32_t(b), rows) - 1;
            // The cursor goes home (on most terminals): the encoder must not count on that.
            x = y = 0;
            placeUnknown = true;
            wrapPending = false;
            return;
        }
        case 'b': {
            if (!caps.repeatChar) errors.push_back("REP without rep");
            if (!justPrinted) errors.push_back("REP not right after a character");
            if (caps.repeatAscii && (lastGlyph.size() != 1 || lastGlyph[0] < 0x20))
                errors.push_back("REP of a character beyond ASCII");
            std::string glyph = lastGlyph;
            for (int n = arg(0, 1); n > 0; n--) print(glyph);
            return;
        }
        case 'X': {
            if (!caps.eraseChars) errors.push_back("ECH without ech");
            usePlace("ECH");
            if (waiting) errors.push_back("ECH while waiting to wrap");
            uint32_t n = uint32_t(arg(0, 1));
            if (n > cols - x) errors.push_back("ECH past the edge");
            breakPair(x);
            breakPair(std::min(x + n, cols) - 1);
            for (uint32_t c = x; c < std::min(x + n, cols); c++) at(c, y) = erased();
            return;   // the cursor stays
        }
        case 'S':
        case 'T':
            if (!caps.scrollLines) errors.push_back("SU/SD without indn and rin");
            scrollRows(top, bottom, uint32_t(arg(0, 1)), final == 'S');
            return;   // the cursor stays, and so does a waiting wrap
        case 'L':
        case 'M':
            if (!caps.insertLines) errors.push_back("IL/DL without il and dl");
            usePlace("IL/DL");
            if (waiting) errors.push_back("IL/DL while waiting to wrap");
            if (x != 0) errors.push_back("IL/DL away from the first column");
            if (inRegion()) scrollRows(y, bottom, uint32_t(arg(0, 1)), final == 'M');
            x = 0;
            break;
        case 'A': relative(arg(0, 1), 0, -1); break;
        case 'B': relative(arg(0, 1), 0, 1); break;
        case 'C': relative(arg(0, 1), 1, 0); break;
        case 'D': relative(arg(0, 1), -1, 0); break;
        case 'J':
            if (p[0] != 2) errors.push_back("partial clear");
            usePlace("ED");
            for (Glyph& g : cells) g = erased();
            break;
        case 'K':
            if (p[0] > 0) errors.push_back("EL other than to the end");
            if (waiting) errors.push_back("EL while waiting to wrap");
            usePlace("EL");
            for (uint32_t c = x; c < cols; c++) at(c, y) = erased();
            break;
        case '@':
        case 'P': {
            if (!caps.shiftCells) errors.push_back("ICH/DCH without ich and dch");
            if (waiting) errors.push_back("ICH/DCH while waiting to wrap");
            usePlace("ICH/DCH");
            uint32_t n = uint32_t(arg(0, 1));
            if (n > cols - x) errors.push_back("ICH/DCH past the edge");
            std::vector<Glyph> row(cells.begin() + y * cols, cells.begin() + (y + 1) * cols);
            for (uint32_t c = x; c < cols; c++) {
                if (final == '@') {
                    at(c, y) = c < x + n ? erased() : row[c - n];
                } else {
                    at(c, y) = c + n < cols ? row[c + n] : erased();
                }
            }
            break;
        }
        case 'm':
            for (int n : p) {
                if (n >= 90 && !caps.colours16) errors.push_back("bright colour on 8 colours");
                if (n == 1 && !caps.bold) errors.push_back("bold without it");
                if (n <= 0) {
                    fg = bg = -1;
                    bold = false;
                } else if (n == 1 || n == 22) {
                    bold = n == 1;
                } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
                    fg = n;
                } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
                    bg = n;
                } else {
                    errors.push_back("SGR " + std::to_string(n));
                }
            }
            return;   // colours leave a waiting wrap waiting
        default: errors.push_back(std::string("CSI ") + final); return;
        }
        wrapPending = false;
    }

    // A wide character's right half shows nothing of its own ("").
    static bool isTail(const Glyph& g) { return g.text.empty(); }
    // Writing over either half of a wide character leaves its other half blank.
    void breakPair(uint32_t c) {
        if (isTail(at(c, y)) && c > 0) at(c - 1, y).text = " ";
        if (c + 1 < cols && isTail(at(c + 1, y))) at(c + 1, y).text = " ";
    }

    // UTF-8 text: a character is one cell, or two where the width rules say so; a mark joins
    // the character before the cursor.
    void print(std::string glyph) {
        uint32_t cp = 0;
        int width = 1;
        if (decodeUtf8(glyph.data(), glyph.size(), &cp)) {
            int w = charWidth(cp);
            if (w == 0 || w == 2) width = w;
        }
        if (width == 0) {
            uint32_t c = wrapPending ? x : x - 1;
            if (!wrapPending && x == 0) {
                errors.push_back("a mark with nothing before it");
                return;
            }
            if (isTail(at(c, y)) && c > 0) c--;
            at(c, y).text += glyph;
            return;
        }
        usePlace("text");
        if (wrapPending) {
            if (y + 1 >= rows) errors.push_back("scrolled");
            else errors.push_back("wrapped onto the next row");   // the encoder never does
            if (y + 1 < rows) y++;
            x = 0;
            wrapPending = false;
        }
        lastGlyph = glyph;
        justPrinted = true;
        if (width == 2 && x + 1 >= cols) {
            errors.push_back("a wide character in the last column");
            width = 1;
        }
        breakPair(x);
        if (width == 2) breakPair(x + 1);
        at(x, y) = Glyph{std::move(glyph), fg, bg, bold};
        if (width == 2) at(x + 1, y) = Glyph{"", fg, bg, bold};
        if (x + width >= cols) {
            x = cols - 1;
            wrapPending = true;
        } else {
            x += width;
        }
    }

    void feed(std::string_view s) {
        for (size_t i = 0; i < s.size();) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            // Anything but a character ends what REP may repeat (a CSI sequence but REP itself).
            if ((c < 0x20 || c == 0x7F) && !(c == 0x1B && i + 1 < s.size() && s[i + 1] == '[')) justPrinted = false;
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
                } else if (i + 1 < s.size() && (s[i + 1] == '7' || s[i + 1] == '8')) {
                    // DECSC, DECRC: the cursor and the colours saved, or restored.
                    if (s[i + 1] == '7') {
                        if (wrapPending) errors.push_back("DECSC while waiting to wrap");
                        usePlace("DECSC");
                        saved = Saved{x, y, fg, bg, bold, true};
                    } else if (!saved.valid) {
                        errors.push_back("DECRC with nothing saved");
                    } else {
                        x = saved.x;
                        y = saved.y;
                        fg = saved.fg;
                        bg = saved.bg;
                        bold = saved.bold;
                        wrapPending = false;
                        placeUnknown = false;
                    }
                    i += 2;
                } else if (i + 1 < s.size() && s[i + 1] == 'M') {
                    // RI: up a row, the region scrolling down at its top.
                    if (!caps.indexLines) errors.push_back("RI without ri");
                    usePlace("RI");
                    if (wrapPending) errors.push_back("RI while waiting to wrap");
                    if (y == top) scrollRows(top, bottom, 1, false);
                    else if (y == 0) errors.push_back("RI at the top");
                    else y--;
                    wrapPending = false;
                    i += 2;
                } else {
                    errors.push_back("lone ESC");
                    i++;
                }
            } else if (c == '\r') {
                usePlace("CR");
                x = 0;
                wrapPending = false;
                i++;
            } else if (c == '\n') {
                usePlace("LF");
                if (wrapPending) errors.push_back("LF while waiting to wrap");
                if (y == bottom) {
                    // At the region's bottom: the region scrolls up.
                    if (!caps.indexLines) errors.push_back("LF scrolled without ind");
                    scrollRows(top, bottom, 1, true);
                } else if (y + 1 >= rows) {
                    errors.push_back("LF at the bottom");
                } else {
                    y++;
                }
                wrapPending = false;
                i++;
            } else if (c == '\b') {
                usePlace("BS");
                if (wrapPending) errors.push_back("BS while waiting to wrap");
                if (x == 0) errors.push_back("BS at the left edge");
                else x--;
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

    // Whether the screen shows the cells (cols x rows of this emulator, row stride `stride`): the
    // same glyphs, in the same colours, but a blank only on the same background.
    void expectShows(const Cell* want, uint32_t stride) {
        for (uint32_t r = 0; r < rows; r++)
            for (uint32_t c = 0; c < cols; c++) {
                const Cell& w = want[size_t(r) * stride + c];
                const Glyph& g = at(c, r);
                char buf[kGlyphMax];
                std::string glyph(buf, cellGlyph(w.ch, buf));
                ASSERT_EQ(g.text, glyph) << "cell " << c << "," << r;
                if (isWideTail(w)) continue;   // drawn in its character's colours
                ASSERT_EQ(g.bg, wantBg(w.attr, caps)) << "cell " << c << "," << r;
                if (glyph != " ") {
                    ASSERT_EQ(g.fg, wantFg(w.attr, caps)) << "cell " << c << "," << r;
                    ASSERT_EQ(g.bold, wantBold(w.attr, caps)) << "cell " << c << "," << r;
                }
            }
        if (top != 0 || bottom != rows - 1) errors.push_back("a scroll region left set");
        if (placeUnknown) errors.push_back("the cursor left where DECSTBM put it");
        EXPECT_EQ(errors, std::vector<std::string>{});
    }
};

using Grid = std::vector<Cell>;

// One update of a random run: the bytes from `shown` to `next`, fed to the terminal, which then
// shows `next` with its cursor where asked, as `shown` (now what the encoder takes as shown) says.
// bytes, when not null, gathers what the terminal was sent.
void updateAndCheck(Emulator& term, std::vector<Cell>& shown, const std::vector<Cell>& next, uint32_t cols,
                    uint32_t rows, uint32_t cx, uint32_t cy, bool visible, TermState& st,
                    std::string* bytes = nullptr) {
    std::string out;
    terminalEncodeDiff(shown.data(), next.data(), cols, rows, cx, cy, visible, out, &st, term.caps);
    if (bytes) *bytes += out;
    term.feed(out);
    term.expectShows(next.data(), cols);
    term.expectShows(shown.data(), cols);
    EXPECT_EQ(term.x, cx);
    EXPECT_EQ(term.y, cy);
}

// Whether the bytes hold a CSI sequence with that final byte.
bool hasCsi(const std::string& bytes, char final) {
    for (size_t i = bytes.find("\x1b["); i != std::string::npos; i = bytes.find("\x1b[", i + 1)) {
        size_t j = i + 2;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) j++;
        if (j < bytes.size() && bytes[j] == final) return true;
    }
    return false;
}

Grid blankGrid(uint32_t cols, uint32_t rows, uint8_t attr = 0x07) {
    return Grid(size_t(cols) * rows, Cell{' ', attr});
}

// The bytes from `shown` to `want`; shown ends as what the terminal shows.
std::string diff(Grid* shown, const Grid& want, uint32_t cols, uint32_t rows, uint32_t cx,
                 uint32_t cy, bool visible, TermState* state = nullptr) {
    std::string out;
    terminalEncodeDiff(shown ? shown->data() : nullptr, want.data(), cols, rows, cx, cy, visible,
                       out, state);
    return out;
}

// An editor-like 80 x 25 screen: text on blue, trailing blanks, a status line in yellow on blue.
Grid editorScreen() {
    Grid g = blankGrid(80, 25, 0x17);
    const char* const lines[] = {"#include <stdio.h>", "", "int main(int argc, char **argv)", "{",
                                 "    return argc > 1;", "}"};
    for (uint32_t r = 0; r < 6; r++)
        for (uint32_t c = 0; lines[r][c]; c++) g[r * 80 + c].ch = uint8_t(lines[r][c]);
    const char status[] = "x.c          Text  [...i]  Sv  C\x10" "1      R\x10" "5    ";
    for (uint32_t c = 0; status[c]; c++) g[24 * 80 + 80 - (sizeof status - 1) + c] = Cell{uint8_t(status[c]), 0x1E};
    for (uint32_t c = 0; c < 80 - (sizeof status - 1); c++) g[24 * 80 + c].attr = 0x1E;
    return g;
}

void putText(Grid& g, uint32_t cols, uint32_t col, uint32_t row, std::string_view s, uint8_t attr) {
    for (size_t i = 0; i < s.size(); i++) g[row * cols + col + i] = Cell{uint8_t(s[i]), attr};
}

// The text rows of editorScreen (all but the status line) scrolled by one row, up or down, the
// row that comes in blank.
void scrollText(Grid& g, bool up) {
    Cell* text = g.data();
    if (up) std::copy(text + 80, text + 24 * 80, text);
    else std::copy_backward(text, text + 23 * 80, text + 24 * 80);
    std::fill_n(text + (up ? 23 * 80 : 0), 80, Cell{' ', 0x17});
}

}  // namespace

TEST(TerminalDiff, UnchangedScreenWritesNothing) {
    Grid g = blankGrid(80, 25);
    g[100] = Cell{'x', 0x1E};
    Grid shown = g;
    EXPECT_EQ(diff(&shown, g, 80, 25, 5, 5, true), "");
    TermState same{5, 5, true};
    EXPECT_EQ(diff(&shown, g, 80, 25, 5, 5, true, &same), "");
    // Only the cursor moved, or only its visibility changed.
    TermState elsewhere{0, 0, true};
    EXPECT_EQ(diff(&shown, g, 80, 25, 5, 5, true, &elsewhere), "\x1b[6;6H");
    EXPECT_EQ(diff(&shown, g, 80, 25, 5, 5, false, &same), "\x1b[?25l");
    // A blank in other colours on the same background looks the same.
    Grid yellow = g;
    yellow[200].attr = 0x0E;
    EXPECT_EQ(diff(&shown, yellow, 80, 25, 5, 5, false, &same), "");
}

// The cases the editor meets at every key, byte for byte, from a terminal showing the editor's
// screen with the status colours in force (the status line was written last).
TEST(TerminalDiff, EverydayChangesTakeTheFewestBytes) {
    struct Case {
        const char* what;
        void (*change)(Grid&);
        uint32_t fromCol, fromRow, toCol, toRow;
        const char* bytes;
    } cases[] = {
        {"cursor down: the line number's changed digit, and back",
         [](Grid& g) { g[24 * 80 + 75].ch = '6'; }, 0, 4, 0, 5, "\x1b[25;76H6\x1b[6H"},
        {"typing inside a line: one cell inserted, the column's digit",
         [](Grid& g) {
             putText(g, 80, 4, 4, "Xreturn argc > 1;", 0x17);
             g[24 * 80 + 69].ch = '6';
         },
         4, 4, 5, 4, "\x1b[37m\x1b[@X\x1b" "7\x1b[25;70H\x1b[93m6\x1b" "8"},
        {"the cursor one to the right: DECSC, DECRC and CUF would be dearer than CUP",
         [](Grid& g) { g[24 * 80 + 69].ch = '6'; }, 4, 4, 5, 4, "\x1b[25;70H6\x1b[5;6H"},
        {"deleting inside a line: one cell deleted",
         [](Grid& g) { putText(g, 80, 5, 2, "in(int argc, char **argv) ", 0x17); }, 5, 2, 5, 2,
         "\x1b[P"},
        {"a line cut short: the rest erased to the row's end",
         [](Grid& g) { putText(g, 80, 4, 2, "                           ", 0x17); }, 4, 2, 4, 2,
         "\x1b[K"},
        {"a word typed at the end of a line", [](Grid& g) { putText(g, 80, 1, 3, " ok", 0x17); },
         1, 3, 4, 3, " \x1b[37mok"},   // a blank needs only its background
        {"the next row's start: LF and CR", [](Grid& g) { g[4 * 80].ch = '#'; }, 10, 3, 1, 4,
         "\n\r\x1b[37m#"},
        {"two cells back: BS", [](Grid& g) { g[3 * 80 + 5].ch = 'z'; }, 7, 3, 6, 3,
         "\b\b\x1b[37mz"},
        {"a short gap in the colours in force is written again", [](Grid& g) {
             g[24 * 80 + 68].ch = 'X';
             g[24 * 80 + 70].ch = 'Y';
         },
         0, 0, 0, 0, "\x1b[25;69HX Y\x1b[H"},
        {"Down at the window's last row: the text rows scroll up in their region, the new one is "
         "written, and the line number's digit",
         [](Grid& g) {
             scrollText(g, true);
             putText(g, 80, 0, 23, "/* the next line */", 0x17);
             g[24 * 80 + 75].ch = '6';
         },
         0, 23, 0, 23, "\x1b[1;24r\x1b[S\x1b[r\x1b[24H\x1b[37m/* the next line */\x1b" "7\n\x1b[56C\x1b[93m6\x1b" "8\r"},
        {"Up at the window's first row: the text rows scroll down",
         [](Grid& g) {
             scrollText(g, false);
             putText(g, 80, 0, 0, "/* the line before */", 0x17);
         },
         0, 0, 0, 0, "\x1b[1;24r\x1b[T\x1b[r\x1b[H\x1b[37m/* the line before */\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid before = editorScreen(), after = before;
        c.change(after);
        TermState st{c.fromCol, c.fromRow, true, 0x0E, 0x01};
        Grid shown = before;
        std::string out = diff(&shown, after, 80, 25, c.toCol, c.toRow, true, &st);
        EXPECT_EQ(out, c.bytes) << testing::PrintToString(out);
        EXPECT_EQ(st.col, c.toCol);
        EXPECT_EQ(st.row, c.toRow);
        // The same bytes on a terminal that showed the screen before.
        Emulator term(80, 25);
        TermState home{0, 0, true};
        Grid unknown = before;
        term.feed(diff(nullptr, before, 80, 25, 0, 0, true, &home));
        term.feed(diff(&unknown, before, 80, 25, c.fromCol, c.fromRow, true, &home));
        term.feed(out);
        term.expectShows(after.data(), 80);
        EXPECT_EQ(term.x, c.toCol);
        EXPECT_EQ(term.y, c.toRow);
    }
}

TEST(TerminalDiff, ARepaintErasesInTheCommonBackgroundFirst) {
    Grid g = editorScreen();
    std::string out = diff(nullptr, g, 80, 25, 0, 0, true);
    // From the top, the colours reset (nothing another program set stays), the screen erased in
    // the background of most blanks; then only what is not blank, and no blank past a line's end.
    EXPECT_EQ(out.substr(0, 17), "\x1b[H\x1b[0;37;44m\x1b[2J");
    EXPECT_EQ(out.find("<stdio.h>  "), std::string::npos);
    EXPECT_LE(out.size(), 200u) << testing::PrintToString(out);
    Emulator term(80, 25);
    term.feed(out);
    term.expectShows(g.data(), 80);
    EXPECT_TRUE(term.visible);

    // A screen mostly cleared (here all but a word) is erased at once, too.
    Grid cleared = blankGrid(80, 25, 0x70);
    putText(cleared, 80, 10, 10, "left", 0x70);
    TermState st{0, 0, true, 0x0E, 0x01};
    Grid shown = g;
    out = diff(&shown, cleared, 80, 25, 0, 0, true, &st);
    EXPECT_EQ(out, "\x1b[30;47m\x1b[2J\x1b[11;11Hleft\x1b[H");
    term.feed(out);
    term.expectShows(cleared.data(), 80);
}

// A box over the text, as the banner: its borders the glyph once and REP, its inside erased in
// its colour first when that is most of the screen; without REP, blanks between text by ECH.
TEST(TerminalDiff, RunsOfOneCellTakeRepOrEch) {
    Grid g = editorScreen();
    putText(g, 80, 10, 8, "\xc9" + std::string(40, '\xcd') + "\xbb", 0x4F);
    putText(g, 80, 10, 9, "\xba" + std::string(40, ' ') + "\xba", 0x4F);
    putText(g, 80, 10, 10, "\xc8" + std::string(40, '\xcd') + "\xbc", 0x4F);
    Grid shown = editorScreen();
    TermState st{0, 0, true, 0x07, 0x01};
    std::string out = diff(&shown, g, 80, 25, 0, 0, true, &st);
    EXPECT_EQ(out, "\x1b[9;11H\x1b[97;41m\xe2\x95\x94\xe2\x95\x90\x1b[39b\xe2\x95\x97\n\x1b[42D"
                   "\xe2\x95\x91 \x1b[39b\xe2\x95\x91\n\x1b[42D\xe2\x95\x9a\xe2\x95\x90\x1b[39b\xe2\x95\x9d\x1b[H")
        << testing::PrintToString(out);
    Emulator term(80, 25);
    term.feed(diff(nullptr, editorScreen(), 80, 25, 0, 0, true));
    term.feed(out);
    term.expectShows(g.data(), 80);

    shown = editorScreen();
    st = TermState{0, 0, true, 0x07, 0x01};
    out.clear();
    terminalEncodeDiff(shown.data(), g.data(), 80, 25, 0, 0, true, out, &st, runsBy(false, true));
    EXPECT_NE(out.find("\xe2\x95\x91\x1b[40X\x1b[40C\xe2\x95\x91"), std::string::npos) << testing::PrintToString(out);
    Emulator noRep(80, 25, runsBy(false, true));
    noRep.feed(diff(nullptr, editorScreen(), 80, 25, 0, 0, true));
    noRep.feed(out);
    noRep.expectShows(g.data(), 80);
}

TEST(TerminalDiff, ColoursInPcOrderAndBrightBackgrounds) {
    // With 16 colours, with 8 and bold, with 8 alone.
    struct Case {
        uint8_t attr;
        const char *sgr, *bold, *base;
    } cases[] = {
        {0x17, "37;44", "37;44", "37;44"},     {0x1E, "93;44", "1;33;44", "33;44"},
        {0x07, "37;40", "37;40", "37;40"},     {0x70, "30;47", "30;47", "30;47"},
        {0x4F, "97;41", "1;37;41", "37;41"},   {0x63, "36;43", "36;43", "36;43"},
        {0x25, "35;42", "35;42", "35;42"},     {0xF0, "30;107", "30;47", "30;47"},
        {0x8C, "91;100", "1;31;40", "31;40"},  {0xC9, "94;101", "1;34;41", "34;41"},
        {0x3A, "92;46", "1;32;46", "32;46"},   {0x5B, "96;45", "1;36;45", "36;45"},
    };
    for (const Case& c : cases) {
        std::vector<Cell> one = {Cell{'A', c.attr}};
        // The erase in the colours of the one cell; the glyph in the last column waits to wrap, a
        // CR ends that.
        struct Way {
            TermCaps caps;
            const char* sgr;
        } ways[] = {{kXtermCaps, c.sgr}, {eightColours(true), c.bold}, {eightColours(false), c.base}};
        for (const Way& way : ways) {
            std::string out;
            TermState fresh{0, 0, true};
            terminalEncodeDiff(nullptr, one.data(), 1, 1, 0, 0, true, out, &fresh, way.caps);
            EXPECT_EQ(out, std::string("\x1b[H\x1b[0;") + way.sgr + "m\x1b[2JA\r\x1b[?25h") << int(c.attr);
        }
    }
    // On 8 colours bold goes off again where a bright foreground gives way to a dim one, and
    // stays on from one bright one to the next.
    Grid g = blankGrid(3, 1);
    g[0] = Cell{'a', 0x1E};
    g[1] = Cell{'b', 0x1F};
    g[2] = Cell{'c', 0x17};
    std::string out;
    TermState fresh{0, 0, true};
    terminalEncodeDiff(nullptr, g.data(), 3, 1, 0, 0, true, out, &fresh, eightColours(true));
    EXPECT_EQ(out, "\x1b[H\x1b[0;1;33;44m\x1b[2Ja\x1b[37mb\x1b[22;37mc\r\x1b[?25h") << testing::PrintToString(out);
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

namespace {
// Random screens in all 256 attributes and random updates of the kinds an editor makes, replayed
// on an emulator with the caps at 80 x 25 and 200 x 60: after every update the terminal shows
// the grid, its cursor stands where wanted, and what the encoder takes as shown is what the
// terminal shows. bytes, when not null, gathers everything the terminal was sent.
void randomUpdates(const TermCaps& caps, std::string* bytes = nullptr) {
    struct Size {
        uint32_t cols, rows;
    };
    for (Size size : {Size{80, 25}, Size{200, 60}}) {
        const uint32_t cols = size.cols, rows = size.rows;
        SCOPED_TRACE(testing::Message() << cols << " x " << rows);
        std::mt19937 rng(cols * 1000 + rows);
        auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
        // Text in a few colours or any of the 256, blanks more often than not.
        auto cell = [&](bool anyAttr) {
            static const uint8_t palette[] = {0x17, 0x1E, 0x70, 0x4F, 0x1C, 0xCF};
            uint8_t attr = anyAttr ? uint8_t(pick(256)) : palette[pick(6)];
            return Cell{uint8_t(pick(3) ? ' ' : pick(256)), attr};
        };
        Grid grid(size_t(cols) * rows);
        for (size_t i = 0; i < grid.size(); i++) grid[i] = Cell{uint8_t(pick(256)), uint8_t(i % 256)};
        Emulator term(cols, rows, caps);
        TermState st{pick(cols), pick(rows), true};
        Grid shown(grid.size());
        std::string out;
        terminalEncodeDiff(nullptr, grid.data(), cols, rows, st.col, st.row, true, out, &st, caps);
        if (bytes) *bytes += out;
        term.feed(out);
        term.expectShows(grid.data(), cols);
        shown = grid;
        for (int round = 0; round < 300; round++) {
            SCOPED_TRACE(round);
            Grid next = grid;
            uint32_t r = pick(rows), c = pick(cols);
            Cell* row = next.data() + size_t(r) * cols;
            switch (pick(12)) {
            case 0:   // scattered cells
                for (uint32_t i = 0, n = pick(40) + 1; i < n; i++) next[pick(uint32_t(next.size()))] = cell(pick(2));
                break;
            case 1: {   // typed into a row: the tail moves right
                uint32_t k = pick(20) + 1;
                for (uint32_t i = cols - 1; i >= c + k && i < cols; i--) row[i] = row[i - k];
                for (uint32_t i = c; i < c + k && i < cols; i++) row[i] = cell(false);
                break;
            }
            case 2: {   // deleted from a row: the tail moves left, blanks come in
                uint32_t k = pick(20) + 1;
                Cell fill = Cell{' ', uint8_t(pick(256))};
                for (uint32_t i = c; i < cols; i++) row[i] = i + k < cols ? row[i + k] : fill;
                break;
            }
            case 3: {   // the rest of a row blank, or a row rewritten
                Cell fill{' ', uint8_t(pick(256))};
                for (uint32_t i = c; i < cols; i++) row[i] = pick(2) ? fill : cell(true);
                if (pick(2)) std::fill(row + c, row + cols, fill);
                break;
            }
            case 4: {   // a cleared screen with a little on it, or another screen of text
                Cell fill{' ', uint8_t(pick(256))};
                bool text = pick(2);
                std::fill(next.begin(), next.end(), fill);
                for (uint32_t i = 0, n = text ? uint32_t(next.size()) : pick(200); i < n; i++)
                    next[text ? i : pick(uint32_t(next.size()))] = Cell{uint8_t(pick(256)), uint8_t(pick(256))};
                break;
            }
            case 5:   // the last column and the bottom right corner (the wrap)
                next[size_t(r) * cols + cols - 1] = cell(true);
                next.back() = cell(true);
                break;
            case 6:   // every attribute changes
                for (Cell& x : next) x.attr = uint8_t(x.attr + 1);
                break;
            case 7:   // a digit of a status field at the right
                next[size_t(rows - 1) * cols + cols - 1 - pick(6)].ch = uint8_t('0' + pick(10));
                break;
            case 8:
            case 9: {
                // A band of rows scrolled up or down (a window, lines inserted or deleted): the
                // whole screen, one ending at the bottom, or one between other rows; new rows
                // come in, and now and then a row of the band or the status line changes too.
                uint32_t top = pick(3) == 0 ? 0 : pick(rows - 1);
                uint32_t bottom = pick(3) == 0 ? rows - 1 : top + 1 + pick(rows - 1 - top);
                uint32_t height = bottom - top + 1, k = 1 + (pick(3) ? 0 : pick(height - 1));
                Cell* band = next.data() + size_t(top) * cols;
                size_t moved = size_t(height - k) * cols;
                bool up = pick(2);
                if (up) std::copy(band + size_t(k) * cols, band + size_t(k) * cols + moved, band);
                else std::copy_backward(band, band + moved, band + size_t(height) * cols);
                uint32_t in0 = up ? bottom + 1 - k : top;
                Cell fill{' ', uint8_t(pick(256))};
                for (uint32_t i = 0; i < k; i++) {
                    Cell* fresh = next.data() + size_t(in0 + i) * cols;
                    for (uint32_t x = 0; x < cols; x++) fresh[x] = x < pick(cols) ? cell(pick(2)) : fill;
                }
                if (pick(3) == 0) next[size_t(top + pick(height)) * cols + pick(cols)] = cell(true);
                if (pick(2)) next[size_t(rows - 1) * cols + cols - 1 - pick(6)].ch = uint8_t('0' + pick(10));
                break;
            }
            case 10: {   // a box: its border a run of one glyph, its inside blanks in its colour
                uint32_t left = pick(cols / 2), width = 3 + pick(cols - left - 2), top = pick(rows - 2);
                uint32_t height = 2 + pick(std::min(rows - top - 1, 8u));
                uint8_t attr = uint8_t(pick(256));
                for (uint32_t y = top; y <= top + height && y < rows; y++) {
                    Cell* line = next.data() + size_t(y) * cols + left;
                    bool edge = y == top || y == top + height;
                    for (uint32_t x = 0; x < width && left + x < cols; x++)
                        line[x] = Cell{uint8_t(edge ? 0xCD : x == 0 || x + 1 == width ? 0xBA : ' '), attr};
                }
                break;
            }
            default: break;   // the cursor alone
            }
            uint32_t cx = pick(cols), cy = pick(rows);
            bool visible = pick(4) != 0;
            updateAndCheck(term, shown, next, cols, rows, cx, cy, visible, st, bytes);
            EXPECT_EQ(term.visible, caps.hideCursor ? visible : true);
            EXPECT_FALSE(term.wrapPending);
            EXPECT_EQ(st.col, cx);
            EXPECT_EQ(st.row, cy);
            // The colours taken as in force are those the terminal has (a DECRC brings back the
            // saved ones).
            if (st.fg >= 0) {
                EXPECT_EQ(term.fg, wantFg(uint8_t(st.fg), caps));
                EXPECT_EQ(term.bold, wantBold(uint8_t(st.fg), caps));
            }
            if (st.bg >= 0) {
                EXPECT_EQ(term.bg, wantBg(uint8_t(st.bg << 4), caps));
            }
            if (testing::Test::HasFailure()) return;
            grid = next;
        }
    }
}
}  // namespace

TEST(TerminalDiff, WhatTheTerminalShowsMatchesTheGrid) { randomUpdates(kXtermCaps); }

// Read from their terminfo entries, xterm's 256-colour terminal gets exactly the bytes of the
// xterm set, and tmux's those of the xterm set without REP and ECH, which its entry lacks.
TEST(TerminalDiff, XtermAndTmuxEntriesGetTheXtermSetsBytes) {
    struct Case {
        const char* term;
        TermCaps set;
    } cases[] = {{"xterm-256color", kXtermCaps}, {"tmux-256color", runsBy(false, false)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        std::string set, bytes;
        randomUpdates(c.set, &set);
        randomUpdates(termCapsFor(c.term), &bytes);
        EXPECT_EQ(bytes.size(), set.size());
        EXPECT_TRUE(bytes == set);
    }
}

// Terminals that lack part of the xterm set get none of it and still show the grid: bright
// colours as bold or as their base colour, rows written out instead of shifted, rows moved
// another way or written again, the cursor never hidden.
TEST(TerminalDiff, ATerminalWithFewerCapabilitiesShowsTheGridToo) {
    // used: the CSI finals (and 'M' for ESC M) that must come up in the run, unused: those that
    // must not.
    struct Case {
        const char* what;
        TermCaps caps;
        const char *used, *unused;
    } cases[] = {
        {"8 colours and bold", eightColours(true), "rSb", "X"},
        {"8 colours without bold", eightColours(false), "rSb", "X"},
        {"no ICH or DCH", withoutShifts(), "rSb", "@P"},
        {"no cursor hiding", withoutCursorHiding(), "rSb", ""},
        {"no REP: blank runs by ECH", runsBy(false, true), "X", "b"},
        {"REP of ASCII only (tmux)", asciiRep(), "b", ""},
        {"neither REP nor ECH", runsBy(false, false), "", "bX"},
        {"rows moved by IL and DL", rowMoves(false, true, false, true), "rLM", "ST"},
        {"rows moved by LF and RI", rowMoves(false, false, true, true), "r", "STLM"},
        {"no scroll region: IL and DL for rows down to the bottom", rowMoves(true, true, true, false), "LMST", "r"},
        {"no way to move rows", rowMoves(false, false, false, true), "", "rSTLM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes;
        randomUpdates(c.caps, &bytes);
        if (HasFailure()) return;
        for (const char* f = c.used; *f; f++) EXPECT_TRUE(hasCsi(bytes, *f)) << "CSI " << *f;
        for (const char* f = c.unused; *f; f++) EXPECT_FALSE(hasCsi(bytes, *f)) << "CSI " << *f;
    }
    // LF and RI are the last way; RI shows as ESC M.
    std::string bytes;
    randomUpdates(rowMoves(false, false, true, true), &bytes);
    EXPECT_NE(bytes.find("\x1bM"), std::string::npos);
}

// The same with characters of UTF-8 text: wide ones, ones with marks, narrow ones beyond ASCII,
// among code-page bytes, at the edges too; every update keeps each wide character whole, as the
// grid does.
TEST(TerminalDiff, WideAndCombiningCharactersShowAsTheGridHasThem) {
    setTextDisplay(TextDisplay::Utf8);   // the terminal's width rules
    struct Size {
        uint32_t cols, rows;
    };
    const char* const marked[] = {"e\xcc\x81", "a\xcc\x88\xcc\xa3", "\xe6\x97\xa5\xe3\x82\x99"};
    for (Size size : {Size{80, 25}, Size{200, 60}}) {
        const uint32_t cols = size.cols, rows = size.rows;
        SCOPED_TRACE(testing::Message() << cols << " x " << rows);
        std::mt19937 rng(cols * 7 + rows);
        auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
        // One character's cells at c of the row: a byte, a narrow or wide code point, or one
        // with marks; the cells written.
        auto put = [&](Cell* row, uint32_t c, uint8_t attr) -> uint32_t {
            static const uint32_t narrow[] = {0xE9, 0x3A9, 0x2192, 0x44F};
            static const uint32_t wide[] = {0x65E5, 0x672C, 0x1F600, 0xAC00};
            switch (pick(6)) {
            case 0: row[c] = Cell{uint8_t(pick(256)), attr}; return 1;
            case 1: row[c] = Cell{kCellChar | narrow[pick(4)], attr}; return 1;
            case 2:
            case 3:
                if (c + 1 >= cols) break;
                row[c] = Cell{kCellWide | wide[pick(4)], attr};
                row[c + 1] = Cell{kCellWideTail, attr};
                return 2;
            case 4: {
                const char* m = marked[pick(3)];
                uint32_t cells = m[0] == '\xe6' ? 2 : 1;
                if (c + cells > cols) break;
                row[c] = Cell{displayCharacter(m, uint32_t(std::strlen(m)), cells, false), attr};
                if (cells == 2) row[c + 1] = Cell{kCellWideTail, attr};
                return cells;
            }
            default: break;
            }
            row[c] = Cell{' ', attr};
            return 1;
        };
        // A write that cut a wide character: the half left over becomes a blank, as in the grid.
        auto keepPairs = [&](Grid& g) {
            for (uint32_t r = 0; r < rows; r++) {
                Cell* row = g.data() + size_t(r) * cols;
                for (uint32_t c = 0; c < cols; c++) {
                    if (isWideTail(row[c]) && (c == 0 || !isWideHead(row[c - 1]))) row[c].ch = ' ';
                    if (isWideHead(row[c]) && (c + 1 == cols || !isWideTail(row[c + 1]))) row[c].ch = ' ';
                }
            }
        };
        Grid grid(size_t(cols) * rows);
        for (uint32_t r = 0; r < rows; r++)
            for (uint32_t c = 0; c < cols;) c += put(grid.data() + size_t(r) * cols, c, uint8_t(pick(256)));
        Emulator term(cols, rows);
        TermState st{pick(cols), pick(rows), true};
        std::string out;
        terminalEncodeDiff(nullptr, grid.data(), cols, rows, st.col, st.row, true, out, &st);
        term.feed(out);
        term.expectShows(grid.data(), cols);
        Grid shown = grid;
        for (int round = 0; round < 300; round++) {
            SCOPED_TRACE(round);
            Grid next = grid;
            uint32_t r = pick(rows), c = pick(cols);
            Cell* row = next.data() + size_t(r) * cols;
            uint8_t attr = pick(2) ? 0x17 : uint8_t(pick(256));
            switch (pick(6)) {
            case 0:   // a few characters written over whatever was there
                for (uint32_t i = 0, n = pick(8) + 1, at = c; i < n && at < cols; i++) at += put(row, at, attr);
                break;
            case 1: {   // typed into a row: the tail moves right
                uint32_t k = pick(3) + 1;
                for (uint32_t i = cols - 1; i >= c + k && i < cols; i--) row[i] = row[i - k];
                for (uint32_t i = c; i < c + k && i < cols;) i += put(row, i, attr);
                break;
            }
            case 2:   // deleted from a row: the tail moves left
                for (uint32_t i = c; i < cols; i++) row[i] = i + 2 < cols ? row[i + 2] : Cell{' ', attr};
                break;
            case 3:   // the last columns, where a wide character must not wrap
                put(row, cols - 2, attr);
                put(next.data() + next.size() - cols, cols - 1 - pick(2), attr);
                break;
            case 4: {   // the rows below r scrolled up by one, a row of new characters coming in
                Cell* band = next.data() + size_t(r) * cols;
                std::copy(band + cols, next.data() + next.size(), band);
                Cell* fresh = next.data() + next.size() - cols;
                for (uint32_t at = 0; at < cols;) at += put(fresh, at, attr);
                break;
            }
            default:   // a row's colours change (a block highlight)
                for (uint32_t i = c; i < cols; i++) row[i].attr = attr;
                break;
            }
            keepPairs(next);
            updateAndCheck(term, shown, next, cols, rows, pick(cols), pick(rows), true, st);
            if (HasFailure()) break;
            grid = next;
        }
    }
    resetUtf8();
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
    EXPECT_LE(out.size(), 16u);   // move, colours, glyph, cursor back
    term.feed(out);
    term.expectShows(displayRow(0), 80);

    // The terminal shrank and the grid has not followed yet: only cells inside it are written.
    out.clear();
    terminalRender(60, 20, out);
    Emulator small(60, 20);
    small.feed(out);
    small.expectShows(displayRow(0), 80);
    // The terminal grew: the grid's rows end before its right edge, so nothing is erased to the
    // edge, inserted or deleted there.
    out.clear();
    terminalRender(100, 30, out);
    Emulator wide(100, 30);
    wide.feed(out);
    putString(0, 0, "op left", 0x17);
    putString(40, 5, std::string(40, ' ').c_str(), 0x17);
    out.clear();
    terminalRender(100, 30, out);
    wide.feed(out);
    for (uint32_t r = 0; r < 25; r++)
        for (uint32_t c = 0; c < 80; c++) ASSERT_EQ(wide.at(c, r).text, cp437ToUtf8(displayRow(r)[c].ch));
    EXPECT_EQ(out.find("\x1b[K"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[P"), std::string::npos);
    EXPECT_EQ(wide.errors, std::vector<std::string>{});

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

    // Grown back: everything again, the colours set afresh.
    terminalRender(80, 25, out);
    EXPECT_EQ(out.substr(0, 7), "\x1b[H\x1b[0;");
    Emulator back(80, 25);
    back.feed(out);
    back.expectShows(displayRow(0), 80);
    EXPECT_TRUE(back.visible);
}

// A grid shorter than the terminal (the terminal grew, the layout has not followed yet) has rows
// below it that are not its own: its rows move only inside a scroll region, or are written again.
TEST_F(Scenario, RowsMoveOnlyWithinTheGridsRows) {
    for (bool region : {true, false}) {
        SCOPED_TRACE(region ? "a scroll region" : "no scroll region");
        resetTerminal();
        TermCaps caps = rowMoves(true, true, true, region);
        terminalSetCaps(caps);
        for (uint32_t r = 0; r < 24; r++) putString(0, r, ("row " + std::to_string(r)).c_str(), 0x17);
        putString(0, 24, "status", 0x1E);
        std::string out;
        Emulator term(80, 30, caps);
        terminalRender(80, 30, out);
        term.feed(out);
        // Below the grid: what another program wrote there meanwhile, the cursor put back.
        term.feed("\x1b" "7\x1b[27;1Hleft over\x1b" "8");
        scrollRegion(0, 0, 79, 23, true, 0x17);
        putString(0, 23, "row 24", 0x17);
        out.clear();
        terminalRender(80, 30, out);
        term.feed(out);
        EXPECT_EQ(hasCsi(out, 'S'), region) << testing::PrintToString(out);
        EXPECT_FALSE(hasCsi(out, 'M')) << testing::PrintToString(out);
        for (uint32_t r = 0; r < 25; r++)
            for (uint32_t c = 0; c < 80; c++) {
                char buf[kGlyphMax];
                ASSERT_EQ(term.at(c, r).text, std::string(buf, cellGlyph(displayRow(r)[c].ch, buf))) << c << "," << r;
            }
        EXPECT_EQ(term.at(0, 26).text, "l");
        EXPECT_EQ(term.errors, std::vector<std::string>{});
    }
}

TEST_F(Scenario, FlushesKeepTheColoursInForce) {
    putString(0, 0, "one", 0x1E);
    std::string out;
    terminalRender(80, 25, out);
    out.clear();
    putString(5, 0, "two", 0x1E);   // the same colours as the last cell written: none set again
    terminalRender(80, 25, out);
    EXPECT_EQ(out, "\x1b[5Ctwo\r");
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

// The capabilities in force reach every flush: a terminal without cursor hiding never gets it,
// not even with "Terminal too small"; one of 8 colours gets no bright colour codes.
TEST_F(Scenario, FlushesUseTheTerminalsCapabilities) {
    putString(0, 0, "status", 0x1E);
    hideCursor();
    std::string out;
    terminalSetCaps(withoutCursorHiding());
    terminalRender(80, 25, out);
    terminalRender(40, 6, out);
    terminalRender(80, 25, out);
    EXPECT_EQ(out.find("\x1b[?25"), std::string::npos) << testing::PrintToString(out);
    out.clear();
    terminalSetCaps(eightColours(true));
    terminalInvalidate();
    terminalRender(80, 25, out);
    Emulator term(80, 25, eightColours(true));
    term.feed(out);
    term.expectShows(displayRow(0), 80);
    EXPECT_NE(out.find("\x1b[1;33;44mstatus"), std::string::npos) << testing::PrintToString(out);
}
