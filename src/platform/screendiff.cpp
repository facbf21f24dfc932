// The terminal's output encoder: cursor moves by cost, EL/ED/ECH/ICH/DCH, REP, rows moved by
// scrolling, colours, DECSC/DECRC.
#include "platform/screendiff.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/digits.h"
#include "platform/cp437.h"

namespace {
// PC colour order (blue is 1, red 4) to ANSI order (red is 1, blue 4).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int fgCode(int colour) { return (colour < 8 ? 30 : 90) + kAnsi[colour & 7]; }
int bgCode(int colour) { return (colour < 8 ? 40 : 100) + kAnsi[colour & 7]; }

// The SGR parameters that set a foreground, and what they cost, on a terminal with the caps:
// with 16 colours its own code; else the base colour, bold turned on for a bright one (where
// bold is there) and off again (22) when a bright one was in force. from: the foreground in
// force, -1 after a reset (bold off).
struct FgParams {
    int boldChange;   // 1 on, 22 off, 0 neither
    int code;
};
FgParams fgParams(const TermCaps& caps, int colour, int from) {
    if (caps.colours16) return {0, fgCode(colour)};
    int code = 30 + kAnsi[colour & 7];
    if (!caps.bold) return {0, code};
    bool boldNow = from >= 8, boldWanted = colour >= 8;
    return {boldWanted == boldNow ? 0 : boldWanted ? 1 : 22, code};
}
size_t fgCost(const TermCaps& caps, int colour, int from) {
    FgParams f = fgParams(caps, colour, from);
    return (f.boldChange ? decimalDigits(uint32_t(f.boldChange)) + 1 : 0) + decimalDigits(uint32_t(f.code));
}
// A background: its own code with 16 colours, else its base colour (never blinking).
int bgParam(const TermCaps& caps, int colour) { return caps.colours16 ? bgCode(colour) : 40 + kAnsi[colour & 7]; }

void append(std::string& out, const char* p, size_t n) { out.append(p, n); }
void append(ScreenSink& out, const char* p, size_t n) { out.append(p, n); }
template <class Out> void append(Out& out, std::string_view s) { append(out, s.data(), s.size()); }
template <class Out> void append(Out& out, char c) { append(out, &c, 1); }

template <class Out> void appendNum(Out& out, uint32_t n) {
    char buf[12];
    int len = std::snprintf(buf, sizeof buf, "%u", n);
    append(out, buf, size_t(len));
}

// A cell that shows no glyph: only its background is seen, whatever its foreground.
bool isBlank(const Cell& c) { return c.ch == ' ' || c.ch == 0; }
int background(uint8_t attr) { return attr >> 4; }

// Whether the terminal shows the two cells alike: the same glyph in the same colours, or both
// blank on the same background.
bool sameLook(const Cell& a, const Cell& b) {
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    if (x == y) return true;
    if (isBlank(a) || isBlank(b))
        return isBlank(a) && isBlank(b) && background(a.attr) == background(b.attr);
    return false;
}

size_t glyphBytes(uint32_t ch) {
    static uint8_t length[256];
    if (!length[uint8_t('A')])
        for (int b = 0; b < 256; b++) length[b] = uint8_t(std::strlen(cp437ToUtf8(uint8_t(b))));
    if (ch < 0x100) return length[ch];
    char buf[kGlyphMax];
    return cellGlyph(ch, buf);
}

// A cell of a wide character (either half), which is written only whole.
bool isWidePart(const Cell& c) { return isWideTail(c) || isWideHead(c); }

// CSI n X, the n left out when it is 1.
size_t csiCost(uint32_t n) { return n == 1 ? 3 : 3 + decimalDigits(n); }

template <class Out> void appendCsi(Out& out, uint32_t n, char final) {
    append(out, "\x1b[");
    if (n != 1) appendNum(out, n);
    append(out, final);
}

size_t cupCost(uint32_t col, uint32_t row) {
    size_t n = 3;
    if (row > 0 || col > 0) n += decimalDigits(row + 1);
    if (col > 0) n += 1 + decimalDigits(col + 1);
    return n;
}

template <class Out> void appendCup(Out& out, uint32_t col, uint32_t row) {
    append(out, "\x1b[");
    if (row > 0 || col > 0) appendNum(out, row + 1);
    if (col > 0) {
        append(out, ';');
        appendNum(out, col + 1);
    }
    append(out, 'H');
}

// Cells inserted or deleted at once when a row's tail moved sideways (typing, deleting).
constexpr uint32_t kMaxShift = 16;

// Writes the bytes that make the terminal show `want`, row by row, keeping track of what it
// shows (`shown`, when there is room for it), where its cursor is and which colours are in force.
// Every cell reaches the terminal through glyph(); blanks may also come from an erase.
template <class Out> struct Encoder {
    Out& out;
    TermState& st;            // cursor and colours (PC colour numbers, -1 unknown)
    const TermCaps& caps;
    uint32_t cols;
    bool rightEdge;           // the rows end at the terminal's right edge
    bool known;               // st.col and st.row hold
    bool pendingWrap = false; // a glyph went into the last column: the cursor waits there to wrap
    uint32_t endCol = 0, endRow = 0;   // where the cursor must end
    // The cursor saved by DECSC on endRow at savedCol, with the colours then in force.
    bool saved = false;
    uint32_t savedCol = 0;
    int savedFg = -1, savedBg = -1;

    // Which cell of the row the terminal shows (null: every cell is `erased`), and the row wanted.
    Cell* shownRow = nullptr;
    const Cell* wantRow = nullptr;
    Cell erased{' ', 0x07};

    Cell shownAt(uint32_t c) const { return shownRow ? shownRow[c] : erased; }
    void setShown(uint32_t c, const Cell& cell) {
        if (shownRow) shownRow[c] = cell;
    }
    Cell blankInForce() const { return Cell{' ', uint8_t((st.bg << 4) | (st.fg < 0 ? 7 : st.fg))}; }

    // --- colours

    // What setColours would write: the colours of a, only the background for a blank.
    size_t colourCost(const Cell& c) const {
        int fg = c.attr & 0x0F, bg = background(c.attr);
        bool needFg = !isBlank(c) && st.fg != fg, needBg = st.bg != bg;
        if (st.fg < 0 || st.bg < 0) {   // reset and both: ESC [ 0 ; f ; b m
            return caps.colours16 ? 4 + 3 + 4 : 4 + fgCost(caps, fg, -1) + 4;
        }
        if (!needFg && !needBg) return 0;
        size_t fgBytes = caps.colours16 ? decimalDigits(uint32_t(fgCode(fg))) : fgCost(caps, fg, st.fg);
        return 3 + (needFg ? fgBytes : 0) + (needBg ? decimalDigits(uint32_t(bgParam(caps, bg))) : 0) +
               (needFg && needBg ? 1 : 0);
    }

    void appendFg(int colour, int from) {
        FgParams f = fgParams(caps, colour, from);
        if (f.boldChange) {
            appendNum(out, uint32_t(f.boldChange));
            append(out, ';');
        }
        appendNum(out, uint32_t(f.code));
    }

    void setColours(const Cell& c) {
        int fg = c.attr & 0x0F, bg = background(c.attr);
        if (st.fg < 0 || st.bg < 0) {
            // Unknown colours: a reset first, so no attribute of an earlier program stays.
            append(out, "\x1b[0;");
            appendFg(fg, -1);
            append(out, ';');
            appendNum(out, uint32_t(bgParam(caps, bg)));
            append(out, 'm');
            st.fg = fg;
            st.bg = bg;
            return;
        }
        // A blank needs only its background; its foreground comes along when that changes anyway.
        bool needBg = st.bg != bg, needFg = st.fg != fg && (!isBlank(c) || needBg);
        if (!needFg && !needBg) return;
        append(out, "\x1b[");
        if (needFg) appendFg(fg, st.fg);
        if (needFg && needBg) append(out, ';');
        if (needBg) appendNum(out, uint32_t(bgParam(caps, bg)));
        append(out, 'm');
        if (needFg) st.fg = fg;
        st.bg = bg;
    }

    // --- the cursor

    // Bytes of rewriting cells [from, to) of the row as they already show, with the colours in
    // force; more than `limit` (or impossible) gives limit + 1.
    size_t rewriteCost(uint32_t from, uint32_t to, size_t limit) const {
        size_t bytes = 0;
        for (uint32_t i = from; i < to && bytes <= limit; i++) {
            const Cell& w = wantRow[i];
            if (isWidePart(w)) return limit + 1;   // a half cannot be written over alone
            bool asShown = sameLook(shownAt(i), w);
            bool colours = isBlank(w) ? st.bg == background(w.attr)
                                      : st.fg == (w.attr & 0x0F) && st.bg == background(w.attr);
            if (!asShown || !colours) return limit + 1;
            bytes += glyphBytes(w.ch);
        }
        return bytes <= limit ? bytes : limit + 1;
    }

    enum class Sideways : uint8_t { None, Return, Back, Left, Right, Rewrite, ReturnRight };

    // The cheapest way along a row from column `from` to `to`, and its bytes.
    Sideways sideways(uint32_t from, uint32_t to, size_t* bytes) const {
        *bytes = 0;
        if (from == to) return Sideways::None;
        if (to == 0) {
            *bytes = 1;
            return Sideways::Return;
        }
        if (to < from) {
            uint32_t n = from - to;
            Sideways best = Sideways::Left;
            *bytes = csiCost(n);
            if (n < *bytes) {
                best = Sideways::Back;
                *bytes = n;
            }
            if (1 + csiCost(to) < *bytes) {
                best = Sideways::ReturnRight;
                *bytes = 1 + csiCost(to);
            }
            return best;
        }
        *bytes = csiCost(to - from);
        size_t rewrite = wantRow ? rewriteCost(from, to, *bytes - 1) : *bytes;
        if (rewrite < *bytes) {
            *bytes = rewrite;
            return Sideways::Rewrite;
        }
        return Sideways::Right;
    }

    // Bytes of the move along the row that sideways() chose.
    void alongRow(Sideways how, uint32_t fromCol, uint32_t c) {
        switch (how) {
        case Sideways::None: break;
        case Sideways::Return: append(out, '\r'); break;
        case Sideways::Back: append(out, std::string_view("\b\b\b", fromCol - c)); break;
        case Sideways::Left: appendCsi(out, fromCol - c, 'D'); break;
        case Sideways::Right: appendCsi(out, c - fromCol, 'C'); break;
        case Sideways::ReturnRight:
            append(out, '\r');
            appendCsi(out, c, 'C');
            break;
        case Sideways::Rewrite:
            for (uint32_t i = fromCol; i < c; i++) appendGlyph(wantRow[i].ch);
            break;
        }
    }

    // The cursor is saved (DECSC, with the colours in force) as it leaves the row it must end on
    // for another, when coming back by DECRC is no dearer than an absolute move: a change near the
    // cursor and one in the status line then cost two bytes to return, and the colours of the
    // text come back with it.
    void maybeSave(uint32_t r) {
        if (saved || !known || pendingWrap || st.row != endRow || r == endRow) return;
        size_t along;
        const Cell* row = wantRow;
        wantRow = nullptr;   // no rewriting: that row may change before the return
        sideways(st.col, endCol, &along);
        wantRow = row;
        if (4 + along > cupCost(endCol, endRow)) return;
        append(out, "\x1b" "7");
        saved = true;
        savedCol = st.col;
        savedFg = st.fg;
        savedBg = st.bg;
    }

    void moveTo(uint32_t c, uint32_t r) {
        if (known && !pendingWrap && st.col == c && st.row == r) return;
        maybeSave(r);
        if (!known) {
            appendCup(out, c, r);
        } else {
            // Relative: a CR first out of the wait to wrap; then down (LF keeps the column) or up,
            // then along the row.
            uint32_t fromCol = pendingWrap ? 0 : st.col;
            size_t rel = pendingWrap ? 1 : 0;
            uint32_t dy = r > st.row ? r - st.row : st.row - r;
            size_t vertical = dy == 0 ? 0 : (r > st.row && dy <= 3) ? dy : csiCost(dy);
            size_t along;
            Sideways how = sideways(fromCol, c, &along);
            rel += vertical + along;
            size_t restoreAlong = 0;
            Sideways restoreHow = Sideways::None;
            bool restore = saved && r == endRow;
            if (restore) {
                const Cell* row = wantRow;
                wantRow = nullptr;
                restoreHow = sideways(savedCol, c, &restoreAlong);
                wantRow = row;
                restore = 2 + restoreAlong <= std::min(rel, cupCost(c, r));
            }
            if (restore) {
                // Back to the saved place, the colours of then in force again.
                append(out, "\x1b" "8");
                saved = false;
                st.fg = savedFg;
                st.bg = savedBg;
                alongRow(restoreHow, savedCol, c);
            } else if (cupCost(c, r) <= rel) {
                appendCup(out, c, r);
            } else {
                if (pendingWrap) append(out, '\r');
                if (r > st.row && dy <= 3) append(out, std::string_view("\n\n\n", dy));
                else if (r > st.row) appendCsi(out, dy, 'B');
                else if (r < st.row) appendCsi(out, dy, 'A');
                alongRow(how, fromCol, c);
            }
        }
        known = true;
        pendingWrap = false;
        st.col = c;
        st.row = r;
    }

    // --- cells

    void appendGlyph(uint32_t ch) {
        char buf[kGlyphMax];
        append(out, buf, cellGlyph(ch, buf));
    }

    // The one place a cell's glyph is written: at the cursor, which moves on (at the last column
    // of the terminal it waits there to wrap). A wide character covers its right half too.
    void glyph(const Cell& cell) {
        uint32_t width = 1;
        if (isWideHead(cell) && st.col + 1 < cols && isWideTail(wantRow[st.col + 1])) {
            width = 2;
            appendGlyph(cell.ch);
            setShown(st.col + 1, wantRow[st.col + 1]);
        } else if (isWidePart(cell)) {
            append(out, ' ');   // a half without its other half (the grid keeps none)
        } else {
            appendGlyph(cell.ch);
        }
        setShown(st.col, cell);
        if (st.col + width < cols || !rightEdge) st.col += width;
        else {
            st.col = cols - 1;
            pendingWrap = true;
        }
    }

    // Writes cell c; a right half is written with the character it belongs to.
    void put(uint32_t c, uint32_t r) {
        if (c > 0 && isWideTail(wantRow[c]) && isWideHead(wantRow[c - 1])) c--;
        moveTo(c, r);
        setColours(wantRow[c]);
        glyph(wantRow[c]);
    }

    // Cells [c, c + n) of the row, alike in what they show, all to be written and no half of a
    // wide character among them or beside them, written at once where that is cheaper: the
    // glyph once and REP for the rest, or blanks by ECH (the cursor stays, and moves on later).
    // False when writing them one by one is no dearer.
    bool putRun(uint32_t c, uint32_t r, uint32_t n) {
        const Cell x = wantRow[c];
        size_t g = glyphBytes(x.ch), plain = n * g;
        bool single = x.ch < 0x100 || (x.ch & kCellKind) == kCellChar;   // one code point
        bool ascii = x.ch >= 0x20 && x.ch < 0x7F;
        size_t rep = caps.repeatChar && single && (ascii || !caps.repeatAscii) ? g + csiCost(n - 1) : SIZE_MAX;
        size_t ech = caps.eraseChars && isBlank(x) ? 2 * csiCost(n) : SIZE_MAX;
        if (rep < plain && rep <= ech) {
            moveTo(c, r);
            setColours(x);
            glyph(x);
            appendCsi(out, n - 1, 'b');
            for (uint32_t i = 1; i < n; i++) setShown(c + i, x);
            if (c + n < cols || !rightEdge) st.col = c + n;
            else {
                st.col = cols - 1;
                pendingWrap = true;
            }
            return true;
        }
        if (ech < plain) {
            moveTo(c, r);
            setColours(x);
            appendCsi(out, n, 'X');
            for (uint32_t i = 0; i < n; i++) setShown(c + i, blankInForce());
            return true;
        }
        return false;
    }

    // Blanks in the colours of `like` from the cursor to the row's end (EL).
    void eraseToEnd(const Cell& like) {
        setColours(Cell{' ', like.attr});
        append(out, "\x1b[K");
        for (uint32_t i = st.col; i < cols; i++) setShown(i, blankInForce());
    }

    // n blanks inserted at the cursor, the rest of the row moving right (ICH), or n cells deleted
    // there, the rest moving left and blanks coming in at the row's end (DCH); both in the
    // background in force.
    void insertCells(uint32_t n) {
        appendCsi(out, n, '@');
        if (!shownRow) return;
        std::memmove(shownRow + st.col + n, shownRow + st.col, (cols - st.col - n) * sizeof(Cell));
        for (uint32_t i = 0; i < n; i++) shownRow[st.col + i] = blankInForce();
    }

    void deleteCells(uint32_t n) {
        appendCsi(out, n, 'P');
        if (!shownRow) return;
        std::memmove(shownRow + st.col, shownRow + st.col + n, (cols - st.col - n) * sizeof(Cell));
        for (uint32_t i = cols - n; i < cols; i++) shownRow[i] = blankInForce();
    }
};

// Glyph bytes of the cells of [from, to) that the terminal does not show yet.
template <class E> size_t writeCost(const E& e, uint32_t from, uint32_t to) {
    size_t bytes = 0;
    for (uint32_t i = from; i < to; i++)
        if (!sameLook(e.shownAt(i), e.wantRow[i])) bytes += glyphBytes(e.wantRow[i].ch);
    return bytes;
}

// When the row's tail from c0 on shows as wanted once moved sideways by a few cells, moves it
// there with ICH or DCH: typing or deleting inside a line then costs the typed cells, not the
// whole tail.
template <class E> void shiftTail(E& e, uint32_t c0, uint32_t r) {
    const Cell* w = e.wantRow;
    const Cell* s = e.shownRow;
    uint32_t cols = e.cols;
    // Terminals differ in what a shift does to a wide character: rows with one are written.
    for (uint32_t i = c0 > 0 ? c0 - 1 : 0; i < cols; i++)
        if (isWidePart(w[i]) || isWidePart(s[i])) return;
    size_t best = writeCost(e, c0, cols);
    uint32_t insert = 0, remove = 0;
    for (uint32_t k = 1; k <= kMaxShift && c0 + k < cols; k++) {
        size_t cost = csiCost(k) + 8;   // the sequence, and perhaps colours
        if (cost >= best) break;
        bool ins = true, del = true;
        for (uint32_t i = c0 + k; i < cols && ins; i++) ins = sameLook(s[i - k], w[i]);
        for (uint32_t i = c0; i + k < cols && del; i++) del = sameLook(s[i + k], w[i]);
        if (ins) {
            size_t c = cost;
            for (uint32_t i = c0; i < c0 + k; i++) c += glyphBytes(w[i].ch);
            if (c < best) {
                best = c;
                insert = k;
                remove = 0;
            }
        }
        if (del) {
            size_t c = cost;
            const Cell& fill = w[cols - 1];
            for (uint32_t i = cols - k; i < cols; i++)
                if (!isBlank(w[i]) || background(w[i].attr) != background(fill.attr)) c += glyphBytes(w[i].ch);
            if (c < best) {
                best = c;
                remove = k;
                insert = 0;
            }
        }
    }
    if (!insert && !remove) return;
    e.moveTo(c0, r);
    if (insert) {
        e.setColours(w[c0]);   // the blanks come in the colours of the first new cell
        e.insertCells(insert);
    } else {
        e.setColours(Cell{' ', w[cols - 1].attr});   // and here in those of the row's end
        e.deleteCells(remove);
    }
}

// Whether two cells of the row wanted show alike (blanks by their background alone).
bool alike(const Cell& a, const Cell& b) {
    if (isBlank(a) || isBlank(b)) return isBlank(a) && isBlank(b) && background(a.attr) == background(b.attr);
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// How many cells from c on (before `end`) look alike and all need writing, none of them nor
// their neighbours shown half of a wide character: a run putRun may write at once (0 or 1 when
// there is none).
template <class E> uint32_t runAt(const E& e, uint32_t c, uint32_t end) {
    const Cell* w = e.wantRow;
    if (isWidePart(w[c]) || (c > 0 && isWidePart(e.shownAt(c - 1)))) return 0;
    uint32_t k = c;
    while (k < end && alike(w[k], w[c]) && !isWidePart(e.shownAt(k)) && !sameLook(e.shownAt(k), w[k])) k++;
    if (k < e.cols && isWidePart(e.shownAt(k))) return 0;
    return k - c;
}

// One row: the cells that do not show as wanted yet, runs of one glyph by REP and of blanks by
// ECH where that is shorter, a trailing run of blanks by EL when that is shorter, a moved tail
// by ICH or DCH.
template <class E> void encodeRow(E& e, uint32_t r) {
    const Cell* w = e.wantRow;
    uint32_t cols = e.cols;
    uint32_t c0 = 0;
    while (c0 < cols && sameLook(e.shownAt(c0), w[c0])) c0++;
    if (c0 == cols) return;
    if (e.shownRow && e.rightEdge && e.caps.shiftCells) shiftTail(e, c0, r);
    // Blanks on one background up to the row's end: erased at once when that is cheaper.
    uint32_t end = cols;
    if (e.rightEdge && isBlank(w[cols - 1])) {
        uint32_t j = cols;
        while (j > c0 && isBlank(w[j - 1]) && background(w[j - 1].attr) == background(w[cols - 1].attr)) j--;
        while (j < cols && sameLook(e.shownAt(j), w[j])) j++;
        size_t blanks = 0;
        for (uint32_t i = j; i < cols; i++) blanks += sameLook(e.shownAt(i), w[i]) ? 0 : 1;
        // The colours in force at the erase are those of the last cell written before it.
        size_t colours = e.colourCost(w[cols - 1]);
        for (uint32_t k = j; k > c0; k--)
            if (!sameLook(e.shownAt(k - 1), w[k - 1])) {
                int bg = background(w[k - 1].attr), want = background(w[cols - 1].attr);
                colours = bg == want ? 0 : 3 + decimalDigits(uint32_t(bgParam(e.caps, want)));
                break;
            }
        if (j < cols && 3 + colours < blanks) end = j;
    }
    for (uint32_t c = c0; c < end; c++) {
        if (sameLook(e.shownAt(c), w[c])) continue;
        uint32_t n = runAt(e, c, end);
        if (n >= 2 && e.putRun(c, r, n)) {
            c += n - 1;
            continue;
        }
        e.put(c, r);
    }
    if (end < cols) {
        e.moveTo(end, r);
        e.eraseToEnd(w[cols - 1]);
    }
}

// The background most blanks of the grid have, as the attribute of the first such blank (the
// first cell's when there is no blank).
uint8_t commonBlank(const Cell* want, size_t stride, uint32_t cols, uint32_t rows, uint32_t* count) {
    uint32_t byBg[16] = {};
    int attrOf[16];
    std::fill_n(attrOf, 16, -1);
    for (uint32_t r = 0; r < rows; r++)
        for (uint32_t c = 0; c < cols; c++) {
            const Cell& x = want[r * stride + c];
            if (!isBlank(x)) continue;
            byBg[background(x.attr)]++;
            if (attrOf[background(x.attr)] < 0) attrOf[background(x.attr)] = x.attr;
        }
    int best = 0;
    for (int b = 1; b < 16; b++)
        if (byBg[b] > byBg[best]) best = b;
    *count = byBg[best];
    return byBg[best] ? uint8_t(attrOf[best]) : want[0].attr;
}

// --- rows moved by the terminal

// A number for how a row looks: rows the terminal shows alike get the same (a blank counts by
// its background alone), others almost never do; a clash costs bytes, never the picture, as the
// rows are compared cell by cell after a move.
uint64_t rowLook(const Cell* row, uint32_t cols) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t c = 0; c < cols; c++) {
        uint32_t v;
        std::memcpy(&v, &row[c], sizeof v);
        if (isBlank(row[c])) v = ' ' | (uint32_t(row[c].attr & 0xF0) << 24);
        h = (h ^ v) * 1099511628211ull;
    }
    return h;
}

// Cells of the row that do not look as wanted.
uint32_t cellsToWrite(const Cell* shown, const Cell* want, uint32_t cols) {
    uint32_t n = 0;
    for (uint32_t c = 0; c < cols; c++) n += sameLook(shown[c], want[c]) ? 0 : 1;
    return n;
}

// Rows [top, bottom] moved n rows up (their first n rows go, n blank ones come in at the bottom)
// or down (the reverse); gain: the rows that then show as wanted and did not before.
struct RowShift {
    uint32_t top = 0, bottom = 0, n = 0;
    bool up = true;
    uint32_t gain = 0;
};

// Rows the scroll path looks at; a taller terminal has the rows below it written as they are.
constexpr uint32_t kScrollRows = 512;

// The band of rows that would show as wanted once moved the most: want row r as shown row r + n
// (up) or r - n (down), over a run of rows of which the most differ now.
RowShift bestShift(const uint64_t* shownLook, const uint64_t* wantLook, const bool* differs, uint32_t rows) {
    RowShift best;
    for (uint32_t n = 1; n < rows; n++)
        for (bool up : {true, false}) {
            uint32_t from = up ? 0 : n, to = up ? rows - n : rows;
            // Not even a run of every row there could gain more.
            if (to - from <= best.gain) continue;
            uint32_t start = 0, gain = 0;
            bool in = false;
            for (uint32_t r = from; r <= to; r++) {
                bool match = r < to && wantLook[r] == shownLook[up ? r + n : r - n];
                if (match) {
                    if (!in) {
                        in = true;
                        start = r;
                        gain = 0;
                    }
                    gain += differs[r] ? 1 : 0;
                } else if (in) {
                    in = false;
                    if (gain > best.gain)
                        best = up ? RowShift{start, r - 1 + n, n, true, gain} : RowShift{start - n, r - 1, n, false, gain};
                }
            }
        }
    return best;
}

// How the terminal moves the rows of a shift: within a scroll region (DECSTBM) or on the whole
// screen, by SU/SD, by DL/IL at the band's top, or by LF at its bottom and RI at its top.
enum class MoveBy : uint8_t { None, Scroll, Lines, Index };
struct RowMove {
    bool region;   // a scroll region is set around the band first and reset after
    MoveBy by;
};

// fullHeight: the band is every row of the terminal; reachesBottom: it ends at its last row.
RowMove rowMoveFor(const TermCaps& caps, bool fullHeight, bool reachesBottom) {
    MoveBy inRegion = caps.scrollLines ? MoveBy::Scroll
                      : caps.insertLines ? MoveBy::Lines
                      : caps.indexLines  ? MoveBy::Index
                                         : MoveBy::None;
    if (fullHeight) return {false, inRegion};
    if (caps.scrollRegion && inRegion != MoveBy::None) return {true, inRegion};
    // Without a region, lines deleted or inserted at the band's top move everything below it.
    if (reachesBottom && caps.insertLines) return {false, MoveBy::Lines};
    return {false, MoveBy::None};
}

// About what the move itself costs: the region set and reset, the sequence, a cursor move.
size_t rowMoveCost(const RowMove& m, uint32_t n) {
    size_t bytes = m.region ? 8 + 3 + 5 : 5;
    if (m.by == MoveBy::Index) bytes += n * 2;
    else bytes += csiCost(n);
    return bytes;
}

// Moves the band on the terminal and in `shown` (cols wide, rows of it), the rows coming in blank
// in the background of `fill`.
template <class E>
void moveRows(E& e, Cell* shown, const RowShift& s, const RowMove& m, const Cell& fill) {
    uint32_t cols = e.cols;
    if (m.region) {
        append(e.out, "\x1b[");
        appendNum(e.out, s.top + 1);
        append(e.out, ';');
        appendNum(e.out, s.bottom + 1);
        append(e.out, 'r');
        e.known = false;   // DECSTBM sends the cursor home
    }
    e.setColours(fill);
    switch (m.by) {
    case MoveBy::Scroll: appendCsi(e.out, s.n, s.up ? 'S' : 'T'); break;
    case MoveBy::Lines:
        e.moveTo(0, s.top);
        appendCsi(e.out, s.n, s.up ? 'M' : 'L');
        break;
    case MoveBy::Index:
        e.moveTo(0, s.up ? s.bottom : s.top);
        for (uint32_t i = 0; i < s.n; i++) append(e.out, s.up ? std::string_view("\n") : std::string_view("\x1bM"));
        break;
    case MoveBy::None: return;
    }
    if (m.region) {
        append(e.out, "\x1b[r");
        e.known = false;
    }
    Cell blank = e.blankInForce();
    Cell* band = shown + size_t(s.top) * cols;
    size_t kept = size_t(s.bottom - s.top + 1 - s.n) * cols, fresh = size_t(s.n) * cols;
    if (s.up) {
        std::memmove(band, band + fresh, kept * sizeof(Cell));
        std::fill_n(band + kept, fresh, blank);
    } else {
        std::memmove(band + fresh, band, kept * sizeof(Cell));
        std::fill_n(band, fresh, blank);
    }
}

// Before the cells: a band of rows that moved up or down (a scroll, lines inserted or deleted) is
// moved on the terminal where that is cheaper than writing its rows, and then only the rows that
// came in are written. Rows must reach the terminal's right edge; with bottomEdge the last row is
// the terminal's too.
template <class E>
void moveChangedRows(E& e, Cell* shown, const Cell* want, size_t stride, uint32_t rows, bool bottomEdge) {
    uint32_t cols = e.cols;
    rows = std::min(rows, kScrollRows);
    bool differs[kScrollRows];
    uint32_t changedRows = 0;
    for (uint32_t r = 0; r < rows; r++) {
        differs[r] = std::memcmp(shown + size_t(r) * cols, want + r * stride, cols * sizeof(Cell)) != 0;
        changedRows += differs[r] ? 1 : 0;
    }
    if (changedRows < 3) return;
    uint64_t shownLook[kScrollRows], wantLook[kScrollRows];
    for (uint32_t r = 0; r < rows; r++) {
        shownLook[r] = rowLook(shown + size_t(r) * cols, cols);
        wantLook[r] = differs[r] ? rowLook(want + r * stride, cols) : shownLook[r];
        if (!differs[r] || wantLook[r] == shownLook[r]) differs[r] = false;
    }
    // A second band in one update is rare (two windows on the screen scrolled at once).
    for (int round = 0; round < 2; round++) {
        RowShift s = bestShift(shownLook, wantLook, differs, rows);
        if (s.gain < 2) return;
        RowMove m = rowMoveFor(e.caps, s.top == 0 && s.bottom == rows - 1 && bottomEdge,
                               s.bottom == rows - 1 && bottomEdge);
        if (m.by == MoveBy::None) return;
        // The rows coming in are blank in the colours of the first one's last cell (a line's
        // trailing blanks, as a rule).
        uint32_t in0 = s.up ? s.bottom + 1 - s.n : s.top;
        Cell fill{' ', want[in0 * stride + cols - 1].attr};
        // Worth it when the band's cells to write now cost more than the move and the cells to
        // write after it: the rows that come in, and kept rows that were right where they were.
        size_t before = 0, after = rowMoveCost(m, s.n);
        for (uint32_t r = s.top; r <= s.bottom; r++) {
            const Cell* w = want + r * stride;
            before += differs[r] ? cellsToWrite(shown + size_t(r) * cols, w, cols) : 0;
            uint32_t from = s.up ? r + s.n : r - s.n;
            if (r >= in0 && r < in0 + s.n) {
                for (uint32_t c = 0; c < cols; c++) after += sameLook(fill, w[c]) ? 0 : 1;
            } else if (wantLook[r] != shownLook[from]) {
                after += cellsToWrite(shown + size_t(from) * cols, w, cols);
            }
        }
        if (after >= before) return;
        moveRows(e, shown, s, m, fill);
        // What the rows now show, for the next round and the cells.
        uint64_t blankLook = rowLook(shown + size_t(in0) * cols, cols);
        if (s.up) std::memmove(shownLook + s.top, shownLook + s.top + s.n, (s.bottom + 1 - s.top - s.n) * sizeof(uint64_t));
        else std::memmove(shownLook + s.top + s.n, shownLook + s.top, (s.bottom + 1 - s.top - s.n) * sizeof(uint64_t));
        for (uint32_t r = in0; r < in0 + s.n; r++) shownLook[r] = blankLook;
        for (uint32_t r = s.top; r <= s.bottom; r++) differs[r] = wantLook[r] != shownLook[r];
    }
}

// encodeScreenDiff for either output.
template <class Out>
void encodeDiff(Cell* shown, bool shownKnown, const Cell* want, size_t stride, uint32_t cols,
                uint32_t rows, uint32_t cx, uint32_t cy, bool cursorVisible, bool rightEdge,
                bool bottomEdge, Out& out, TermState& st, const TermCaps& caps) {
    if (cols == 0 || rows == 0) return;
    cx = std::min(cx, cols - 1);
    cy = std::min(cy, rows - 1);
    bool repaint = !shown || !shownKnown;
    Encoder<Out> e{out, st, caps, cols, rightEdge, true};
    e.endCol = cx;
    e.endRow = cy;
    if (!repaint && rightEdge) moveChangedRows(e, shown, want, stride, rows, bottomEdge);
    // Rows the terminal shows exactly as wanted are passed over at once.
    auto rowSame = [&](uint32_t r) {
        return std::memcmp(shown + size_t(r) * cols, want + r * stride, cols * sizeof(Cell)) == 0;
    };
    uint32_t changed = 0;
    if (!repaint)
        for (uint32_t r = 0; r < rows; r++) {
            if (rowSame(r)) continue;
            for (uint32_t c = 0; c < cols; c++)
                changed += sameLook(shown[size_t(r) * cols + c], want[r * stride + c]) ? 0 : 1;
        }
    // A screen mostly cleared (another screen, a box gone) is cheaper erased and filled in.
    uint32_t blanks = 0;
    uint8_t eraseAttr = 0x07;
    if (repaint || changed > cols + 16) eraseAttr = commonBlank(want, stride, cols, rows, &blanks);
    bool erase = repaint || cols * rows - blanks + 16 < changed;
    if (erase) {
        if (repaint) {
            append(out, "\x1b[H");
            st.col = st.row = 0;
        }
        e.setColours(Cell{' ', eraseAttr});
        append(out, "\x1b[2J");
        e.erased = e.blankInForce();
        if (shown) std::fill_n(shown, size_t(cols) * rows, e.erased);
    }
    for (uint32_t r = 0; r < rows; r++) {
        if (!repaint && !erase && rowSame(r)) continue;
        e.wantRow = want + r * stride;
        e.shownRow = shown ? shown + size_t(r) * cols : nullptr;
        encodeRow(e, r);
    }
    e.wantRow = nullptr;
    e.shownRow = nullptr;
    e.moveTo(cx, cy);
    if (caps.hideCursor && (repaint || st.visible != cursorVisible))
        append(out, std::string_view(cursorVisible ? "\x1b[?25h" : "\x1b[?25l"));
    st.col = cx;
    st.row = cy;
    st.visible = cursorVisible;
}
}  // namespace

void encodeScreenDiff(Cell* shown, bool shownKnown, const Cell* want, size_t stride, uint32_t cols,
                      uint32_t rows, uint32_t cx, uint32_t cy, bool cursorVisible, bool rightEdge,
                      bool bottomEdge, std::string& out, TermState& st, const TermCaps& caps) {
    encodeDiff(shown, shownKnown, want, stride, cols, rows, cx, cy, cursorVisible, rightEdge, bottomEdge,
               out, st, caps);
}

void encodeScreenDiff(Cell* shown, bool shownKnown, const Cell* want, size_t stride, uint32_t cols,
                      uint32_t rows, uint32_t cx, uint32_t cy, bool cursorVisible, bool rightEdge,
                      bool bottomEdge, ScreenSink& out, TermState& st, const TermCaps& caps) {
    encodeDiff(shown, shownKnown, want, stride, cols, rows, cx, cy, cursorVisible, rightEdge, bottomEdge,
               out, st, caps);
}

void terminalEncodeDiff(Cell* shownCells, const Cell* want, uint32_t cols, uint32_t rows,
                        uint32_t cx, uint32_t cy, bool cursorVisible, std::string& out,
                        TermState* state, const TermCaps& caps) {
    TermState fresh{cx, cy, cursorVisible};
    encodeDiff(shownCells, shownCells != nullptr, want, cols, cols, rows, cx, cy, cursorVisible, true,
               true, out, state ? *state : fresh, caps);
}
