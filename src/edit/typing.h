// Typing, NewLine and auto-indent.
#pragma once
#include <cstdint>

#include "core/state.h"

// Types the character (code < 0x100) or carries out NewLine (0x1017); 7 or 5.
// A code with CodePasted set is pasted text: its NewLine does not auto-indent.
int typeChar(Window* w, uint32_t code);
// The bytes of blanks (spaces and tabs) the line starts with, looking no further than `limit`; 0
// when only blanks follow them.
uint32_t leadingIndent(const LineNode* line, uint32_t limit);
