// Blocks (stand-in until blocks land).
#include "edit/blocks.h"

int blockCommand(Window*, uint32_t) { return 7; }
void resetBlocks() {}
