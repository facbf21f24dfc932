// The window command group (0x6000): screens, splits, deleting, picking and moving.
#pragma once
#include <cstdint>

#include "core/state.h"

int windowGroup(Window* w, uint32_t code);   // 7, or 5 when a split ran out of memory
