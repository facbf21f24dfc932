// Tab widths by file extension (stand-in until the lookup lands).
#include "config/tabs.h"

uint32_t tabWidthFor(const char*) { return 8; }

uint32_t tabStepFor(const char* fileName) {
    uint32_t w = tabWidthFor(fileName);
    return w ? w : 8;
}
