// The terminal's output encoder: the bytes that turn what a terminal shows into the grid wanted.
// Only cells that do not look as wanted are written; the cursor goes the cheapest way (CUP, the
// relative moves, CR, BS, LF, or rewriting cells already shown), DECSC/DECRC come back to where it
// must end; trailing blanks go by EL, a mostly cleared screen by ED, a run of one glyph by REP
// and of blanks by ECH, a row's tail moved sideways by ICH or DCH, rows moved up or down (a
// scroll, lines inserted or deleted) by the terminal's scroll region with SU/SD, IL/DL or LF/RI;
// colours are set only where they change. What the terminal lacks is left out
// (platform/termcaps.h): REP, ECH, ICH and DCH, the ways to move rows, the cursor's visibility,
// the bright colours (bold or the base colour instead). No terminal input or output: the bytes go into the caller's output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/display.h"
#include "platform/termcaps.h"

// What the terminal holds besides its cells: where its cursor is and whether it shows, and the
// colours in force (PC colour numbers, -1 unknown: the next colours written reset the rest).
struct TermState {
    uint32_t col, row;
    bool visible;
    int fg = -1, bg = -1;
};

// Appends to out the bytes that turn a terminal showing `shown` into one showing `want` (both
// cols x rows, row by row, the rows ending at the terminal's right edge), with the cursor left at
// (cx, cy) and visible or not; `shown` ends as what the terminal then shows. Cells only need to
// look alike: a blank shows its background alone. shown null: what the terminal shows is
// unknown; the screen is erased first and the cursor's visibility set. state: where the cursor
// is and the colours in force, updated to what the bytes leave; null: the cursor at (cx, cy),
// colours unknown, so an unchanged grid gives no bytes at all. caps: what the terminal can do.
void terminalEncodeDiff(Cell* shown, const Cell* want, uint32_t cols, uint32_t rows, uint32_t cx,
                        uint32_t cy, bool cursorVisible, std::string& out,
                        TermState* state = nullptr, const TermCaps& caps = kXtermCaps);

// Output gathered in a fixed block and handed to `spill` whenever it fills (and at flush), so
// drawing never allocates.
struct ScreenSink {
    char bytes[65536];
    size_t used = 0;
    void (*spill)(const char* bytes, size_t n);
    explicit ScreenSink(void (*to)(const char* bytes, size_t n)) : spill(to) {}
    void flush() {
        spill(bytes, used);
        used = 0;
    }
    void append(const char* p, size_t n) {
        while (n > 0) {
            if (used == sizeof bytes) flush();
            size_t k = n < sizeof bytes - used ? n : sizeof bytes - used;
            std::memcpy(bytes + used, p, k);
            used += k;
            p += k;
            n -= k;
        }
    }
};

// terminalEncodeDiff in full, into either output: `want` rows are `stride` cells apart (the
// grid, of which the terminal shows cols x rows); `shown` is what the terminal shows when
// `shownKnown` (else it is unknown: the screen is erased first, and `shown`, when there is one,
// receives what that leaves); rightEdge: the rows end at the terminal's right edge, so EL, ICH,
// DCH and moves of whole rows may be used and a glyph in the last column leaves the cursor
// waiting to wrap; bottomEdge: the last row is the terminal's, so rows may be moved without a
// scroll region around them.
void encodeScreenDiff(Cell* shown, bool shownKnown, const Cell* want, size_t stride, uint32_t cols,
                      uint32_t rows, uint32_t cx, uint32_t cy, bool cursorVisible, bool rightEdge,
                      bool bottomEdge, std::string& out, TermState& st, const TermCaps& caps);
void encodeScreenDiff(Cell* shown, bool shownKnown, const Cell* want, size_t stride, uint32_t cols,
                      uint32_t rows, uint32_t cx, uint32_t cy, bool cursorVisible, bool rightEdge,
                      bool bottomEdge, ScreenSink& out, TermState& st, const TermCaps& caps);
