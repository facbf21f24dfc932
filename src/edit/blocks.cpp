// Blocks (stand-in until blocks land).
#include "edit/blocks.h"

#include "core/codes.h"

int blockCommand(Window*, uint32_t) { return ResultDone; }
void resetBlocks() {}
