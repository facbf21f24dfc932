// The dispatcher.
#include "core/dispatch.h"

#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "edit/blocks.h"
#include "edit/deletion.h"
#include "edit/movement.h"
#include "edit/typing.h"
#include "edit/undo.h"
#include "files/filecmds.h"
#include "keys/keymap.h"
#include "keys/macros.h"
#include "tools/misc.h"
#include "windows/wincmds.h"

namespace {
// A read-only window is offered to become writable before a change; true when it may change.
bool writableAfterOffer(Window* w) {
    if (w->flags & WinReadOnly) askWritable(w);
    return !(w->flags & WinReadOnly);
}

// The codes that work on the window's lines: characters, movement, deletion, the
// miscellaneous group, blocks and InsFile. (Window commands never look at the text.)
bool touchesLines(uint32_t c) {
    uint32_t code = c & 0xFFFF;
    return code < 0x100 || (code >= 0x1000 && code < 0x5000) || code == InsFile;
}

int route(Window* w, uint32_t c) {
    uint32_t code = c & 0xFFFF;
    if (code < 0x100 || code == NewLine) {
        if (!writableAfterOffer(w)) return ResultDone;
        return typeChar(w, c);
    }
    switch (code & 0xF000) {
    case 0x1000: return movementGroup(w, code);
    case 0x2000:
        if (!writableAfterOffer(w) || (w->flags & WinBinary)) return ResultDone;
        return deleteCommand(w, code);
    case 0x3000: return miscGroup(w, code);
    case 0x4000: return blockCommand(w, code);
    case 0x5000: return fileCommand(w, code);
    case 0x6000: return windowGroup(w, code);
    case 0x7000:
        if (code == DefineKey || code == KeyBinding) keymapCommand(w, code);
        else if (!(w->flags & WinReadOnly)) macroGroup(code);
        return ResultDone;
    default:
        if (code != NullCmd) showError("Key not defined.");
        return ResultDone;
    }
}
}  // namespace

int dispatch(Window* w, uint32_t c) {
    // Keys typed ahead (or played by a macro) can reach a screen before the idle moment that
    // reads its file: read it now. When even that fails, nothing may touch its missing lines.
    if ((w->flags & WinNotLoaded) && !w->curLine && (c & 0xF000) != 0x6000) {
        if (w == currentWindow) loadDeferredFile(w);
        if (!w->curLine && touchesLines(c)) return ResultNoMemory;
    }
    reanchorScreens(w);
    int u = recordUndo(w, c, 1);
    int result = route(w, c);
    if (u == ResultDone) recordUndo(w, c, 2);
    reanchorScreens(currentWindow);
    if (result == ResultNoMemory || u == ResultNoMemory) reportOutOfMemory();
    if (result != ResultQuit && (displayFlags & DispLive))
        setCursor(currentWindow->cursorX, currentWindow->cursorY);
    if (currentWindow->flags & WinBinary) miscGroup(currentWindow, DispValues);
    return result;
}
