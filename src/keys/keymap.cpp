// Key map file (stand-in until key maps land).
#include "keys/keymap.h"

#include "core/codes.h"
#include "platform/fileio.h"

int keyGroup(Window*, uint32_t) { return ResultDone; }
void loadKeyMap(int fd) { fileClose(fd); }
