// Tab widths by file extension, from the "Tabs" setting.
#pragma once
#include <cstdint>

// Width for the name: the key is its last component from its first dot on (".=" without a
// dot), lower-cased, searched as text in the setting; the digits after it; 8 when absent.
uint32_t tabWidthFor(const char* fileName);
// The width the tab movements use: tabWidthFor, with 0 meaning 8.
uint32_t tabStepFor(const char* fileName);
