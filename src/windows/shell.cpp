// The shell screen (stand-in until it lands).
#include "windows/shell.h"

#include "core/codes.h"

int shellEscape(Window*) { return ResultDone; }
void resetShell() {}
