// Search (stand-in until search lands).
#include "search/search.h"

#include "core/codes.h"

bool isSearchCode(uint32_t code) {
    switch (code) {
    case PrevMatch:
    case NextMatch:
    case SearchFwd:
    case SearchRev:
    case ReplaceFwd:
    case ReplaceRev:
    case AutoSearchFwd:
    case AutoSearchRev: return true;
    default: return false;
    }
}

int searchGroup(Window* w, uint32_t code) {
    if ((code == ReplaceFwd || code == ReplaceRev) && (w->flags & WinReadOnly)) return ResultDone;
    searchCommand(w, code);
    // The other windows on the file follow what the search found or changed.
    syncSiblingWindows(w);
    return ResultDone;
}

int searchCommand(Window*, uint32_t) { return ResultDone; }
void resetSearch() {}
