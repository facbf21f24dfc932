// Bracket matching (stand-in until it lands).
#include "tools/bracket.h"

#include "core/codes.h"

int bracketMatch(Window*) { return ResultDone; }
