// The file command group (0x5000): open, insert, save, leave the editor, settings.
#include "files/filecmds.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "console/layout.h"
#include "console/prompt.h"
#include "console/render.h"
#include "core/codes.h"
#include "core/dispatch.h"
#include "files/loading.h"
#include "files/names.h"
#include "files/picker.h"
#include "files/saving.h"
#include "platform/system.h"
#include "text/linestore.h"
#include "text/textedit.h"

namespace {
char nameScratch[kNameMax];   // the name typed at the "File:" prompt
LoadResult noted;             // the load of this command that had a notice: unreadable, or binary

// loadFile for the window being opened or shared; notes a notice of the load (an unreadable
// file's reason, a binary file), shown again once the new layout and its status line are drawn.
int loadNow(Window* w) {
    LoadResult load = loadFile(w, 0, w->flags);
    if (load.result != ResultNoMemory && load.notice != LoadNotice::None) noted = load;
    return load.result;
}

// The last word of an open command: the load's notice, when it had one.
void showReadFailure() {
    char text[kNameMax + 160];
    if (noted.notice != LoadNotice::None) showMessage(loadNoticeText(noted, text, sizeof text));
    noted = LoadResult{};
}

// Asks for a file name; false when the user gave up.
bool askName(uint32_t* options) {
    *options = 0;
    return promptFileName(nameScratch, 0, options) != Abort;
}

// The name of a file to open beside or after this window, and its class; false (with the
// message shown) when the prompt was aborted or the name cannot be opened.
bool askFileToOpen(uint32_t* options, int* kind) {
    if (!askName(options)) return false;
    *kind = checkFileName(nameScratch);
    if (*kind != NameBad) return true;
    showError("Bad file name");
    return false;
}

// A window on a file whose load was deferred holds no lines yet: read them so they can be
// shared. false when out of memory (the window is left deferred).
bool ensureLoaded(Window* q) {
    if (!(q->file->flags & FileNotLoaded)) return true;
    if (loadNow(q) == ResultNoMemory) {
        q->file->flags |= FileNotLoaded;
        return false;
    }
    syncSiblingWindows(q);
    return true;
}

// Gives the new window n (named, not linked, on a record of its own) its file: the record of
// another window on the same file, or its own read from disk. *shared tells which. false when
// out of memory.
bool attachFile(Window* n, bool* shared) {
    *shared = false;
    if (Window* q = findOtherWindowOnFile(n)) {
        if (!ensureLoaded(q)) return false;
        n->flags = q->flags | WinRedraw;
        shareFileRecord(n, q->file);
        n->curLine = n->file->firstLine;
        *shared = true;
        return true;
    }
    n->curLine = nullptr;
    n->file->id = nextFileId++;
    return loadNow(n) != ResultNoMemory;
}

int insertFile(Window* w) {
    if (w->flags & WinReadOnly) return ResultDone;
    uint32_t options;
    if (!askName(&options)) return ResultDone;
    int kind = checkFileName(nameScratch);
    if (kind == NameMissing) {
        showError("File Not Found");
        return ResultDone;
    }
    if (kind == NameBad) {
        showError("Bad file name");
        return ResultDone;
    }
    ReadResult read = readLines(nameScratch, 0, 0);
    LineNode *first = read.first, *last = read.last;
    uint32_t counter = read.lines;
    if (read.status == ReadStatus::NoMemory) {
        freeLineList(first);
        return ResultNoMemory;
    }
    if (read.status == ReadStatus::Unreadable) {
        freeLineList(first);
        char text[kNameMax + 160];
        showError(nameMessage(text, sizeof text, "Cannot read %s: %s", nameScratch, read.reason));
        return ResultDone;
    }
    if (first == last) {
        freeLineList(first);
        showMessage("File is Empty");
        return ResultDone;
    }
    showMessage("File Inserted");
    // The end line of the read list is not inserted.
    LineNode* tail = last->prev;
    tail->next = nullptr;
    freeLineList(last);

    // Before the cursor line, and the cursor stays on its line number: the first inserted line.
    uint32_t lineNo = w->lineNo, n = counter - 1;
    giveLineEnds(first, n, w->curLine);   // they end as the line they go above
    textInsertLines(w, w->curLine, lineNo, first, tail, n);
    w->curLine = first;
    w->lineNo = lineNo;
    seatColumn(w);
    w->flags |= WinRedraw;
    return ResultDone;
}

// Gives the new window n the name typed at the prompt and its file (shared or read), with the
// cursor at its start. false when memory ran out: n is freed.
bool openInWindow(Window* n, uint32_t options, int kind, bool* shared) {
    n->flags |= options;
    setFileName(n, nameScratch);
    if (kind == NameReadOnly) n->flags |= WinReadOnly;
    if (!attachFile(n, shared)) {
        freeWindow(n);
        return false;
    }
    n->curLine = n->file->firstLine;
    n->textIndex = 0;
    n->column = 1;
    n->lineNo = 1;
    return true;
}

int readBeside(Window* w, uint32_t code) {
    bool vertical = code == ReadVert;
    if (!canSplit(w, vertical)) {
        showError("Cannot be split further");
        return ResultDone;
    }
    uint32_t options;
    int kind;
    if (!askFileToOpen(&options, &kind)) return ResultDone;
    noted = LoadResult{};
    Window* n = newWindow();
    if (!n) return ResultNoMemory;
    w->windowCount++;
    w->flags |= WinRedraw;
    FileRecord* own = n->file;
    *n = *w;
    n->file = own;   // the window opens a file of its own, or shares one's record below
    // The places belong to the other file: none is set in a window on a new one.
    std::memset(n->places, 0, sizeof n->places);
    bool shared;
    if (!openInWindow(n, options, kind, &shared)) {
        w->windowCount--;   // the count stays that of the windows linked
        return ResultNoMemory;
    }
    linkWindowAfter(w, n);
    splitArea(w, n, vertical);
    currentWindow = n;
    drawSeparators();
    // After the separators, whose status line would otherwise cover it at once.
    if (shared) showMessage("Buffer exists elsewhere");
    showReadFailure();
    return ResultDone;
}

int readScreen(Window* w, uint32_t code) {
    uint32_t options;
    int kind;
    if (!askFileToOpen(&options, &kind)) return ResultDone;
    noted = LoadResult{};
    Window* n = newWindow();
    if (!n) return ResultNoMemory;
    bool shared;
    if (!openInWindow(n, options, kind, &shared)) return ResultNoMemory;
    if (code == ReadNext) {
        linkScreenAfter(w, n);
        dispatch(w, NextScreen);
    } else {
        linkScreenAfter(w->prevScreen, n);
        dispatch(w, PrevScreen);
    }
    showReadFailure();
    return ResultDone;
}

int leaveEditor(Window* w, uint32_t code) {
    activateWindow(w, shellWindow);
    ExitResult exit = code == SaveNone ? ExitResult{} : saveOnExit(w, code);
    int outcome = exit.outcome;
    if (outcome == ExitAllSaved) return ResultQuit;
    // Something is still unsaved: back to the editor, with the reason on the message line too
    // since the normal screen is hidden again.
    platformWriteNormal("\r\n");
    activateWindow(shellWindow, w);
    if (outcome == ExitCancelled) showAborted();
    else showError(exit.failed.message);
    return ResultDone;
}
}  // namespace

int fileCommand(Window* w, uint32_t code) {
    switch (code) {
    case SaveFile: saveFileCommand(w); return ResultDone;
    case LoadFile: return ResultDone;
    case InsFile: return insertFile(w);
    case ReadHorz:
    case ReadVert: return readBeside(w, code);
    case ReadNext:
    case ReadPrev: return readScreen(w, code);
    case SaveAll:
    case SavePrompt:
    case SaveNone:
    case SaveAllOnExit: return leaveEditor(w, code);
    case SaveConfig: saveConfig(); return ResultDone;
    case ReadConfig:
        if (loadSettings()) showMessage("Config loaded");
        else showError("Config file not found");
        return ResultDone;
    case QuickSave: quickSaveCommand(w); return ResultDone;
    default: return ResultDone;
    }
}
