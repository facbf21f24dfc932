// C function list (stand-in until it lands).
#include "tools/cfunctions.h"

#include "core/codes.h"

int cFunctionList(Window*) { return ResultDone; }
