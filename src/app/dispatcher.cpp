// The dispatcher's frame and the idle step.
#include "app/dispatcher.h"

#include <string>

#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/settings.h"
#include "edit/blocks.h"
#include "edit/deletion.h"
#include "edit/movement.h"
#include "edit/typing.h"
#include "edit/undo.h"
#include "files/filecmds.h"
#include "files/loading.h"
#include "files/names.h"
#include "keys/keymap.h"
#include "keys/macros.h"
#include "search/search.h"
#include "text/invariants.h"
#include "text/textedit.h"
#include "tools/cfunctions.h"
#include "tools/help.h"
#include "tools/misc.h"
#include "windows/wincmds.h"

namespace {
int depth = 0;   // frames running: 0 between top-level commands

// Counts a frame for as long as it runs, even when a test's end of script unwinds it.
struct Nesting {
    Nesting() { depth++; }
    ~Nesting() { depth--; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
};

// A read-only window is offered to become writable before a change; true when it may change.
bool writableAfterOffer(Window* w) {
    if (w->flags & WinReadOnly) askWritable(w);
    return !(w->flags & WinReadOnly);
}

// The codes that work on the window's lines: characters, movement, deletion, the
// miscellaneous group, blocks and InsFile. (Window commands never look at the text.)
bool touchesLines(uint32_t c) {
    uint32_t code = commandOf(c);
    return isTypedChar(code) || (code >= 0x1000 && code < 0x5000) || code == InsFile;
}

// The movement group's codes that other groups carry out.
int routeMovement(Window* w, uint32_t code) {
    if (isSearchCode(code)) return searchGroup(w, code);
    if (code == HelpToggle) return helpToggle(w);
    if (code == C_Function) return cFunctionList(w);
    return movementGroup(w, code);
}

int route(Window* w, uint32_t c) {
    uint32_t code = commandOf(c);
    if (isTypedChar(code) || code == NewLine) {
        if (!writableAfterOffer(w)) return ResultDone;
        return typeChar(w, c);
    }
    switch (code & 0xF000) {
    case 0x1000: return routeMovement(w, code);
    case 0x2000:
        if (!writableAfterOffer(w) || (w->flags & WinBinary)) return ResultDone;
        return deleteCommand(w, code);
    case 0x3000: return miscGroup(w, code);
    case 0x4000: return blockCommand(w, code);
    case 0x5000: return fileCommand(w, code);
    case 0x6000: return windowGroup(w, code);
    case 0x7000:
        if (code == DefineKey || code == KeyBinding) keyGroup(w, code);
        else if (!(w->flags & WinReadOnly)) return macroCommand(code);
        return ResultDone;
    default:
        // The reader's answer for a recording that could not start or grow: memory ran out.
        if (code == RecordFailed) return ResultNoMemory;
        if (code != NullCmd) showError("Key not defined.");
        return ResultDone;
    }
}

bool isWindowCommand(uint32_t c) { return !isCharCode(c) && (c & 0xF000) == 0x6000; }

int runCommand(Window* w, uint32_t c) {
    // Keys typed ahead (or played by a macro) can reach a screen before the idle moment that
    // reads its file: read it now. When even that fails, nothing may touch its missing lines.
    if ((w->file->flags & FileNotLoaded) && !w->curLine && !isWindowCommand(c)) {
        if (w == currentWindow) loadDeferredFile(w);
        if (!w->curLine && touchesLines(c)) return ResultNoMemory;
    }
    reanchorScreens(w);
    int u = recordUndo(w, c, 1);
    int result = route(w, c);
    // (No window command is recorded, and DelWindow may have freed w.)
    if (u == ResultDone && !isWindowCommand(c)) u = recordUndo(w, c, 2);
    reanchorScreens(currentWindow);
    if (result == ResultNoMemory || u == ResultNoMemory) reportOutOfMemory();
    if (result != ResultQuit && (displayFlags & DispLive))
        setCursor(currentWindow->cursorX, currentWindow->cursorY);
    if (currentWindow->flags & WinBinary) miscGroup(currentWindow, DispValues);
    return result;
}
}  // namespace

int dispatchFrame(Window* w, uint32_t c) {
    int result;
    {
        Nesting frame;
        result = runCommand(w, c);
    }
    if (kCheckedBuild && depth == 0) {
        std::string broken = checkInvariants();
        if (!broken.empty()) checkFailed(broken.c_str());
    }
    return result;
}

void idleStep() {
    Window* w = currentWindow;
    if (!w || (w->flags & WinShell)) return;
    if (!loadDeferredFile(w)) return;
    refreshScreen();
    // The cursor line loses its trailing blanks when saves drop them anyway, so the file stays as
    // changed as it was. A binary record is written back byte for byte: its blanks are data.
    if (settings.stripTrailing && w->curLine && !(w->flags & WinBinary))
        textStripBlanks(w, w->curLine, w->lineNo);
}

void resetDispatcher() { depth = 0; }
