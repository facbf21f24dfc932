// The whole state's invariants.
#include "text/invariants.h"

#include <algorithm>
#include <vector>

#include "core/state.h"
#include "text/lineindex.h"
#include "text/linestore.h"
#include "text/syntaxstate.h"

namespace {
// Checks the editor's whole state and returns the first broken rule as text, empty when all hold.
// The full check has the records tested first, groups the windows by file, then walks each loaded
// file's list once and holds every window's cursor against it. It leaves the number of lines
// walked in a counter, from which the paced check works out how many commands to let pass before
// the next full one.
uint64_t walked = 0;        // lines the last check walked
uint64_t sinceCheck = 0;    // commands since the last paced check
uint64_t checkEvery = 1;    // commands between paced checks

std::string describe(const Window* w, const char* what) {
    std::string s = "window ";
    s += w->file->name[0] ? w->file->name : "<unnamed>";
    s += ": ";
    s += what;
    return s;
}

// The record's list, walked once for all the windows on it: linked both ways from firstLine to
// lastLine, lineCount long, each window's curLine its lineNo-th line.
std::string checkFileLines(const std::vector<Window*>& on) {
    const Window* w = on.front();
    const FileRecord* f = w->file;
    // A file not loaded passes without its list, line index or syntax states being looked at.
    if (f->flags & FileNotLoaded) return "";
    if (f->firstLine->prev) return describe(w, "firstLine has a predecessor");
    if (f->lastLine->next) return describe(w, "lastLine has a successor");
    uint32_t count = 0;
    const LineNode* last = nullptr;
    // An entry stays false when the window's lineNo is 0 or past the list's end, so that is
    // reported too.
    std::vector<bool> curFound(on.size(), false);
    for (const LineNode* p = f->firstLine; p; p = p->next) {
        count++;
        // A next link back into the list fails here as well: a node has one prev, and the first
        // line's is null.
        if (p->next && p->next->prev != p) return describe(w, "broken prev link");
        if (p->length > lineCapacity(p)) return describe(w, "line longer than its capacity");
        for (size_t i = 0; i < on.size(); i++)
            if (count == on[i]->lineNo) curFound[i] = (p == on[i]->curLine);
        last = p;
        if (count > 0x7FFFFFFF) return describe(w, "line list does not end");
    }
    walked += count;
    if (last != f->lastLine) return describe(w, "lastLine is not the list's last node");
    if (count != f->lineCount) return describe(w, "lineCount differs from the list's length");
    for (size_t i = 0; i < on.size(); i++) {
        const Window* q = on[i];
        if (!curFound[i]) return describe(q, "curLine is not the lineNo-th line of its file's list");
        if (q->column == 0) return describe(q, "column is 0");
        // Columns count from 1 but this call counts from 0: without UTF-8 or tabs, column 5 goes
        // with textIndex 4.
        TextPlace at = placeOfColumn(q, q->curLine, q->column - 1);
        CellLayout l = layoutOf(q);
        if (q->textIndex != at.offset)
            return describe(q, l.utf8 || l.tabs ? "textIndex is not the byte offset of the column"
                                                : "textIndex != column - 1");
        // With column 4, a place that starts at column0 0 differs from 3, so the cursor is within
        // a character and not at its start.
        if (at.column0 != q->column - 1) {
            bool tab = l.tabs && at.offset < q->curLine->length && q->curLine->text()[at.offset] == '\t';
            return describe(q, tab ? "the column is inside a tab" : "column is not a character's start");
        }
    }
    std::string index = checkLineIndex(w);
    if (!index.empty()) return describe(w, index.c_str());
    std::string syntax = checkSyntaxStates(w);
    if (!syntax.empty()) return describe(w, syntax.c_str());
    return "";
}
}  // namespace

std::string checkInvariants() {
    walked = 0;
    std::string broken = checkWindowInvariants();
    if (!broken.empty()) return broken;
    // Each record's list is walked once, for all the windows on it.
    std::vector<Window*> windows = allFileWindows();
    std::vector<std::vector<Window*>> byFile;
    for (Window* w : windows) {
        auto same = [&](const std::vector<Window*>& on) { return on.front()->file == w->file; };
        auto it = std::find_if(byFile.begin(), byFile.end(), same);
        if (it == byFile.end()) byFile.push_back({w});
        else it->push_back(w);
    }
    for (const auto& on : byFile) {
        broken = checkFileLines(on);
        if (!broken.empty()) return broken;
    }
    if (!lineIndexesBelongTo(windows)) return "a line index names a list no window shows";
    return "";
}

std::string checkInvariantsPaced() {
    if (++sinceCheck < checkEvery) return "";
    sinceCheck = 0;
    std::string broken = checkInvariants();
    // After 25000 lines walked this gives 3: two calls are skipped and the third checks, about
    // 8333 lines a command. Below 10000 lines it gives 1, a check at every call.
    checkEvery = 1 + walked / kPacedLines;
    return broken;
}

void resetInvariants() {
    walked = sinceCheck = 0;
    checkEvery = 1;
}
