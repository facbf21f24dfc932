// Window layout: separators, splits, relayout after a size change, console events, the current
// window (giving a deleted window's area away is a stand-in until window deletion lands).
#include "console/layout.h"

#include <algorithm>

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

namespace {
// One axis of a screen being fitted to a new size: the separator lines between its windows
// (columns or rows) as they were, sorted, and where each one goes.
struct Axis {
    uint32_t* was = nullptr;   // count old separators, then count new places (one block)
    uint32_t* now = nullptr;
    uint32_t count = 0;

    uint32_t place(uint32_t old) const {   // the new place of an old separator
        uint32_t lo = 0, hi = count;
        while (hi - lo > 1) {
            uint32_t mid = (lo + hi) / 2;
            if (was[mid] <= old) lo = mid;
            else hi = mid;
        }
        return now[lo];
    }
};

// Collects the screen's separators along one axis; false when out of memory.
template <class Edges> bool collect(Window* screen, uint32_t oldLast, Axis& a, Edges edges) {
    uint32_t n = screen->windowCount;
    a.was = static_cast<uint32_t*>(memAlloc(size_t(n) * 4 * sizeof(uint32_t)));
    if (!a.was) return false;
    a.now = a.was + size_t(n) * 2;
    Window* q = screen;
    for (uint32_t i = 0; i < n; i++, q = q->nextInScreen) {
        uint32_t lo, hi;
        edges(q, &lo, &hi);
        if (lo > 0) a.was[a.count++] = lo - 1;
        if (hi < oldLast) a.was[a.count++] = hi + 1;
    }
    std::sort(a.was, a.was + a.count);
    a.count = uint32_t(std::unique(a.was, a.was + a.count) - a.was);
    return true;
}

// Where the separators go when the last cell of the axis moves from oldLast to newLast: where
// they are, unless the area shrank under them; then those near the far edge move in just enough
// that every window keeps a cell at least (separators that were two or more apart stay two
// apart). false when the windows cannot all fit.
bool fit(Axis& a, uint32_t newLast) {
    uint32_t limit = newLast >= 1 ? newLast - 1 : 0;
    for (uint32_t i = a.count; i-- > 0;) {
        uint32_t t = a.was[i] < limit ? a.was[i] : limit;
        a.now[i] = t;
        uint32_t need = i > 0 ? std::min<uint32_t>(a.was[i] - a.was[i - 1], 2) : 1;
        if (t < need) return false;
        limit = t - need;
    }
    return true;
}

// A window alone in a screen over the whole area, its links to other screens kept for now.
void standAlone(Window* q) {
    q->nextInScreen = q->prevInScreen = q;
    q->windowCount = 1;
    q->left = q->top = 0;
    q->right = lastCol;
    q->bottom = lastRow - 1;
    fitWindow(q);
}

// Makes every window of the screen a screen of its own, after it in the ring, each over the whole
// area: what a console too small for the screen's windows leaves (nothing is closed).
void separateScreen(Window* screen) {
    uint32_t n = screen->windowCount;
    Window* q = screen->nextInScreen;
    standAlone(screen);
    Window* after = screen;
    for (uint32_t i = 1; i < n; i++) {
        Window* next = q->nextInScreen;
        standAlone(q);
        linkScreenAfter(after, q);
        after = q;
        q = next;
    }
    // The neighbours' other windows learn of the screens now beside them.
    reanchorScreens(screen);
    reanchorScreens(after);
}

// Fits one screen's windows from the old editing area to the new one, so that they still tile
// it: windows on the right and bottom edges follow those edges, the others stay where they are
// unless the area shrank under them.
void relayoutScreen(Window* screen, uint32_t oldLastCol, uint32_t oldLastText) {
    const uint32_t lastText = lastRow - 1;
    Axis x, y;
    bool ok = collect(screen, oldLastCol, x, [](const Window* q, uint32_t* lo, uint32_t* hi) {
        *lo = q->left;
        *hi = q->right;
    }) && collect(screen, oldLastText, y, [](const Window* q, uint32_t* lo, uint32_t* hi) {
        *lo = q->top;
        *hi = q->bottom;
    });
    ok = ok && fit(x, lastCol) && fit(y, lastText);
    if (!ok) {
        memFree(x.was);
        memFree(y.was);
        separateScreen(screen);
        return;
    }
    Window* q = screen;
    for (uint32_t i = 0, n = screen->windowCount; i < n; i++, q = q->nextInScreen) {
        uint32_t left = q->left == 0 ? 0 : x.place(q->left - 1) + 1;
        uint32_t top = q->top == 0 ? 0 : y.place(q->top - 1) + 1;
        // The cursor keeps its place in the window, so the text under it stays where it was.
        q->cursorX = q->cursorX - q->left + left;
        q->cursorY = q->cursorY - q->top + top;
        q->left = left;
        q->top = top;
        q->right = q->right >= oldLastCol ? lastCol : x.place(q->right + 1) - 1;
        q->bottom = q->bottom >= oldLastText ? lastText : y.place(q->bottom + 1) - 1;
        fitWindow(q);
    }
    memFree(x.was);
    memFree(y.was);
}
}  // namespace

void relayoutScreens() {
    uint32_t oldLastCol = lastCol, oldLastText = lastRow - 1;
    uint32_t lc, lr;
    queryScreenSize(&lc, &lr);
    computeGeometry(lc + 1, lr + 1);
    Window* from = currentWindow && (currentWindow->flags & WinShell) ? returnWindow : currentWindow;
    if (from && !(from->flags & WinShell)) {
        // Screens from the one after from's round to from's own; a screen that is separated
        // puts its new screens right after itself, which the walk then steps over.
        Window* screen = from->nextScreen;
        for (int visited = 0; visited < 2000; visited++) {
            bool last = inSameScreen(screen, from);
            Window* next = screen->nextScreen;
            relayoutScreen(screen, oldLastCol, oldLastText);
            if (last) break;
            screen = next;
        }
    }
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
