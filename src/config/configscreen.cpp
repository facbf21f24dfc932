// The configuration screen (stand-in until it lands).
#include "config/configscreen.h"

int configScreen(Window*) { return 7; }
