// The settings record and its built-in values.
#include "core/settings.h"

#include <cstring>

// Defines the settings globals as zero-initialised objects that hold no useful values until
// setDefaultSettings runs. That call fills the live record and the later additions, and leaves the
// working copy as it was.
Settings settings;
Settings workingSettings;
MoreSettings moreSettings;

void setDefaultSettings() {
    // Clears what is not assigned below, including the reserved byte and the bytes after each
    // string's end.
    std::memset(&settings, 0, sizeof settings);
    settings.autoIndent = 1;
    settings.sound = 1;
    settings.createBak = 1;
    settings.caseSensitive = 1;
    settings.regexSearch = 0;
    settings.stripTrailing = 0;
    settings.insertOnEntry = 1;
    settings.expandTabsOnLoad = 0;   // tabs kept: a save changes only the lines edited
    settings.compressOnSave = 0;
    settings.fastRepeat = 1;
    settings.screenRows = 25;
    settings.textColour = 0x17;
    settings.blockColour = 0xCF;
    settings.borderColour = 0x1C;
    settings.statusColour = 0x1E;
    settings.binaryLineLength = 75;
    std::strcpy(settings.helpFile, "vorla.hlp");
    std::strcpy(settings.tabSettings, ".c=4, .h=4, .pas=4, .asm=8, .=8");
    moreSettings = MoreSettings{};
    moreSettings.syntaxColours = 1;
    moreSettings.mouse = 1;
    moreSettings.clipboard = 1;
}
