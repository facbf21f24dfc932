// Blocks (group 0x4000).
#pragma once
#include <cstdint>

#include "core/state.h"

int blockCommand(Window* w, uint32_t code);
void resetBlocks();
