// The miscellaneous command group (0x3000).
#pragma once
#include <cstdint>

#include "core/state.h"

int miscGroup(Window* w, uint32_t code);    // always 7
void formatDateTime(char* buffer);          // "12-22-2026, 7:05 AM" (at least 64 bytes)
