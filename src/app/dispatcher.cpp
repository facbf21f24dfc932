// The dispatcher's frame and the idle step.
#include "app/dispatcher.h"

#include <string>

#include "config/filestyle.h"
#include "console/prompt.h"
#include "console/render.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/commands.h"
#include "core/settings.h"
#include "edit/movement.h"
#include "edit/undo.h"
#include "files/loading.h"
#include "files/names.h"
#include "text/invariants.h"
#include "text/textedit.h"
#include "tools/misc.h"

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

// The row's handler, unless the window refuses the command.
int route(Window* w, const CommandRow& row, uint32_t c) {
    if ((row.flags & CmdOffersWritable) && !writableAfterOffer(w)) return ResultDone;
    if ((row.flags & CmdNotBinary) && (w->flags & WinBinary)) return ResultDone;
    if ((row.flags & CmdNotReadOnly) && (w->flags & WinReadOnly)) return ResultDone;
    return row.handler(w, (row.flags & CmdTyped) ? c : commandOf(c));
}

int runCommand(Window* w, uint32_t c) {
    const CommandRow& row = commandRow(c);
    bool windowCommand = row.flags & CmdWindow;
    // Keys typed ahead (or played by a macro) can reach a screen before the idle moment that
    // reads its file: read it now. When even that fails, nothing may touch its missing lines.
    if ((w->file->flags & FileNotLoaded) && !w->curLine && !windowCommand) {
        if (w == currentWindow && loadDeferredFile(w)) moveToOpenPlace(w);
        if (!w->curLine && (row.flags & CmdUsesLines)) return ResultNoMemory;
    }
    reanchorScreens(w);
    // The tab width is looked up again for every command: the setting or the name may be new.
    if (w->curLine) refreshTabWidth(w);
    int u = recordUndo(w, c, 1);
    int result = route(w, row, c);
    // (No window command is recorded, and DelWindow may have freed w.)
    if (u == ResultDone && !windowCommand) u = recordUndo(w, c, 2);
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
        std::string broken = checkInvariantsPaced();
        if (!broken.empty()) checkFailed(broken.c_str());
    }
    return result;
}

void idleStep() {
    Window* w = currentWindow;
    if (!w || (w->flags & WinShell)) return;
    if (!loadDeferredFile(w)) return;
    moveToOpenPlace(w);
    refreshScreen();
    // The cursor line loses its trailing spaces when saves drop them anyway, so the file stays as
    // changed as it was. A binary record is written back byte for byte: its blanks are data. (A
    // trailing tab stays until the save: it is often typed just before the text that follows.)
    bool strips = trailingStripOf(w->file->style) != TrailingStrip::None;
    if (strips && w->curLine && !(w->flags & WinBinary)) textStripBlanks(w, w->curLine, w->lineNo);
}

void resetDispatcher() { depth = 0; }
