// The window command group: screens, splits, deleting a window, the window list, moving to a
// neighbour.
#include "windows/wincmds.h"

#include <algorithm>
#include <cstring>

#include "console/layout.h"
#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "files/saving.h"
#include "text/history.h"
#include "text/linestore.h"
#include "windows/shell.h"

namespace {
int split(Window* w, uint32_t code) {
    bool sideBySide = code == SplitVert;
    if (!canSplit(w, sideBySide)) {
        showError("Cannot be split further");
        return ResultDone;
    }
    Window* n = newWindow(w->file);
    if (!n) return ResultNoMemory;
    w->flags |= WinRedraw;
    w->windowCount++;
    *n = *w;   // the same file record, line, column, flags, places and area
    linkWindowAfter(w, n);
    splitArea(w, n, sideBySide);
    // The new window's cursor keeps the place the old one has in its (now smaller) area.
    n->cursorX = std::min(n->left + (w->cursorX - w->left), n->right);
    n->cursorY = std::min(n->top + (w->cursorY - w->top), n->bottom);
    currentWindow = n;
    drawSeparators();
    return ResultDone;
}

int deleteWindow(Window* w) {
    const bool alone = w->windowCount == 1;
    const bool lastOne = alone && w->nextScreen == w;
    // A tiling that no split makes may not let the area go whole: refused before anything
    // is asked or freed.
    if (!alone) {
        bool noMemory = false;
        if (!canRemoveWindowArea(w, &noMemory)) {
            if (noMemory) return ResultNoMemory;
            showError("Cannot delete this window");
            return ResultDone;
        }
    }
    if (w->file->windows < 2) {
        if (w->file->changeState == 1) {
            char question[kNameMax + 32];
            showMessage(nameQuestion(question, sizeof question, "Save %s? (Y/N)", w->file->name));
            int answer = askYesNoOrAbort();
            if (!answer) {   // Esc: the window stays, as it was
                showAborted();
                return ResultDone;
            }
            if (answer == 'Y') {
                showMessage("Saving...");
                // The save said why; nothing is lost.
                if (saveFile(w).status != SaveStatus::Saved) return ResultDone;
            }
        }
        if (!lastOne) {
            freeLineList(w->file->firstLine);
            discardUndo(w);
            w->file->firstLine = w->file->lastLine = w->curLine = nullptr;
        }
    }
    if (lastOne) {
        showError("Cannot delete last window");
        return ResultDone;
    }
    if (returnWindow == w) returnWindow = nullptr;
    if (alone) {
        dispatch(w, PrevScreen);
        unlinkScreen(w);
    } else {
        currentWindow = w->nextInScreen;
        currentWindow->windowCount--;
        removeWindowArea(w);
        drawSeparators();
    }
    if (!returnWindow) returnWindow = currentWindow;
    return ResultDone;
}

// --- the window list ---

constexpr uint32_t kMaxPicks = 200;
struct Pick {
    const char* name;   // the last component of the window's file name
    Window* window;
};
Pick picks[kMaxPicks];
const char* pickMessages[kMaxPicks];

int pickWindow(Window* w) {
    idleRefresh();
    showMessage("Press RETURN on file to GOTO");
    DisplayScope lock(DispMsgLock);

    uint32_t count = 0, width = 19;
    Window* screen = w->nextScreen;
    for (int visited = 0; visited < 2000 && count < kMaxPicks; visited++) {
        bool last = inSameScreen(screen, w);
        Window* next = screen->nextScreen;
        Window* q = screen;
        for (uint32_t i = 0, n = screen->windowCount; i < n && count < kMaxPicks; i++) {
            const char* slash = std::strrchr(q->file->name, '/');
            picks[count] = Pick{slash ? slash + 1 : q->file->name, q};
            width = std::max(width, uint32_t(std::strlen(picks[count].name)));
            count++;
            q = q->nextInScreen;
        }
        if (last) break;
        screen = next;
    }
    std::stable_sort(picks, picks + count, [](const Pick& a, const Pick& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    for (uint32_t i = 0; i < count; i++) {
        // The message row shows the whole name, or its end when the row is too short for it.
        const char* name = picks[i].window->file->name;
        size_t length = std::strlen(name);
        pickMessages[i] = length > screenCols ? name + (length - screenCols) : name;
    }
    uint32_t chosen = pickFromList(picks, pickMessages, count, sizeof(Pick), width + 1);

    // The windows are drawn again over the list (nothing is saved meanwhile, so a resize while
    // the list waits can draw them).
    lock.end();
    drawSeparators();
    redrawScreen();
    if (chosen != kPickAborted && chosen < count) activateWindow(currentWindow, picks[chosen].window);
    return ResultDone;
}

// --- moving to a neighbour ---

// Whether p lies next to w in the direction of the command, across from w's cursor.
bool neighbour(const Window* w, const Window* p, uint32_t code) {
    bool coversColumn = p->left <= w->cursorX && w->cursorX <= p->right;
    bool coversRow = p->top <= w->cursorY && w->cursorY <= p->bottom;
    switch (code) {
    case WindUp: return coversColumn && p->bottom + 2 == w->top;
    case WindDn: return coversColumn && w->bottom + 2 == p->top;
    case WindRight:
        return coversRow && (w->right + 2 == p->left || (w->right == lastCol && p->left == 0));
    case WindLeft:
        return coversRow && (p->right + 2 == w->left || (w->left == 0 && p->right == lastCol));
    default: return false;
    }
}

int moveToNeighbour(Window* w, uint32_t code) {
    Window* p = w->nextInScreen;
    for (uint32_t i = 1; i < w->windowCount; i++, p = p->nextInScreen) {
        if (neighbour(w, p, code)) {
            currentWindow = p;
            break;
        }
    }
    displayFlags |= DispStatusDirty;
    drawStatusLine();
    return ResultDone;
}
}  // namespace

int windowGroup(Window* w, uint32_t code) {
    syncSiblingWindows(w);
    switch (code) {
    case NextScreen:
    case PrevScreen:
        activateWindow(w, code == NextScreen ? w->nextScreen : w->prevScreen);
        displayFlags |= DispStatusDirty;
        drawStatusLine();
        return ResultDone;
    case SplitHorz:
    case SplitVert: return split(w, code);
    case DOSToggle: return shellEscape(w);
    case PickWindow: return pickWindow(w);
    case DelWindow: return deleteWindow(w);
    case WindUp:
    case WindDn:
    case WindRight:
    case WindLeft: return moveToNeighbour(w, code);
    default: return ResultDone;
    }
}
