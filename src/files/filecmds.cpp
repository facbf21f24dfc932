// File commands (stand-in: only the ways out of the editor until the group lands).
#include "files/filecmds.h"

#include "core/codes.h"

int fileCommand(Window* w, uint32_t code) {
    (void)w;
    if (code == SaveNone) {
        activateWindow(w, shellWindow);
        return 6;
    }
    return 7;
}
