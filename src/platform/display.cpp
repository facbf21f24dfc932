// The console grid shared by both back ends.
#include "platform/display.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/terminal.h"
#include "platform/utf8.h"

namespace displayGrid {
Cell* cells = nullptr;   // cols x rows cells, row by row
uint32_t cols = 0, rows = 0;
uint32_t* rowStamps = nullptr;
uint32_t lastStamp = 0;
}  // namespace displayGrid

namespace {
Cell*& grid = displayGrid::cells;
uint32_t& cols = displayGrid::cols;
uint32_t& rows = displayGrid::rows;
uint32_t cursorCol = 0, cursorRow = 0;
bool cursorShown = true;

// The teletype: a glyph in the last column leaves the cursor there, the wrap pending until the
// next glyph (as terminals do), unless the cursor was moved meanwhile.
uint32_t teletypeLines = 0;
bool wrapPending = false;
uint32_t pendingCol = 0, pendingRow = 0;

void teletypeLineFeed() {
    if (cursorRow + 1 < rows) cursorRow++;
    else displayScroll(0, 0, cols - 1, rows - 1, true, 0x07);
    teletypeLines++;
}

// Characters with marks, by number: a fixed table (nothing is allocated while drawing), found
// again through an open-addressed index of their bytes.
constexpr uint32_t kClusters = 4096;
constexpr uint32_t kClusterIndex = 8192;
struct Cluster {
    uint8_t length;
    bool wide;
    char bytes[kGlyphMax - 2];
};
Cluster clusters[kClusters];
uint32_t clusterCount = 0;
uint16_t clusterIndex[kClusterIndex];   // number + 1, 0 for a free slot

uint32_t hashBytes(const char* p, uint32_t n) {
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < n; i++) h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
    return h;
}

// A new grid of c x r cells, the rows of the old one kept where keep is set (cut to the new
// size), every other cell blank; false when out of memory (the old grid stays).
bool replaceGrid(uint32_t c, uint32_t r, bool keep) {
    size_t cells = size_t(c) * r;
    Cell* fresh = static_cast<Cell*>(memAlloc(cells * sizeof(Cell)));
    if (!fresh) return false;
    uint32_t* stamps = static_cast<uint32_t*>(memAlloc(std::max<size_t>(r, 1) * sizeof(uint32_t)));
    if (!stamps) {
        memFree(fresh);
        return false;
    }
    memFree(displayGrid::rowStamps);
    displayGrid::rowStamps = stamps;
    std::fill_n(stamps, r, ++displayGrid::lastStamp);
    std::fill_n(fresh, cells, Cell{' ', 0x07});
    if (keep && grid) {
        uint32_t w = std::min(c, cols);
        for (uint32_t y = 0; y < std::min(r, rows); y++)
            std::memcpy(fresh + size_t(y) * c, grid + size_t(y) * cols, w * sizeof(Cell));
    }

    memFree(grid);
    grid = fresh;
    cols = c;
    rows = r;
    // A wide character the new right edge cut goes whole.
    if (keep)
        for (uint32_t y = 0; y < r; y++) displayKeepPairs(size_t(y) * c, size_t(y + 1) * c);
    cursorCol = std::min(cursorCol, c ? c - 1 : 0);
    cursorRow = std::min(cursorRow, r ? r - 1 : 0);
    displayInvalidate();
    return true;
}
}  // namespace

bool displayResize(uint32_t c, uint32_t r) { return replaceGrid(c, r, false); }
bool displayResizeKeep(uint32_t c, uint32_t r) { return replaceGrid(c, r, true); }


void displaySetCursor(uint32_t col, uint32_t row) {
    // Inside the grid: a position kept from a larger console (the shell screen's) must not send
    // the teletype's next glyph past the grid's end.
    cursorCol = std::min(col, cols ? cols - 1 : 0);
    cursorRow = std::min(row, rows ? rows - 1 : 0);
}

void displayGetCursor(uint32_t* col, uint32_t* row) {
    *col = cursorCol;
    *row = cursorRow;
}

void displaySetCursorVisible(bool visible) { cursorShown = visible; }
bool displayCursorVisible() { return cursorShown; }

void displayScroll(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, bool up,
                   uint8_t fillAttr) {
    if (cols == 0 || rows == 0 || left >= cols || top >= rows) return;
    right = std::min(right, cols - 1);
    bottom = std::min(bottom, rows - 1);
    if (left > right || top >= bottom) return;
    size_t width = right - left + 1;
    if (up) {
        for (uint32_t r = top; r < bottom; r++)
            std::memcpy(displayRow(r) + left, displayRow(r + 1) + left, width * sizeof(Cell));
        std::fill_n(displayRow(bottom) + left, width, Cell{' ', fillAttr});
    } else {
        for (uint32_t r = bottom; r > top; r--)
            std::memcpy(displayRow(r) + left, displayRow(r - 1) + left, width * sizeof(Cell));
        std::fill_n(displayRow(top) + left, width, Cell{' ', fillAttr});
    }
    for (uint32_t r = top; r <= bottom; r++) displayKeepPairs(size_t(r) * cols + left, size_t(r) * cols + right + 1);
    displayTouch(size_t(top) * cols, size_t(bottom + 1) * cols);
}

void displayTeletype(const char* bytes, size_t n, bool controls) {
    if (!grid || cols == 0 || rows == 0) return;
    bool pending = wrapPending && cursorCol == pendingCol && cursorRow == pendingRow;
    for (size_t i = 0; i < n; i++) {
        uint8_t c = uint8_t(bytes[i]);
        if (controls && (c == '\r' || c == '\n' || c == '\t' || c == '\b' || c == '\a')) {
            if (c == '\r') cursorCol = 0;
            if (c == '\n') teletypeLineFeed();
            if (c == '\t') cursorCol = std::min(cols - 1, (cursorCol / 8 + 1) * 8);
            if (c == '\b' && cursorCol > 0) cursorCol--;
            if (c != '\a') pending = false;
            continue;
        }
        if (pending) {
            cursorCol = 0;
            teletypeLineFeed();
            pending = false;
        }
        displayRow(cursorRow)[cursorCol] = Cell{c, 0x07};
        displayKeepPairs(size_t(cursorRow) * cols + cursorCol, size_t(cursorRow) * cols + cursorCol + 1);
        if (cursorCol + 1 < cols) cursorCol++;
        else pending = true;
    }
    wrapPending = pending;
    pendingCol = cursorCol;
    pendingRow = cursorRow;
}

uint32_t displayTeletypeLines() { return teletypeLines; }

void displayTeletypeErase(uint32_t up) {
    if (!grid) return;
    uint32_t top = cursorRow >= up ? cursorRow - up : 0;
    for (uint32_t r = top; r < rows; r++) std::fill_n(displayRow(r), cols, Cell{' ', 0x07});
    displayTouch(size_t(top) * cols, size_t(rows) * cols);
    cursorCol = 0;
    cursorRow = top > 0 ? top - 1 : 0;
    wrapPending = false;
}

void displayInvalidate() { backend().invalidate(); }
void displayFlush() { backend().flush(); }

bool clusterIsWide(uint32_t ch) {
    uint32_t id = ch & ~kCellKind;
    return id < clusterCount && clusters[id].wide;
}

uint32_t displayCharacter(const char* bytes, uint32_t n, uint32_t cells, bool lone) {
    uint32_t base = 0;
    uint32_t baseLen = lone ? 0 : decodeUtf8(bytes, n, &base);
    if (!lone && !baseLen) {
        base = static_cast<unsigned char>(bytes[0]);   // an ASCII letter with marks
        baseLen = 1;
    }
    uint32_t plain = lone ? uint32_t(' ') : base < 0x80 ? base : (cells == 2 ? kCellWide : kCellChar) | base;
    if (baseLen == n) return plain;
    char text[sizeof clusters[0].bytes];
    uint32_t len = 0;
    if (lone) text[len++] = ' ';
    // Marks beyond the room are left out of the picture, never cut inside one.
    for (uint32_t i = 0; i < n;) {
        uint32_t cp, k = decodeUtf8(bytes + i, n - i, &cp);
        if (!k) k = 1;
        if (len + k > sizeof text) break;
        std::memcpy(text + len, bytes + i, k);
        len += k;
        i += k;
    }
    uint32_t h = hashBytes(text, len) % kClusterIndex;
    for (uint32_t probe = 0; probe < kClusterIndex; probe++, h = (h + 1) % kClusterIndex) {
        uint16_t slot = clusterIndex[h];
        if (slot == 0) {
            if (clusterCount == kClusters) return plain;
            Cluster& c = clusters[clusterCount];
            c.length = uint8_t(len);
            c.wide = cells == 2;
            std::memcpy(c.bytes, text, len);
            clusterIndex[h] = uint16_t(++clusterCount);
            return kCellCluster | (clusterCount - 1);
        }
        const Cluster& c = clusters[slot - 1];
        if (c.length == len && c.wide == (cells == 2) && std::memcmp(c.bytes, text, len) == 0)
            return kCellCluster | (slot - 1u);
    }
    return plain;
}

uint32_t cellGlyph(uint32_t ch, char* buf) {
    if (ch < 0x100) {
        const char* g = cp437ToUtf8(uint8_t(ch));
        uint32_t n = uint32_t(std::strlen(g));
        std::memcpy(buf, g, n);
        return n;
    }
    uint32_t kind = ch & kCellKind;
    if (kind == kCellCluster) {
        uint32_t id = ch & ~kCellKind;
        if (id >= clusterCount) return 0;
        std::memcpy(buf, clusters[id].bytes, clusters[id].length);
        return clusters[id].length;
    }
    if (kind == kCellChar || kind == kCellWide) return encodeUtf8(ch & ~kCellKind, buf);
    return 0;
}

void displayKeepPairsAt(size_t from, size_t to) {
    if (!grid || cols == 0) return;
    size_t cells = size_t(cols) * rows;
    if (from >= to || from >= cells) return;
    if (to > cells) to = cells;
    // The character before the run lost its right half; a right half after it lost its character.
    if (from % cols != 0 && isWideHead(grid[from - 1]) && !isWideTail(grid[from])) grid[from - 1].ch = ' ';
    if (to % cols != 0 && isWideTail(grid[to]) && !isWideHead(grid[to - 1])) grid[to].ch = ' ';
    // A run that starts on a right half, or ends on a left one at its row's end.
    if (isWideTail(grid[from]) && (from % cols == 0 || !isWideHead(grid[from - 1]))) grid[from].ch = ' ';
    if (isWideHead(grid[to - 1]) && (to % cols == 0 || !isWideTail(grid[to]))) grid[to - 1].ch = ' ';
}

void resetDisplay() {
    clusterCount = 0;
    std::memset(clusterIndex, 0, sizeof clusterIndex);
    memFree(grid);
    grid = nullptr;
    memFree(displayGrid::rowStamps);
    displayGrid::rowStamps = nullptr;
    cols = rows = 0;
    cursorCol = cursorRow = 0;
    cursorShown = true;
    teletypeLines = 0;
    wrapPending = false;
    resetTerminal();
}
