// Search (stand-in until search lands).
#include "search/search.h"

int searchCommand(Window*, uint32_t) { return 7; }
void resetSearch() {}
