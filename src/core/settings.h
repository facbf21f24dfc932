// The settings record: 1,320 bytes, byte for byte the settings file (integers little-endian).
// Every layer reads the live record; config/ reads and writes its file.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kSettingText = 260;   // bytes of each text field

struct Settings {
    uint8_t autoIndent;        //  0 "Auto indent"
    uint8_t sound;             //  1 "Sound"
    uint8_t createBak;         //  2 "Create .BAK files"
    uint8_t caseSensitive;     //  3 "Case sensitive searching"
    uint8_t regexSearch;       //  4 "Regular expression searching"
    uint8_t stripTrailing;     //  5 "Strip trailing spaces on save"
    uint8_t insertOnEntry;     //  6 "Insert mode on entry"
    uint8_t expandTabsOnLoad;  //  7 "Expand tabs on load"
    uint8_t compressOnSave;    //  8 "Compress spaces on save"
    uint8_t fastRepeat;        //  9 "Fast keyboard repeat (286/386)"
    uint8_t screenRows;        // 10 "Number of rows (EGA,VGA only)"
    uint8_t textColour;        // 11 "Text"
    uint8_t blockColour;       // 12 "Block"
    uint8_t borderColour;      // 13 "Border"
    uint8_t statusColour;      // 14 "Status line"
    uint8_t reserved;          // 15 kept as read
    uint32_t binaryLineLength; // 16 "Binary file line length"
    char keymapFile[kSettingText];   //   20 "Keymap file"
    char macroFile[kSettingText];    //  280 "Macro file"
    char helpFile[kSettingText];     //  540 "Help file"
    char viewFiles[kSettingText];    //  800 "View Files"
    char tabSettings[kSettingText];  // 1060 "Tabs"
};
static_assert(sizeof(Settings) == 1320, "the settings file is exactly 1,320 bytes");
static_assert(offsetof(Settings, binaryLineLength) == 16 && offsetof(Settings, tabSettings) == 1060);

extern Settings settings;         // live: what every part reads
extern Settings workingSettings;  // edited by the configuration screen, written by saveSettings

// Settings that came after the record's layout was fixed. They live in a text file of their own
// beside the record's (config/textsettings.h), so that settings files written before load
// unchanged, and no configuration screen edits them.
struct MoreSettings {
    uint8_t syntaxColours;   // "syntax_colours": source files are shown in colours by their syntax
    uint8_t mouse;           // "mouse": the terminal reports clicks, drags and the wheel
    uint8_t clipboard;       // "clipboard": copied and cut blocks go to the terminal's clipboard
};
extern MoreSettings moreSettings;

void setDefaultSettings();        // the built-in values into settings and moreSettings
