// Search and replace: the search codes of the movement group (0x1000), which the dispatcher
// gives to this group.
#pragma once
#include <cstdint>

#include "core/state.h"

// The group's entry: PrevMatch, NextMatch, SearchFwd, SearchRev, ReplaceFwd, ReplaceRev,
// AutoSearchFwd and AutoSearchRev. A replace in a read-only window does nothing at all. Always 7.
int searchGroup(Window* w, uint32_t code);
bool isSearchCode(uint32_t code);
int searchCommand(Window* w, uint32_t code);   // 7
void resetSearch();
