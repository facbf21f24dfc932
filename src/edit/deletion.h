// Deletion commands (group 0x2000).
#pragma once
#include <cstdint>

#include "core/state.h"

int deleteCommand(Window* w, uint32_t code);   // 7, or 5 when a join ran out of memory
