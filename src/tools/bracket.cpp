// Bracket matching (stand-in until it lands).
#include "tools/bracket.h"

int bracketMatch(Window*) { return 7; }
