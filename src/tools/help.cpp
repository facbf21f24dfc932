// Help viewer: the help file loaded like any file into a window of its own screen, moved by the
// ordinary movement commands, and removed again on Esc.
#include "tools/help.h"

#include <cstdio>
#include <cstring>

#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "core/settings.h"
#include "core/state.h"
#include "edit/movement.h"
#include "files/loading.h"
#include "files/names.h"
#include "platform/dirs.h"
#include "platform/fileio.h"
#include "text/lineindex.h"
#include "text/linestore.h"
#include "text/syntaxstate.h"

#ifndef VORLA_SHARE_DIR
#define VORLA_SHARE_DIR "/usr/local/share/vorla"
#endif

namespace {
uint32_t helpLine = 1;   // top line of the help window when it was last closed

// Leaves the help screen for the screen before it: DelWindow removes the window, its screen and
// its lines; the help text is never changed, so it asks nothing.
void closeHelpWindow(Window* h) { dispatch(h, DelWindow); }

// The viewer's keys, until Esc.
void browse(Window* h) {
    // Pages end where a page of the window's own height would pass the last line.
    for (;;) {
        uint32_t code = nextCommand();
        if (code == Abort) return;
        switch (code) {
        case CsrUp:
        case PageUp:
            dispatch(h, StartOfWindow);
            dispatch(h, h->lineNo > 2 ? code : uint32_t(StartOfFile));
            break;
        case CsrDn:
            dispatch(h, EndOfWindow);
            if (h->lineNo + 1 < h->file->lineCount) dispatch(h, CsrDn);
            break;
        case PageDn:
            dispatch(h, EndOfWindow);
            dispatch(h, h->lineNo + h->height + 1 < h->file->lineCount ? uint32_t(PageDn)
                                                                 : uint32_t(EndOfFile));
            break;
        case SearchFwd:
        case SearchRev:
        case NextMatch:
        case PrevMatch:
        case AutoSearchFwd:
        case AutoSearchRev: {
            // A command is found by its name: the prompt takes the message line and shows its
            // cursor; the match is shown highlighted, the viewer's cursor hidden again.
            DisplayScope prompt(0, DispMsgLock | DispNoCursor);
            showCursor();
            dispatch(h, code);
            hideCursor();
            break;
        }
        default: beep(); break;
        }
    }
}
}  // namespace

bool findHelpFile(const char* name, char* out, const char* programDir) {
    out[0] = 0;
    if (!name[0]) return false;
    if (findOnPath(name, out)) return true;
    if (name[0] == '/' || name[0] == '~') return false;
    char program[kNameMax];
    if (!programDir) programDir = programDirectory(program);
    // An installation keeps the program in PREFIX/bin and the help file in PREFIX/share/vorla,
    // wherever PREFIX is: the share directory is found from the program's own place first.
    char installed[kNameMax] = "";
    if (const char* slash = std::strrchr(programDir, '/')) {
        int keep = int(slash - programDir);
        int n = std::snprintf(installed, sizeof installed, "%.*s/share/vorla", keep, programDir);
        if (n <= 0 || n >= int(sizeof installed)) installed[0] = 0;
    }
    const char* places[] = {homeDir, programDir, installed, VORLA_SHARE_DIR};
    for (const char* dir : places) {
        if (!dir[0]) continue;
        int n = std::snprintf(out, kNameMax, "%s/%s", dir, name);
        if (n > 0 && n < int(kNameMax) && fileExists(out)) return true;
    }
    out[0] = 0;
    return false;
}

bool showHelp(Window* w) {
    char name[kNameMax];
    if (!findHelpFile(settings.helpFile, name)) {
        showError("Help file not found");
        return true;
    }
    Window* h = newWindow();
    if (!h) return false;
    setFileName(h, name);
    h->file->id = nextFileId++;
    if (loadFile(h, 0, h->flags).result == ResultNoMemory) {
        freeWindow(h);
        return false;
    }
    syntaxNeverColour(h->file);   // the help text shows as it is, whatever its name says
    if (h->file->lineCount <= 2) {
        freeLineList(h->file->firstLine);
        freeWindow(h);
        showError("Help file not found");
        return true;
    }

    hideCursor();
    DisplayScope noCursor(DispNoCursor);   // no command moves the cursor while help is shown
    linkScreenAfter(w, h);
    uint32_t top = helpLine < h->file->lineCount ? helpLine : h->file->lineCount;
    h->curLine = lineAt(h, top);
    h->lineNo = top;
    dispatch(w, NextScreen);

    char hint[64];
    std::snprintf(hint, sizeof hint, "ESC to exit    PgUp    PgDn    %c    %c", 0x18, 0x19);
    showMessage(hint);
    {
        DisplayScope hold(DispMsgLock);
        browse(h);
    }
    helpLine = h->lineNo - (h->cursorY - h->top);
    noCursor.end();
    displayFlags |= DispStatusDirty;
    showCursor();
    closeHelpWindow(h);
    return true;
}

int helpToggle(Window* w) {
    // While a block is marked (DispTextOnly) the viewer needs the message line and real colours;
    // the marking's flags are back afterwards.
    bool marking = displayFlags & DispTextOnly;
    DisplayScope viewer(0, marking ? uint32_t(DispTextOnly | DispMsgLock) : 0u);
    if (!showHelp(w)) reportOutOfMemory();
    return ResultDone;
}

uint32_t rememberedHelpLine() { return helpLine; }

void resetHelp() { helpLine = 1; }
