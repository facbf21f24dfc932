// Search and replace (the search codes of the movement group).
#pragma once
#include <cstdint>

#include "core/state.h"

int searchCommand(Window* w, uint32_t code);   // 7
void resetSearch();
