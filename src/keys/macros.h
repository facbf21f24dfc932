// Keyboard macros (group 0x7000 apart from DefineKey and KeyBinding).
#pragma once
#include <cstdint>

// The group's entry: carries out a macro command, or (while recording) records the code the
// reader is about to return; answers the code the reader returns instead.
uint32_t macroGroup(uint32_t code);
bool macroRecording();
void resetMacros();
