// The configuration screen (stand-in until it lands).
#include "config/configscreen.h"

#include "core/codes.h"

int configScreen(Window*) { return ResultDone; }
