// Window layout: separators, splits, relayout after a size change, console events, the current
// window (giving a deleted window's area away is a stand-in until window deletion lands).
#include "console/layout.h"

#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/memory.h"
#include "core/settings.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/system.h"

namespace {
// One separator line: its two end cells. y0 may lie above the console (-1).
struct Segment {
    int64_t x0, y0, x1, y1;
};

constexpr uint8_t kHorizontal = 205, kVertical = 186, kJunction = 254;

// The frame segments of a window that is not current, in drawing order; returns their count.
uint32_t frameSegments(const Window* p, Segment* out) {
    int64_t x0 = p->left == 0 ? 0 : int64_t(p->left) - 1;
    int64_t x1 = p->right == lastCol ? int64_t(lastCol) : int64_t(p->right) + 1;
    int64_t y0 = int64_t(p->top) - 1;
    int64_t y1 = p->bottom == lastRow - 1 ? int64_t(lastRow) - 1 : int64_t(p->bottom) + 1;
    uint32_t n = 0;
    if (x0 != 0) out[n++] = {x0, y0, x0, y1};
    if (x1 != int64_t(lastCol)) out[n++] = {x1, y0, x1, y1};
    if (p->top != 0) out[n++] = {x0, y0, x1, y0};
    if (y1 != int64_t(lastRow) - 1) out[n++] = {x0, y1, x1, y1};
    return n;
}

// One separator cell; cells outside the editing area are left alone.
void putSeparatorCell(int64_t x, int64_t y, uint8_t c) {
    if (x < 0 || y < 0 || x > int64_t(lastCol) || y >= int64_t(lastRow)) return;
    char cell = char(c);
    putChars(uint32_t(x), uint32_t(y), &cell, 1, settings.borderColour);
}

void drawSegmentLine(const Segment& s) {
    if (s.y0 == s.y1) {
        for (int64_t x = s.x0 + 1; x < s.x1; x++) putSeparatorCell(x, s.y0, kHorizontal);
    } else {
        for (int64_t y = s.y0 + 1; y < s.y1; y++) putSeparatorCell(s.x0, y, kVertical);
    }
}

void drawSegmentEnds(const Segment& s) {
    if (s.y0 == s.y1) {
        putSeparatorCell(s.x0, s.y0, s.x0 == 0 ? kHorizontal : kJunction);
        putSeparatorCell(s.x1, s.y0, s.x1 == int64_t(lastCol) ? kHorizontal : kJunction);
    } else {
        putSeparatorCell(s.x0, s.y0, kJunction);   // nothing when above the console
        putSeparatorCell(s.x0, s.y1, s.y1 == int64_t(lastRow) - 1 ? kVertical : kJunction);
    }
}
}  // namespace

void drawSeparators() {
    Window* w = currentWindow;
    if (w && !(w->flags & WinShell) && w->windowCount > 1) {
        uint32_t others = w->windowCount - 1;
        auto* table = static_cast<Segment*>(memAlloc(size_t(others) * 4 * sizeof(Segment)));
        if (table) {
            uint32_t count = 0;
            Window* p = w->nextInScreen;
            for (uint32_t i = 0; i < others; i++, p = p->nextInScreen)
                count += frameSegments(p, table + count);
            for (uint32_t i = 0; i < count; i++) drawSegmentLine(table[i]);
            for (uint32_t i = 0; i < count; i++) drawSegmentEnds(table[i]);
            memFree(table);
        } else {
            // No room for the table: the same segments, worked out again for the second pass.
            Segment s[4];
            Window* p = w->nextInScreen;
            for (uint32_t i = 0; i < others; i++, p = p->nextInScreen)
                for (uint32_t k = 0, n = frameSegments(p, s); k < n; k++) drawSegmentLine(s[k]);
            p = w->nextInScreen;
            for (uint32_t i = 0; i < others; i++, p = p->nextInScreen)
                for (uint32_t k = 0, n = frameSegments(p, s); k < n; k++) drawSegmentEnds(s[k]);
        }
    }
    displayFlags |= DispStatusDirty;
    drawStatusLine();
}

bool canSplit(const Window* w, bool sideBySide) {
    return sideBySide ? w->width > minSplitWidth + 1 : w->height > minSplitHeight + 1;
}

void splitArea(Window* w, Window* n, bool sideBySide) {
    n->left = w->left;
    n->top = w->top;
    n->right = w->right;
    n->bottom = w->bottom;
    if (sideBySide) {
        n->left = n->cursorX = w->left + w->width / 2 + 1;
        n->cursorY = w->top;
        w->right = n->left - 2;
        if (w->cursorX > w->right) w->cursorX = w->right;
    } else {
        n->top = n->cursorY = w->top + w->height / 2 + 1;
        n->cursorX = w->left;
        w->bottom = n->top - 2;
        if (w->cursorY > w->bottom) w->cursorY = w->bottom;
    }
    w->width = w->right - w->left + 1;
    w->height = w->bottom - w->top + 1;
    n->width = n->right - n->left + 1;
    n->height = n->bottom - n->top + 1;
}

void removeWindowArea(Window* w) {
    w->prevInScreen->nextInScreen = w->nextInScreen;
    w->nextInScreen->prevInScreen = w->prevInScreen;
    freeWindow(w);
}

// Keeps a window's record whole after its edges moved: no edge outside the editing area, sizes
// from the edges, the cursor inside, and no row above line 1 or column before 1 shown.
static void fitWindow(Window* q) {
    if (q->right > lastCol) q->right = lastCol;
    if (q->left > q->right) q->left = q->right;
    if (q->bottom > lastRow - 1) q->bottom = lastRow - 1;
    if (q->top > q->bottom) q->top = q->bottom;
    q->width = q->right - q->left + 1;
    q->height = q->bottom - q->top + 1;
    if (q->cursorX < q->left) q->cursorX = q->left;
    if (q->cursorX > q->right) q->cursorX = q->right;
    if (q->cursorY < q->top) q->cursorY = q->top;
    if (q->cursorY > q->bottom) q->cursorY = q->bottom;
    if (q->cursorX - q->left > q->textIndex) q->cursorX = q->left + q->textIndex;
    if (q->lineNo && q->cursorY - q->top > q->lineNo - 1) q->cursorY = q->top + q->lineNo - 1;
}

void relayoutScreens() {
    uint32_t oldLastCol = lastCol, oldLastRow = lastRow, oldCols = screenCols, oldRows = textRows;
    uint32_t lc, lr;
    queryScreenSize(&lc, &lr);
    computeGeometry(lc + 1, lr + 1);
    Window* from = currentWindow && (currentWindow->flags & WinShell) ? returnWindow : currentWindow;
    forEachFileWindow(from, [&](Window* q) {
        if (q->cursorX > lastCol) q->cursorX = lastCol;
        if (q->cursorY > lastRow - 1) q->cursorY = lastRow - 1;
        if (q->width == oldCols) q->width = screenCols;
        if (q->right == oldLastCol) q->right = lastCol;
        if (q->height == oldRows) q->height = textRows;
        if (q->bottom == oldLastRow - 1) q->bottom = lastRow - 1;
        fitWindow(q);
    });
    if (currentWindow && !(currentWindow->flags & WinShell)) {
        drawSeparators();
        redrawScreen();
    }
}

void handleConsoleEvents(uint32_t events) {
    if (events & EventResize) {
        // Without memory for the new grid the console keeps its size; the same for the buffers
        // drawing needs, which are sized here so that drawing never allocates.
        bool fitted = platformFitConsole();
        relayoutScreens();
        if (!reserveShellScreen() || !reserveConsoleBuffers() || !fitted) reportOutOfMemory();
    }
    if (events & EventResize) {
        redrawScreen();
        displayFlags |= DispStatusDirty;
    }
    // The grid still holds the picture: a terminal that came back only needs it sent again.
    if (events & (EventResize | EventRepaint)) displayInvalidate();
}

void activateWindow(Window* a, Window* b) {
    currentWindow = b;
    getCursor(&a->cursorX, &a->cursorY);
    if (a->flags & WinShell) hideShellScreen(shellScreen, saveBytes);
    if (b->flags & WinShell) {
        showShellScreen(shellScreen, saveBytes);
    } else {
        drawSeparators();
        redrawScreen();
    }
    displayFlags |= DispStatusDirty;
    setCursor(b->cursorX, b->cursorY);
}

void resetLayout() {}
