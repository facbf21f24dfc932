// Help viewer (stand-in until it lands).
#include "tools/help.h"

int showHelp(Window*) { return 7; }
