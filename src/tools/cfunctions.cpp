// C function list (stand-in until it lands).
#include "tools/cfunctions.h"

int cFunctionList(Window*) { return 7; }
