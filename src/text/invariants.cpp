// The whole state's invariants.
#include "text/invariants.h"

#include "core/state.h"
#include "text/lineindex.h"
#include "text/linestore.h"

namespace {
std::string describe(const Window* w, const char* what) {
    std::string s = "window ";
    s += w->fileName[0] ? w->fileName : "<unnamed>";
    s += ": ";
    s += what;
    return s;
}

// Checks run from the ends inward: the links and count are proven before anything relies on them.
// An empty string means the list is sound.
std::string checkLines(const Window* w) {
    if (w->flags & WinNotLoaded) return "";
    if (w->firstLine->prev) return describe(w, "firstLine has a predecessor");
    if (w->lastLine->next) return describe(w, "lastLine has a successor");
    uint32_t count = 0;
    const LineNode* last = nullptr;
    bool curFound = false;
    for (const LineNode* p = w->firstLine; p; p = p->next) {
        count++;
        if (p->next && p->next->prev != p) return describe(w, "broken prev link");
        if (p->length > lineCapacity(p)) return describe(w, "line longer than its capacity");
        // A lineNo of 0 or past the end never matches count, so curFound stays false and is
        // reported below.
        if (count == w->lineNo) curFound = (p == w->curLine);
        last = p;
        if (count > 0x7FFFFFFF) return describe(w, "line list does not end");
    }
    if (last != w->lastLine) return describe(w, "lastLine is not the list's last node");
    if (count != w->lineCount) return describe(w, "lineCount differs from the list's length");
    if (!curFound) return describe(w, "curLine is not the lineNo-th line");
    // Comes last because the index check walks the same links and bounds its anchors by lineCount,
    // both verified by now.
    std::string index = checkLineIndex(w);
    if (!index.empty()) return describe(w, index.c_str());
    return "";
}
}  // namespace

std::string checkInvariants() {
    std::string broken = checkWindowInvariants();
    if (!broken.empty()) return broken;
    // Each shared list is walked once per window: windows on one file may stand on other lines.
    std::vector<Window*> windows = allFileWindows();
    for (Window* w : windows) {
        broken = checkLines(w);
        if (!broken.empty()) return broken;
    }
    // Asked once, after the loop, since it compares the indexes with all windows together: an
    // index left behind by a freed list matches no window's firstLine, so no per-window check
    // would meet it.
    if (!lineIndexesBelongTo(windows)) return "a line index names a list no window shows";
    return "";
}
