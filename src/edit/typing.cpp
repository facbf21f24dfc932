// Typing (stand-in until typing lands).
#include "edit/typing.h"

int typeChar(Window*, uint32_t) { return 7; }
uint32_t leadingIndent(const LineNode*, uint32_t) { return 0; }
int askWritable(Window*) { return 0; }
