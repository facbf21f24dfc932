// Window layout: separators, splits, giving a deleted window's area away, laying the screens out
// again after a size change, console events, the current window.
#include "console/layout.h"

#include <algorithm>
#include <cstdio>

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

namespace {
// A window's area: first and last column and row, inclusive.
struct Rect {
    uint32_t left, top, right, bottom;
};

Rect rectOf(const Window* w) { return {w->left, w->top, w->right, w->bottom}; }
bool sameRect(const Rect& a, const uint32_t* b) {
    return a.left == b[0] && a.top == b[1] && a.right == b[2] && a.bottom == b[3];
}

// Scratch arrays kept from one use to the next (they only grow), so that a command can make
// sure of its room before it changes anything.
template <class T> bool reserve(T*& p, size_t& capacity, size_t n) {
    if (n <= capacity) return true;
    size_t want = std::max<size_t>(n, capacity * 2);
    T* grown = static_cast<T*>(memRealloc(p, want * sizeof(T)));
    if (!grown) return false;
    p = grown;
    capacity = want;
    return true;
}

// Gives the area of r[victim] to the other areas, which follow it in ring order (victim + 1
// round to victim - 1). A neighbour on the left, on the right, above or below (tried in that
// order, each round the ring) whose edge starts where the area's does and ends within it grows
// over the part of the area beside it; what is left is given away the same way. false when some
// of the area is left that no neighbour can take whole (a layout that splits never make).
bool giveAway(Rect* r, uint32_t n, uint32_t victim) {
    Rect a = r[victim];
    while (a.top <= a.bottom && a.left <= a.right) {
        bool taken = false;
        for (int c = 0; c < 4 && !taken; c++) {
            for (uint32_t k = 1; k < n && !taken; k++) {
                Rect& q = r[(victim + k) % n];
                bool rows = q.top == a.top && q.bottom <= a.bottom;
                bool cols = q.left == a.left && q.right <= a.right;
                if (c == 0 && rows && q.right + 2 == a.left) {
                    q.right = a.right;        // the left neighbour grows to the right
                } else if (c == 1 && rows && q.left == a.right + 2) {
                    q.left = a.left;          // the right neighbour grows to the left
                } else if (c == 2 && cols && q.bottom + 2 == a.top) {
                    q.bottom = a.bottom;      // the upper neighbour grows downwards
                } else if (c == 3 && cols && q.top == a.bottom + 2) {
                    q.top = a.top;            // the lower neighbour grows upwards
                } else {
                    continue;
                }
                taken = true;
                // What is left: the rows below q, or the columns right of q.
                if (c < 2) a.top = q.bottom + 2;
                else a.left = q.right + 2;
            }
        }
        if (!taken) return false;
    }
    return true;
}

Rect* handover = nullptr;   // the rings' areas while a window's area is given away
size_t handoverCap = 0;

// w's screen ring from w, areas into `handover`, the given-away result in place; false when it
// cannot be given away whole. *count receives the ring's length.
bool planHandover(const Window* w, uint32_t* count, bool* noMemory) {
    uint32_t n = 1;
    for (const Window* q = w->nextInScreen; q != w; q = q->nextInScreen) n++;
    *count = n;
    *noMemory = !reserve(handover, handoverCap, n);
    if (*noMemory) return false;
    const Window* q = w;
    for (uint32_t i = 0; i < n; i++, q = q->nextInScreen) handover[i] = rectOf(q);
    return giveAway(handover, n, 0);
}

// Keeps a window's record whole after its edges moved: no edge outside the editing area, sizes
// from the edges, the cursor inside, and no row above line 1 or column before 1 shown.
void fitWindow(Window* q) {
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

// Gives a window new edges; its cursor keeps its place from the top left corner (so the text
// under it stays) as far as the window still reaches.
void moveWindow(Window* q, const Rect& r) {
    q->cursorX = q->cursorX - q->left + r.left;
    q->cursorY = q->cursorY - q->top + r.top;
    q->left = r.left;
    q->top = r.top;
    q->right = r.right;
    q->bottom = r.bottom;
    fitWindow(q);
    q->flags |= WinRedraw;
}
}  // namespace

bool canRemoveWindowArea(const Window* w, bool* noMemory) {
    uint32_t n;
    return planHandover(w, &n, noMemory);
}

bool removeWindowArea(Window* w) {
    uint32_t n;
    bool noMemory;
    if (!planHandover(w, &n, &noMemory)) return false;
    Window* q = w->nextInScreen;
    for (uint32_t i = 1; i < n; i++, q = q->nextInScreen)
        if (!sameRect(handover[i], &q->left)) moveWindow(q, handover[i]);
    // w may have been its screen's representative: links to it go to a window that stays.
    Window* stays = w->nextInScreen;
    for (Window* member : {w, w->nextScreen, w->prevScreen}) {
        Window* p = member;
        do {
            if (p->nextScreen == w) p->nextScreen = stays;
            if (p->prevScreen == w) p->prevScreen = stays;
            p = p->nextInScreen;
        } while (p != member);
    }
    w->prevInScreen->nextInScreen = w->nextInScreen;
    w->nextInScreen->prevInScreen = w->prevInScreen;
    freeWindow(w);
    return true;
}

namespace {
// --- laying the screens out again ------------------------------------------------------------

uint32_t nextGroup = 1;   // identities of remembered layouts; never reused

// One window while the screens are laid out anew.
struct Slot {
    Window* w;
    uint32_t screen;   // its screen in the walk
    Rect design;       // its area in its layout (windows left out give theirs to neighbours)
    Rect now;          // where it goes
    bool active;       // shown in its layout's screen (else in a screen of its own)
};

// One screen of the walk: its windows are slots first .. first + count - 1, representative first.
struct ScreenSlot {
    uint32_t first, count;
    uint32_t group;
    bool clean;       // its windows are as the last resize left them
    bool displaced;   // a window of a layout that did not fit, in a screen of its own
    bool home;        // the screen of its layout: where its fitting windows go
    uint32_t run, runLength;   // a home's layout: members[run .. run + runLength - 1]
};

Slot* slots = nullptr;
size_t slotsCap = 0;
ScreenSlot* screens = nullptr;
size_t screensCap = 0;
uint32_t* members = nullptr;  // every slot, sorted by layout and place in it
size_t membersCap = 0;
uint32_t* shown = nullptr;    // the new screens' windows, screen after screen
size_t shownCap = 0;
uint32_t* starts = nullptr;   // where each new screen starts in `shown`
size_t startsCap = 0;
Rect* trial = nullptr;        // a layout's areas while a window is left out
size_t trialCap = 0;
Rect* fitted = nullptr;       // the active windows of a layout at the new size
size_t fittedCap = 0;
uint32_t* active = nullptr;   // their slots
size_t activeCap = 0;
uint8_t* tried = nullptr;     // windows tried for leaving out
size_t triedCap = 0;
int64_t* axis = nullptr;      // one axis being fitted: 4 arrays of separator lines
size_t axisCap = 0;
uint32_t* ends = nullptr;     // and 4 arrays of windows
size_t endsCap = 0;

bool reserveFor(uint32_t windows, uint32_t screenCount) {
    size_t w = windows, lines = w * 2 + 2;
    return reserve(slots, slotsCap, w) && reserve(screens, screensCap, screenCount) &&
           reserve(members, membersCap, w) && reserve(shown, shownCap, w) &&
           reserve(starts, startsCap, w + screenCount + 1) && reserve(trial, trialCap, w) &&
           reserve(fitted, fittedCap, w) && reserve(active, activeCap, w) &&
           reserve(tried, triedCap, w) && reserve(axis, axisCap, lines * 4) &&
           reserve(ends, endsCap, w * 4);
}


// Fits one axis of a layout `from` cells long to `to` cells: the columns (or rows) of in[i] in
// the layout go to out[i] at the new length. The separator lines stay where they are and the
// windows at the far edge follow it, while that leaves every window `least` cells; else the
// lines keep their order and move in proportion, and where that would leave a window fewer
// than `least` cells they move apart just enough. false when the windows cannot all have
// `least` cells.
bool fitAxis(const Rect* in, Rect* out, uint32_t n, bool columns, uint32_t from, uint32_t to,
             uint32_t least) {
    auto lo = [&](uint32_t i) { return columns ? in[i].left : in[i].top; };
    auto hi = [&](uint32_t i) { return columns ? in[i].right : in[i].bottom; };
    // The separator lines and the two edges (-1 and `from`), sorted; where each may go.
    const size_t most = 2 * size_t(n) + 2;
    int64_t* c = axis;
    int64_t* early = c + most;
    int64_t* late = early + most;
    int64_t* at = late + most;
    uint32_t* a = ends;   // window i lies between lines a[i] and b[i]
    uint32_t* b = a + n;
    uint32_t* byEnd = b + n;
    uint32_t* byStart = byEnd + n;
    uint32_t k = 0;
    c[k++] = -1;
    c[k++] = from;
    for (uint32_t i = 0; i < n; i++) {
        if (lo(i) > 0) c[k++] = int64_t(lo(i)) - 1;
        if (hi(i) + 1 < from) c[k++] = int64_t(hi(i)) + 1;
    }
    std::sort(c, c + k);
    k = uint32_t(std::unique(c, c + k) - c);
    auto line = [&](int64_t v) { return uint32_t(std::lower_bound(c, c + k, v) - c); };
    for (uint32_t i = 0; i < n; i++) {
        a[i] = line(lo(i) == 0 ? -1 : int64_t(lo(i)) - 1);
        b[i] = line(hi(i) + 1 >= from ? int64_t(from) : int64_t(hi(i)) + 1);
        byEnd[i] = byStart[i] = i;
    }
    std::sort(byEnd, byEnd + n, [&](uint32_t x, uint32_t y) { return b[x] < b[y]; });
    std::sort(byStart, byStart + n, [&](uint32_t x, uint32_t y) { return a[x] > a[y]; });
    const int64_t gap = int64_t(least) + 1;   // from the line before a window to the one after

    // Every window keeps its cells, those at the far edge grow or shrink with it: no separator
    // may lie past the new edge, and each window keeps `least` cells.
    bool kept = c[k - 2] < int64_t(to);
    for (uint32_t i = 0; i < n && kept; i++) {
        int64_t end = b[i] == k - 1 ? int64_t(to) : c[b[i]];
        kept = end - c[a[i]] >= gap;
    }
    if (kept) {
        std::copy_n(c, k, at);
        at[k - 1] = to;
    } else {
        early[0] = -1;
        for (uint32_t j = 1, e = 0; j < k; j++) {
            early[j] = early[j - 1];
            for (; e < n && b[byEnd[e]] == j; e++)
                early[j] = std::max(early[j], early[a[byEnd[e]]] + gap);
        }
        if (early[k - 1] > int64_t(to)) return false;
        late[k - 1] = to;
        for (uint32_t j = k - 1, s = 0; j-- > 0;) {
            late[j] = late[j + 1];
            for (; s < n && a[byStart[s]] == j; s++)
                late[j] = std::min(late[j], late[b[byStart[s]]] - gap);
        }
        // Each line goes to its place in proportion, within what the windows on both sides of
        // it need; the windows that end at it keep their least size from the lines placed
        // before.
        at[0] = -1;
        at[k - 1] = to;
        for (uint32_t j = 1, e = 0; j + 1 < k; j++) {
            int64_t low = std::max(early[j], at[j - 1]);
            for (; e < n && b[byEnd[e]] == j; e++) low = std::max(low, at[a[byEnd[e]]] + gap);
            int64_t want = (2 * c[j] + 1) * int64_t(to) / (2 * int64_t(from));
            at[j] = std::clamp(want, low, late[j]);
        }
    }
    for (uint32_t i = 0; i < n; i++) {
        uint32_t first = uint32_t(at[a[i]] + 1), last = uint32_t(at[b[i]] - 1);
        if (columns) {
            out[i].left = first;
            out[i].right = last;
        } else {
            out[i].top = first;
            out[i].bottom = last;
        }
    }
    return true;
}

// The narrowest window a resize leaves: as narrow as a split can make one.
uint32_t leastWidth() { return std::max<uint32_t>(minSplitWidth / 2, 1); }


// Lays out the windows of one layout (slots run[0..n-1], in its ring order, `kept` among them)
// on the new editing area. Windows that cannot all fit are left out one at a time, the
// narrowest (or lowest) first, each giving its area in the layout to its neighbours, until the
// rest fit; `kept` always stays. Sets each slot's `active` and, for the active ones, `now`.
void placeLayout(const uint32_t* run, uint32_t n, uint32_t kept, uint32_t cols, uint32_t rows) {
    for (;;) {
        uint32_t m = 0;
        for (uint32_t i = 0; i < n; i++)
            if (slots[run[i]].active) active[m++] = run[i];
        for (uint32_t i = 0; i < m; i++) trial[i] = slots[active[i]].design;
        bool byColumns = !fitAxis(trial, fitted, m, true, cols, screenCols, leastWidth());
        if (!byColumns && fitAxis(trial, fitted, m, false, rows, textRows, 1)) {
            for (uint32_t i = 0; i < m; i++) slots[active[i]].now = fitted[i];
            return;
        }
        // Candidates to leave out: the smallest along the axis that did not fit, the later in
        // the ring first among equals.
        auto extent = [&](uint32_t i) {
            const Rect& r = slots[active[i]].design;
            return byColumns ? r.right - r.left : r.bottom - r.top;
        };
        bool leftOut = false;
        std::fill_n(tried, m, uint8_t(0));
        for (uint32_t attempt = 0; attempt < m && !leftOut; attempt++) {
            uint32_t pick = m;
            for (uint32_t i = 0; i < m; i++) {
                if (active[i] == kept || tried[i]) continue;
                if (pick == m || extent(i) <= extent(pick)) pick = i;
            }
            if (pick == m) break;
            tried[pick] = 1;
            for (uint32_t i = 0; i < m; i++) trial[i] = slots[active[i]].design;
            if (!giveAway(trial, m, pick)) continue;
            for (uint32_t i = 0; i < m; i++) slots[active[i]].design = trial[i];
            slots[active[pick]].active = false;
            leftOut = true;
        }
        if (!leftOut) {
            // No window can be left out cleanly (a layout splits never make): `kept` alone.
            for (uint32_t i = 0; i < n; i++) slots[run[i]].active = run[i] == kept;
            slots[kept].design = Rect{0, 0, cols - 1, rows - 1};
        }
    }
}

// A window alone in a screen over the whole area, its links to other screens kept for now.
void standAlone(Window* q) {
    q->nextInScreen = q->prevInScreen = q;
    q->windowCount = 1;
    moveWindow(q, Rect{0, 0, lastCol, lastRow - 1});
}

// Without memory to lay a screen out anew: every window of it gets a screen of its own after it,
// each over the whole area (nothing is closed, and nothing here needs memory).
void separateScreen(Window* screen) {
    uint32_t n = screen->windowCount;
    // Alone in the ring, its links may name any of its windows: they are to name it.
    if (inSameScreen(screen, screen->nextScreen)) screen->nextScreen = screen->prevScreen = screen;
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

// Whether the screen's windows are as the last resize left them, all of one remembered layout.
bool untouched(const ScreenSlot& s) {
    const Window* r = slots[s.first].w;
    if (r->layout.group == 0 || s.count > r->layout.members) return false;
    for (uint32_t i = 0; i < s.count; i++) {
        const Window* q = slots[s.first + i].w;
        if (q->layout.group != r->layout.group || q->layout.cols != r->layout.cols ||
            q->layout.rows != r->layout.rows || !sameRect(rectOf(q), q->layout.placed))
            return false;
        if (q->layout.displaced && s.count > 1) return false;
    }
    return true;
}

// The screen's windows as they are now become its remembered layout, at the size they are for.
void remember(ScreenSlot& s, uint32_t cols, uint32_t rows) {
    uint32_t g = nextGroup++;
    for (uint32_t i = 0; i < s.count; i++) {
        Window* q = slots[s.first + i].w;
        Rect r = rectOf(q);
        q->layout = LayoutMemory{g, s.count, i, cols, rows, r.left, r.top, r.right, r.bottom,
                                 {r.left, r.top, r.right, r.bottom}, false};
    }
    s.group = g;
    s.clean = s.home = true;
    s.displaced = false;
}

// The screens from `from`'s round the ring, laid out for the new editing area from their
// remembered layouts (those a command changed since are remembered as they are now, at the old
// size of cols x rows). Returns how many windows had to move to screens of their own that were
// in their layout's screen before; false in *noMemory when the scratch could not be had.
uint32_t layOutAgain(Window* from, uint32_t cols, uint32_t rows, bool* noMemory) {
    uint32_t windows = 0, screenCount = 0;
    {
        Window* s = from;
        for (int visited = 0; visited < 2000; visited++) {
            screenCount++;
            windows += s->windowCount;
            s = s->nextScreen;
            if (inSameScreen(s, from)) break;
        }
    }
    *noMemory = !reserveFor(windows, screenCount);
    if (*noMemory) return 0;

    // The walk: every screen, its windows from its representative.
    Window* s = from;
    for (uint32_t k = 0, at = 0; k < screenCount; k++) {
        screens[k] = ScreenSlot{at, s->windowCount, 0, false, false, false, 0, 0};
        Window* q = s;
        for (uint32_t i = 0; i < s->windowCount; i++, q = q->nextInScreen) slots[at++] = Slot{q, k, {}, {}, true};
        s = s->nextScreen;
    }
    for (uint32_t k = 0; k < screenCount; k++) {
        ScreenSlot& sc = screens[k];
        sc.clean = untouched(sc);
        sc.group = slots[sc.first].w->layout.group;
        sc.displaced = sc.clean && sc.count == 1 && slots[sc.first].w->layout.displaced;
    }
    // A layout holds together when exactly one screen shows it and the windows moved out of it
    // are all still in screens of their own: else each screen of it is remembered anew.
    auto byLayout = [&](uint32_t x, uint32_t y) {
        const Window* a = slots[x].w;
        const Window* b = slots[y].w;
        if (a->layout.group != b->layout.group) return a->layout.group < b->layout.group;
        return a->layout.order < b->layout.order;
    };
    auto sortMembers = [&] {
        for (uint32_t i = 0; i < windows; i++) members[i] = i;
        std::sort(members, members + windows, byLayout);
    };
    sortMembers();
    for (uint32_t i = 0; i < windows;) {
        uint32_t g = slots[members[i]].w->layout.group, j = i;
        while (j < windows && slots[members[j]].w->layout.group == g) j++;
        uint32_t homes = 0;
        bool whole = g != 0;
        for (uint32_t m = i; m < j; m++) {
            const Slot& sl = slots[members[m]];
            const ScreenSlot& sc = screens[sl.screen];
            if (!sc.clean || sl.w->layout.order != m - i || sl.w->layout.members != j - i ||
                sl.w->layout.cols != slots[members[i]].w->layout.cols ||
                sl.w->layout.rows != slots[members[i]].w->layout.rows)
                whole = false;
            if (sc.clean && !sc.displaced && sc.first == members[m]) homes++;
        }
        if (homes != 1) whole = false;
        for (uint32_t m = i; m < j; m++) {
            ScreenSlot& sc = screens[slots[members[m]].screen];
            if (!whole) sc.clean = false;
            else if (!sc.displaced) sc.home = true;
        }
        i = j;
    }
    for (uint32_t k = 0; k < screenCount; k++)
        if (!screens[k].clean) remember(screens[k], cols, rows);
    sortMembers();

    // Each layout on the new area; its home screen's representative always stays in it.
    for (uint32_t i = 0; i < windows;) {
        uint32_t g = slots[members[i]].w->layout.group, j = i;
        while (j < windows && slots[members[j]].w->layout.group == g) j++;
        uint32_t home = screenCount;
        for (uint32_t m = i; m < j; m++) {
            Slot& sl = slots[members[m]];
            const LayoutMemory& l = sl.w->layout;
            sl.design = Rect{l.left, l.top, l.right, l.bottom};
            if (screens[sl.screen].home) home = sl.screen;
        }
        screens[home].run = i;
        screens[home].runLength = j - i;
        const LayoutMemory& l = slots[members[i]].w->layout;
        placeLayout(members + i, j - i, screens[home].first, l.cols, l.rows);
        i = j;
    }

    // The new ring: each home screen with the windows of its layout that fit, then one screen
    // for each window that did not, in the layout's order; the ring's order is kept.
    uint32_t count = 0, newScreens = 0;
    for (uint32_t k = 0; k < screenCount; k++) {
        const ScreenSlot& sc = screens[k];
        if (!sc.home) continue;
        starts[newScreens++] = count;
        for (uint32_t m = 0; m < sc.runLength; m++)
            if (slots[members[sc.run + m]].active) shown[count++] = members[sc.run + m];
        for (uint32_t m = 0; m < sc.runLength; m++) {
            if (slots[members[sc.run + m]].active) continue;
            starts[newScreens++] = count;
            shown[count++] = members[sc.run + m];
        }
    }
    starts[newScreens] = count;
    // Representatives: the window the screen was shown from, the current one where it is.
    Window* keep = currentWindow && (currentWindow->flags & WinShell) ? returnWindow : currentWindow;
    auto representative = [&](uint32_t j) {
        Window* r = slots[shown[starts[j]]].w;
        for (uint32_t i = starts[j]; i < starts[j + 1]; i++)
            if (slots[shown[i]].w == keep) r = keep;
        return r;
    };
    for (uint32_t j = 0; j < newScreens; j++) {
        uint32_t first = starts[j], n = starts[j + 1] - first;
        Window* next = representative((j + 1) % newScreens);
        Window* prev = representative((j + newScreens - 1) % newScreens);
        for (uint32_t i = 0; i < n; i++) {
            Window* q = slots[shown[first + i]].w;
            q->nextInScreen = slots[shown[first + (i + 1) % n]].w;
            q->prevInScreen = slots[shown[first + (i + n - 1) % n]].w;
            q->windowCount = n;
            q->nextScreen = next;
            q->prevScreen = prev;
        }
    }

    // The windows in their new places.
    uint32_t movedOut = 0;
    for (uint32_t i = 0; i < windows; i++) {
        Slot& sl = slots[i];
        Window* q = sl.w;
        Rect r = sl.active ? sl.now : Rect{0, 0, lastCol, lastRow - 1};
        if (!sl.active && !q->layout.displaced) movedOut++;
        moveWindow(q, r);
        r = rectOf(q);
        std::copy_n(&r.left, 4, q->layout.placed);
        q->layout.displaced = !sl.active;
    }
    return movedOut;
}
}  // namespace

void relayoutScreens() {
    const uint32_t oldCols = screenCols, oldRows = textRows;
    uint32_t lc, lr;
    queryScreenSize(&lc, &lr);
    computeGeometry(lc + 1, lr + 1);
    Window* from = currentWindow && (currentWindow->flags & WinShell) ? returnWindow : currentWindow;
    uint32_t movedOut = 0;
    bool noMemory = false;
    if (from && !(from->flags & WinShell)) {
        movedOut = layOutAgain(from, oldCols, oldRows, &noMemory);
        if (noMemory) {
            // Every screen of several windows becomes screens of one, which needs nothing.
            Window* screen = from;
            for (int visited = 0; visited < 2000; visited++) {
                Window* next = screen->nextScreen;
                bool last = inSameScreen(next, from);
                if (screen->windowCount > 1) separateScreen(screen);
                else standAlone(screen);
                if (last) break;
                screen = next;
            }
        }
    }
    if (!currentWindow || (currentWindow->flags & WinShell)) return;
    drawSeparators();
    redrawScreen();
    // Said over the status line just drawn, short enough to stay clear of its fields at 50
    // columns.
    if (noMemory) {
        reportOutOfMemory();
    } else if (movedOut) {
        char text[96];
        std::snprintf(text, sizeof text,
                      movedOut == 1 ? "%u window in a new screen" : "%u windows in new screens",
                      movedOut);
        showMessage(text);
    }
}

void handleConsoleEvents(uint32_t events) {
    if (events & EventResize) {
        // Without memory for the new grid the console keeps its size; the same for the buffers
        // drawing needs, which are sized here so that drawing never allocates.
        bool fitted = platformFitConsole();
        relayoutScreens();
        if (!reserveConsoleBuffers() || !fitted) reportOutOfMemory();
    }
    if (events & EventResize) {
        redrawScreen();
        displayFlags |= DispStatusDirty;
        // The cursor follows its window to where the layout put it (a waiting prompt puts it
        // on itself again).
        if (currentWindow && !(currentWindow->flags & WinShell))
            setCursor(currentWindow->cursorX, currentWindow->cursorY);
    }
    // The grid still holds the picture: a terminal that came back only needs it sent again.
    if (events & (EventResize | EventRepaint)) displayInvalidate();
}

void activateWindow(Window* a, Window* b) {
    currentWindow = b;
    // Where the shell screen's cursor was is known from the console only. A file window's
    // record holds its own: the console's may stand elsewhere (after a prompt, a resize, or
    // while the help viewer keeps it still).
    if (a->flags & WinShell) getCursor(&a->cursorX, &a->cursorY);
    if (a->flags & WinShell) hideShellScreen();
    if (b->flags & WinShell) {
        showShellScreen();
    } else {
        drawSeparators();
        redrawScreen();
    }
    displayFlags |= DispStatusDirty;
    setCursor(b->cursorX, b->cursorY);
}

void resetLayout() {
    nextGroup = 1;
    auto release = [](auto*& p, size_t& capacity) {
        memFree(p);
        p = nullptr;
        capacity = 0;
    };
    release(handover, handoverCap);
    release(slots, slotsCap);
    release(screens, screensCap);
    release(members, membersCap);
    release(shown, shownCap);
    release(starts, startsCap);
    release(trial, trialCap);
    release(fitted, fittedCap);
    release(active, activeCap);
    release(tried, triedCap);
    release(axis, axisCap);
    release(ends, endsCap);
}
