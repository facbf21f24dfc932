// Window commands (stand-in: screens can be walked; the rest lands with the window commands).
#include "windows/wincmds.h"

#include "console/layout.h"
#include "console/render.h"
#include "core/codes.h"
#include "windows/shell.h"

int windowGroup(Window* w, uint32_t code) {
    syncSiblingWindows(w);
    switch (code) {
    case NextScreen:
    case PrevScreen:
        activateWindow(w, code == NextScreen ? w->nextScreen : w->prevScreen);
        displayFlags |= DispStatusDirty;
        drawStatusLine();
        return ResultDone;
    case DOSToggle: return shellEscape(w);
    default: return ResultDone;
    }
}
