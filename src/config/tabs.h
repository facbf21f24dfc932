// Tab widths by file extension, from the "Tabs" setting.
#pragma once
#include <cstdint>

// Width for the name: the key is its last component from its first dot on (".=" without a
// dot), lower-cased, searched as text in the setting; the digits after it; 8 when absent.
uint32_t tabWidthFor(const char* fileName);
// No use of a width goes beyond this: a setting of millions of columns would otherwise make a
// load or a Tab run out of memory or time.
constexpr uint32_t kMaxTabWidth = 64;
// The width loads expand tabs to and saves compress by: tabWidthFor, at most kMaxTabWidth
// (0 stays 0: tabs kept as they are).
uint32_t tabWidthInUse(const char* fileName);
// Make files (Makefile, makefile, GNUmakefile, *.mk, *.mak): a tab there is syntax, so they are
// read with their tabs kept whatever "Expand tabs on load" says.
bool tabsAreSyntax(const char* fileName);
// The width the tab movements use: tabWidthFor, with 0 meaning 8, at most kMaxTabWidth.
uint32_t tabStepFor(const char* fileName);
void resetTabs();   // forgets the last width found
