// Window commands (stand-in: screens can be walked; the rest lands with the window commands).
#include "windows/wincmds.h"

#include "console/render.h"
#include "core/codes.h"
#include "windows/shell.h"

int windowGroup(Window* w, uint32_t code) {
    syncSiblingWindows(w, 0);
    switch (code) {
    case NextScreen:
    case PrevScreen:
        activateWindow(w, code == NextScreen ? w->nextScreen : w->prevScreen);
        displayFlags |= DispStatusDirty;
        drawStatusLine();
        return 7;
    case DOSToggle: return shellEscape(w);
    default: return 7;
    }
}
