// Editor state: the global records and the ring operations.
#include "core/state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "core/memory.h"
#include "core/settings.h"

// Keeps the global editor state and the linked records behind it: windows are allocated here,
// spliced into screens and into the ring of screens, and freed along with their file record by a
// reference count. A new window starts as a closed ring of its own; after splicing,
// reanchorScreens brings counts and neighbours' pointers into line. Walks inside a screen go by
// windowCount, so it must be right before they run. The checker goes over the links first, then
// records and windows, then the tiling, because each stage relies on the one before.
Window* currentWindow = nullptr;
Window* shellWindow = nullptr;
Window* returnWindow = nullptr;
int32_t nextFileId = 2;
uint32_t displayFlags = 0;
uint32_t (*nextCommand)() = nullptr;
uint32_t (*keyboardCommand)() = nullptr;
char homeDir[kNameMax] = "";

// These starting values equal what computeGeometry(80, 25) yields, so the geometry is usable
// before the first call.
uint32_t lastCol = 79, lastRow = 24, screenCols = 80, textRows = 24;
uint32_t minSplitWidth = 20, minSplitHeight = 6;
uint32_t startRows = 24;
uint32_t saveBytes = 4000;


// ---------------------------------------------------------------------------------------------
// Geometry

void computeGeometry(uint32_t cols, uint32_t rows) {
    // Both arguments must be at least 1, or the unsigned subtractions wrap.
    lastCol = cols - 1;
    lastRow = rows - 1;
    screenCols = cols;
    textRows = lastRow;
    // The minimum is the width of an equal share when as many 20-column parts as fit are made: 90
    // columns give 90 / 20 = 4 parts, so 90 / 4 = 22. Under 20 columns the quotient is 0; the test
    // avoids dividing by it and the earlier minimum stays. Rows work alike with 6.
    if (screenCols / 20) minSplitWidth = screenCols / (screenCols / 20);
    if (textRows / 6) minSplitHeight = textRows / (textRows / 6);
    saveBytes = (rows < 25 ? 25 : rows) * cols * 2;
}


// ---------------------------------------------------------------------------------------------
// Windows and rings

Window* newWindow(FileRecord* shared) {
    FileRecord* f = shared;
    if (!f) {
        f = static_cast<FileRecord*>(memAllocZero(sizeof(FileRecord)));
        if (!f) return nullptr;
        f->changeState = 2;
    }
    Window* w = static_cast<Window*>(memAllocZero(sizeof(Window)));
    if (!w) {
        // Only a record allocated by this call is given back; a shared one still belongs to its
        // other windows.
        if (!shared) memFree(f);
        return nullptr;
    }
    w->file = f;
    f->windows++;
    // Linked to itself in both rings, the window is already a complete screen, so walks and the
    // link functions need no null tests.
    w->nextScreen = w->prevScreen = w->nextInScreen = w->prevInScreen = w;
    w->column = 1;
    w->lineNo = 1;
    w->cursorX = w->left = 0;
    w->cursorY = w->top = 0;
    w->right = lastCol;
    // The last console row stays outside the window: with 25 rows, bottom is 23 and height 24.
    // textIndex remains 0 from the zeroed block, which matches column 1.
    w->bottom = lastRow - 1;
    w->width = screenCols;
    w->height = textRows;
    w->flags = settings.insertOnEntry ? uint32_t(WinInsert) : 0u;
    w->windowCount = 1;
    return w;
}

namespace {
void releaseFileRecord(FileRecord* f) {
    if (f && --f->windows == 0) {
        memFree(f->syntax);
        memFree(f);
    }
}
}  // namespace

void shareFileRecord(Window* w, FileRecord* f) {
    // Past this test the two records differ, so releasing the old one cannot free f.
    if (w->file == f) return;
    f->windows++;
    releaseFileRecord(w->file);
    w->file = f;
}

// Frees without unlinking: neighbours and the global window pointers still hold the address, so
// the caller must redirect them before they are followed again.
void freeWindow(Window* w) {
    if (!w) return;
    releaseFileRecord(w->file);
    memFree(w);
}

// Only nextInScreen and prevInScreen change. The caller also has to make n's screen links lead to
// the same neighbours as w's, which checkWindowInvariants demands of every member.
void linkWindowAfter(Window* w, Window* n) {
    if (w->nextInScreen == w) {
        w->nextInScreen = w->prevInScreen = n;
        n->nextInScreen = n->prevInScreen = w;
        return;
    }
    n->nextInScreen = w->nextInScreen;
    n->prevInScreen = w;
    w->nextInScreen->prevInScreen = n;
    w->nextInScreen = n;
}

// Updates only w and oldNext themselves. If their screens hold several windows, reanchorScreens(n)
// gives the other members the new link. In a ring of one, oldNext is w, and both of w's links end
// up at n.
void linkScreenAfter(Window* w, Window* n) {
    Window* oldNext = w->nextScreen;
    n->nextScreen = oldNext;
    n->prevScreen = w;
    oldNext->prevScreen = n;
    w->nextScreen = n;
}

// Sets a link field in every window of the screen that `member` belongs to.
static void setScreenLinks(Window* member, Window* Window::*field, Window* value) {
    Window* q = member;
    for (uint32_t i = 0, n = member->windowCount; i < n; i++) {
        q->*field = value;
        q = q->nextInScreen;
    }
}

// The links are changed in every window of both neighbours, since each carries its own copy. With
// two screens, prev and next lie in the same one, which is left linked to itself.
void unlinkScreen(Window* w) {
    Window* prev = w->prevScreen;
    Window* next = w->nextScreen;
    setScreenLinks(prev, &Window::nextScreen, next);
    setScreenLinks(next, &Window::prevScreen, prev);
    freeWindow(w);
}

void reanchorScreens(Window* w) {
    if (!w || (w->flags & WinShell)) return;
    // Walks until it is back at w instead of counting, because the other members' counts may be
    // stale here. w's own count must already be right, as it is the one copied.
    for (Window* q = w->nextInScreen; q != w; q = q->nextInScreen) q->windowCount = w->windowCount;
    setScreenLinks(w->nextScreen, &Window::prevScreen, w);
    setScreenLinks(w->prevScreen, &Window::nextScreen, w);
}

void redrawScreen() {
    Window* q = currentWindow;
    if (!q) return;
    for (uint32_t i = 0, n = q->windowCount; i < n; i++) {
        q->flags |= WinRedraw;
        q = q->nextInScreen;
    }
}

// b is compared by address and never read; the walk uses a's links and count.
bool inSameScreen(const Window* a, const Window* b) {
    const Window* q = a;
    for (uint32_t i = 0, n = a->windowCount; i < n; i++) {
        if (q == b) return true;
        q = q->nextInScreen;
    }
    return false;
}

uint32_t countFileWindows(int32_t fileId) {
    uint32_t count = 0;
    // The walk visits nothing when currentWindow is null or the shell window, so the result is
    // then 0.
    forEachFileWindow(currentWindow, [&](Window* q) {
        if (q->file->id == fileId) count++;
    });
    return count;
}

Window* findOtherWindowOnFile(Window* w) {
    Window* found = nullptr;
    // Names are compared, not record pointers, so a window on a separate record of the same name
    // is found too. The walk begins at the next screen, which makes the current screen's windows
    // the last choice.
    forEachFileWindow(currentWindow, [&](Window* q) {
        if (!found && q != w && !(q->flags & WinShell) &&
            std::strcmp(q->file->name, w->file->name) == 0)
            found = q;
    });
    return found;
}

bool firstWindowOfFile(Window* from, const Window* q) {
    const Window* first = nullptr;
    // The walk cannot be stopped early, so the null test keeps the first match. If windows P, Q
    // and R are met in that order and P and R share a file, P gives true and R false.
    forEachFileWindow(from, [&](Window* p) {
        if (!first && p->file == q->file) first = p;
    });
    return first == q;
}

void syncSiblingWindows(Window* w) {
    if (!w || (w->flags & WinShell)) return;
    forEachFileWindow(w, [&](Window* q) {
        if (q == w || q->file != w->file) return;
        // A sibling that has a line keeps its pointer, so code that frees lines must move such
        // windows off them itself.
        if (!q->curLine) {   // a window that never had lines starts on the first
            q->curLine = w->file->firstLine;
            q->lineNo = 1;
        }
        q->flags |= WinRedraw;
    });
}

// ---------------------------------------------------------------------------------------------
// Invariant checker

namespace {
std::string describe(const Window* w, const char* what) {
    std::string s = "window ";
    s += w->file && w->file->name[0] ? w->file->name : (w->flags & WinShell ? "<shell>" : "<unnamed>");
    s += ": ";
    s += what;
    return s;
}

// What holds for a record by itself, checked once whichever of its windows meets it first.
std::string checkFileRecord(const Window* w) {
    const FileRecord* f = w->file;
    if (f->changeState != 1 && f->changeState != 2) return describe(w, "bad changeState");
    if (f->undoCount > f->undoCapacity) return describe(w, "more undo records than room");
    return "";
}

std::string checkWindow(const Window* w) {
    // (On a line, textIndex is the byte offset of the column: checked with the lines.)
    if (!w->curLine && w->textIndex != w->column - 1) return describe(w, "textIndex != column - 1");
    if (w->column < 1 || w->lineNo < 1) return describe(w, "column or lineNo is 0");
    if (w->width != w->right - w->left + 1) return describe(w, "width != right - left + 1");
    if (w->height != w->bottom - w->top + 1) return describe(w, "height != bottom - top + 1");
    if (w->left > w->right || w->top > w->bottom) return describe(w, "no area");
    // The row at lastRow is not part of the editing area: with 25 rows, bottom may be 23 at most.
    if (w->right > lastCol || w->bottom >= lastRow) return describe(w, "outside the editing area");
    if (w->cursorX < w->left || w->cursorX > w->right || w->cursorY < w->top ||
        w->cursorY > w->bottom)
        return describe(w, "cursor outside the window");
    // A deferred file has no lines yet, so the checks that need them stop here.
    if (w->file->flags & FileNotLoaded) return "";
    if (w->cursorY - w->top > w->lineNo - 1) return describe(w, "a row above line 1 is shown");
    if (w->cursorX - w->left > w->column - 1) return describe(w, "a column before 1 is shown");
    if (!w->file->firstLine || !w->file->lastLine || !w->curLine)
        return describe(w, "missing line pointers");
    return "";
}

// The windows of one screen tile the editing area: no cell in two windows, no two windows
// touching, and every cell outside them a separator cell, one wide: free cells never form a
// 2 x 2 square, and a free cell on the area's edge runs across it between two windows.
std::string checkTiling(Window* screen) {
    const uint32_t cols = screenCols, rows = textRows;
    if (cols == 0 || rows == 0) return "";
    if (screen->windowCount == 1) {
        // Alone, it tiles only by covering the whole area (the cell walk below says the same).
        if (screen->left == 0 && screen->top == 0 && screen->right + 1 == cols && screen->bottom + 1 == rows)
            return "";
    }
    // The grid is indexed by window areas without bounds tests, so checkWindow must have passed
    // for these windows first.
    std::vector<uint32_t> owner(size_t(cols) * rows, 0);   // 0 free, else 1 + index in screen
    auto at = [&](uint32_t x, uint32_t y) -> uint32_t& { return owner[size_t(y) * cols + x]; };
    Window* q = screen;
    for (uint32_t i = 0, n = screen->windowCount; i < n; i++, q = q->nextInScreen) {
        for (uint32_t y = q->top; y <= q->bottom; y++)
            for (uint32_t x = q->left; x <= q->right; x++) {
                if (at(x, y)) return describe(q, "overlaps another window of its screen");
                at(x, y) = i + 1;
            }
    }
    // Coordinates are signed so that a neighbour at -1 counts as uncovered instead of wrapping.
    auto covered = [&](int64_t x, int64_t y) {
        return x >= 0 && y >= 0 && x < int64_t(cols) && y < int64_t(rows) && at(uint32_t(x), uint32_t(y));
    };
    for (uint32_t y = 0; y < rows; y++) {
        for (uint32_t x = 0; x < cols; x++) {
            uint32_t o = at(x, y);
            if (o) {
                // Looking right and down is enough, because each touching pair is met from its
                // left or upper cell.
                if ((x + 1 < cols && at(x + 1, y) && at(x + 1, y) != o) ||
                    (y + 1 < rows && at(x, y + 1) && at(x, y + 1) != o))
                    return describe(screen, "two windows of its screen touch: no separator between them");
                continue;
            }
            if (x + 1 < cols && y + 1 < rows && !at(x + 1, y) && !at(x, y + 1) && !at(x + 1, y + 1))
                return describe(screen, "a gap wider than a separator in its screen");
            // A free cell at the left or right edge must belong to a separator row, with windows
            // directly above and below it. Row 12 between windows on rows 0-11 and 13-23 passes at
            // x = 0; a free column 0 fails, as does a free corner.
            bool acrossRow = covered(x, int64_t(y) - 1) && covered(x, int64_t(y) + 1);
            bool acrossColumn = covered(int64_t(x) - 1, y) && covered(int64_t(x) + 1, y);
            if (((x == 0 || x + 1 == cols) && !acrossRow) || ((y == 0 || y + 1 == rows) && !acrossColumn))
                return describe(screen, "a gap at the edge of the editing area in its screen");
        }
    }
    return "";
}
}  // namespace

std::vector<Window*> allFileWindows() {
    std::vector<Window*> all;
    Window* start = currentWindow;
    // The shell window is outside the ring of screens, so the walk starts from the window that
    // leaving it returns to.
    if (start && (start->flags & WinShell)) start = returnWindow;
    if (!start || start == shellWindow) return all;
    std::set<Window*> seen;
    Window* screen = start;
    for (int s = 0; s < 2000; s++) {
        Window* q = screen;
        for (uint32_t i = 0, n = screen->windowCount; i < n; i++) {
            // The set keeps a window from being listed, and later freed, twice when links are
            // broken; meeting a known screen ends the walk.
            if (seen.insert(q).second) all.push_back(q);
            q = q->nextInScreen;
        }
        screen = screen->nextScreen;
        if (seen.count(screen)) break;
    }
    return all;
}

std::string checkWindowInvariants() {
    if (shellWindow) {
        Window* s = shellWindow;
        if (!(s->flags & WinShell)) return "shell window lacks WinShell";
        if (s->nextScreen != s || s->prevScreen != s || s->nextInScreen != s ||
            s->prevInScreen != s || s->windowCount != 1)
            return "shell window is linked to other windows";
        if (!s->file || s->file->windows != 1) return "shell window does not have a record of its own";
    }
    if (!currentWindow) return "";
    Window* start = currentWindow;
    if (start->flags & WinShell) start = returnWindow;
    if (!start) return "";
    // Screens, from the current one round the ring.
    std::vector<Window*> all;
    std::vector<Window*> screens;
    Window* screen = start;
    for (int s = 0;; s++) {
        if (s > 2000) return "screen ring does not close";
        uint32_t n = screen->windowCount, ring = 1;
        // Counting stops at n + 1, so a ring that never returns to its start still ends the loop
        // and shows up as a mismatch.
        for (Window* p = screen->nextInScreen; p != screen && ring <= n; p = p->nextInScreen) ring++;
        if (ring != n) return describe(screen, "windowCount differs from the ring's length");
        Window* q = screen;
        for (uint32_t i = 0; i < n; i++) {
            if (q->windowCount != n) return describe(q, "windowCount differs within its screen");
            if (q->nextInScreen->prevInScreen != q) return describe(q, "broken window ring");
            if (q->flags & WinShell) return "shell window inside a file screen";
            // Members may name different windows of the neighbouring screen, as long as they all
            // lead to the same screen.
            if (!inSameScreen(q->nextScreen, screen->nextScreen))
                return describe(q, "nextScreen differs within its screen");
            if (!inSameScreen(q->prevScreen, screen->prevScreen))
                return describe(q, "prevScreen differs within its screen");
            all.push_back(q);
            q = q->nextInScreen;
        }
        if (q != screen) return describe(screen, "window ring longer than windowCount");
        if (!inSameScreen(screen->nextScreen->prevScreen, screen))
            return describe(screen, "next screen does not link back");
        screens.push_back(screen);
        screen = screen->nextScreen;
        // The ring may come back to a member other than start, so the whole screen is tested.
        if (inSameScreen(screen, start)) break;
    }
    std::map<const FileRecord*, uint32_t> windowsOn;   // the records met, and windows on each
    std::map<int32_t, const FileRecord*> recordOf;
    for (Window* w : all) {
        if (!w->file) return describe(w, "no file record");
        // The old count is 0 only at the first window on a record, which runs the record's check
        // once while the map goes on counting windows for the comparison below.
        if (windowsOn[w->file]++ == 0) {
            std::string e = checkFileRecord(w);
            if (!e.empty()) return e;
        }
        // emplace keeps an existing entry and returns it, so a second record with the same id is
        // seen as a different pointer.
        if (recordOf.emplace(w->file->id, w->file).first->second != w->file)
            return describe(w, "two records of one file id");
        std::string e = checkWindow(w);
        if (!e.empty()) return e;
    }
    for (auto [f, n] : windowsOn)
        if (f->windows != n)
            return std::string("file ") + f->name + ": its window count is not the windows on it";
    for (Window* s : screens) {
        std::string e = checkTiling(s);
        if (!e.empty()) return e;
    }
    return "";
}

// ---------------------------------------------------------------------------------------------
// Checked build and display scopes

namespace {
void (*checkFailureHook)(const char*) = nullptr;
}  // namespace

void setCheckFailureHook(void (*hook)(const char* what)) { checkFailureHook = hook; }

// With a hook installed this returns, so callers must have a way to continue.
void checkFailed(const char* what) {
    if (checkFailureHook) {
        checkFailureHook(what);
        return;
    }
    std::fprintf(stderr, "vorla: broken invariant: %s\n", what);
    std::abort();
}

DisplayScope::DisplayScope(uint32_t set, uint32_t clear)
    : touched_(set | clear), saved_(displayFlags & (set | clear)) {
    // The old bits are saved before this line changes them. With flags 0x05, set 0x02 and clear
    // 0x04, saved_ is 0x04 and the flags become 0x03. A bit named in both arguments ends up set.
    displayFlags = (displayFlags & ~clear) | set;
}

void DisplayScope::end() {
    displayFlags = (displayFlags & ~touched_) | saved_;
    touched_ = 0;
}

void resetEditorState() {
    // The list is complete before the first window is freed, since walking on would read links in
    // freed blocks. The shell window is not in it and is freed separately.
    std::vector<Window*> all = allFileWindows();
    for (Window* w : all) freeWindow(w);
    if (shellWindow) freeWindow(shellWindow);
    currentWindow = shellWindow = returnWindow = nullptr;
    nextFileId = 2;
    displayFlags = 0;
    nextCommand = keyboardCommand = nullptr;
    homeDir[0] = 0;
    computeGeometry(80, 25);
    startRows = 24;
}
