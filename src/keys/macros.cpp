// Macros (stand-in until macros land).
#include "keys/macros.h"

uint32_t macroGroup(uint32_t code) { return code; }
bool macroRecording() { return false; }
void resetMacros() {}
