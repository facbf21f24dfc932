// The shell screen (stand-in until it lands).
#include "windows/shell.h"

int shellEscape(Window*) { return 7; }
void resetShell() {}
