// Key map file (stand-in until key maps land).
#include "keys/keymap.h"

#include <unistd.h>

int keymapCommand(Window*, uint32_t) { return 7; }
void loadKeyMap(int fd) {
    if (fd >= 0) close(fd);
}
