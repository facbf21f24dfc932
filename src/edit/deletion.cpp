// Deletion (stand-in until deletion lands).
#include "edit/deletion.h"

int deleteCommand(Window*, uint32_t) { return 7; }
