// The file command group (0x5000): open, insert, save, leave the editor, settings.
#pragma once
#include <cstdint>

#include "core/state.h"

int fileCommand(Window* w, uint32_t code);   // 7, 5 (out of memory) or 6 (quit)
