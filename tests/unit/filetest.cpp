// Helpers for the file tests.
#include "filetest.h"

#include <cstdio>

#include "text/linestore.h"
#include "scenario.h"

// Builds windows from lines in memory, edits a line under a live window and caps file size for a
// scope. A new window gets its own file id and is linked into the ring before the screens are
// anchored again.
Window* addScreenWith(const std::vector<std::string>& lines, const std::string& fullPath) {
    Window* w = newWindow();
    std::snprintf(w->fileName, kNameMax, "%s", fullPath.c_str());
    w->fileId = nextFileId++;
    fillWindowLines(w, lines);
    linkScreenAfter(currentWindow->prevScreen, w);   // the ring keeps the order of creation
    reanchorScreens(currentWindow);
    return w;
}

void replaceLine(Window* w, uint32_t lineNo, const std::string& text) {
    LineNode* p = w->firstLine;
    for (uint32_t i = 1; i < lineNo; i++) p = p->next;
    if (p->capacity < text.size()) {
        // resizeLine() may hand back another node, so whether the window points at the old one is
        // noted first.
        bool first = p == w->firstLine, last = p == w->lastLine, cur = p == w->curLine;
        p = resizeLine(p, uint32_t(text.size()));
        if (first) w->firstLine = p;
        if (last) w->lastLine = p;
        if (cur) w->curLine = p;
    }
    p->length = uint32_t(text.size());
    text.copy(p->text(), text.size());
    w->changeState = 1;
    syncSiblingWindows(w, 0);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // The signal is ignored before the limit drops; the destructor undoes the two in reverse
    // order.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &savedAction_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    sigaction(SIGXFSZ, &savedAction_, nullptr);
}
