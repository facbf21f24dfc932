// What the mouse does in the editor (windows/mouse.h).
#include "windows/mouse.h"

#include "console/layout.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "edit/blocks.h"
#include "edit/movement.h"
#include "keys/bindings.h"

namespace {
constexpr int32_t kWheelLines = 3;
Window* pressedIn = nullptr;   // the window of the last press, until its release

// The window of the current screen whose text area holds the cell, or null.
Window* windowAt(uint32_t col, uint32_t row) {
    Window* first = currentWindow;
    Window* q = first;
    do {
        if (col >= q->left && col <= q->right && row >= q->top && row <= q->bottom) return q;
        q = q->nextInScreen;
    } while (q != first);
    return nullptr;
}
}  // namespace

int mouseCommand(Window* w, uint32_t) {
    MouseReport m = lastMouseReport();
    if (!currentWindow || (currentWindow->flags & WinShell)) return ResultDone;
    Window* at = windowAt(m.col, m.row);
    Window* marking = blockingWindow();
    switch (m.kind) {
    case MouseKind::WheelUp:
    case MouseKind::WheelDown:
        // While a block is marked only its own window moves (its corner with it).
        if (at && (!marking || at == marking))
            scrollView(at, m.kind == MouseKind::WheelUp ? -kWheelLines : kWheelLines);
        break;
    case MouseKind::Press:
        pressedIn = at;
        if (marking) {
            if (at == marking) moveToCell(marking, m.col, m.row);
            break;
        }
        if (!at) break;
        if (at != currentWindow) activateWindow(currentWindow, at);
        moveToCell(at, m.col, m.row);
        break;
    case MouseKind::Drag:
        if (marking) {   // the corner follows the pointer, held inside the window
            moveToCell(marking, m.col, m.row);
            break;
        }
        if (!pressedIn || pressedIn != w || w != currentWindow) break;
        // The press put the cursor on the block's anchor; blocking's first command is this
        // drag again, which moves the corner.
        repeatMouseReport();
        dispatch(w, m.alt ? BlockingBlock : BlockingLine);
        pressedIn = nullptr;
        break;
    case MouseKind::Release: pressedIn = nullptr; break;
    default: break;
    }
    return ResultDone;
}

void resetMouse() { pressedIn = nullptr; }
