// The key name table.
#include "core/codes.h"

// Maps key codes to display names and back for the Alt letters, with one constant table behind
// both functions. keyName scans it by code, while altLetterKey indexes it by position, so the
// order of rows matters as well as their content. Alt-A must stay at index 81: a row added or
// removed above it shifts every Alt letter. Where two rows share a code the earlier one names it,
// so 0x08 gives "Ctl-H", not "Backspace", and 0x09 gives "Ctl-I".
const NameRow keyNameTable[kKeyNameRows] = {
    {"F1", 0x3B00}, {"F2", 0x3C00}, {"F3", 0x3D00}, {"F4", 0x3E00}, {"F5", 0x3F00},
    {"F6", 0x4000}, {"F7", 0x4100}, {"F8", 0x4200}, {"F9", 0x4300}, {"F10", 0x4400},
    {"Shift-F1", 0x5400}, {"Shift-F2", 0x5500}, {"Shift-F3", 0x5600}, {"Shift-F4", 0x5700},
    {"Shift-F5", 0x5800}, {"Shift-F6", 0x5900}, {"Shift-F7", 0x5A00}, {"Shift-F8", 0x5B00},
    {"Shift-F9", 0x5C00}, {"Shift-F10", 0x5D00},
    {"Ctl-F1", 0x5E00}, {"Ctl-F2", 0x5F00}, {"Ctl-F3", 0x6000}, {"Ctl-F4", 0x6100},
    {"Ctl-F5", 0x6200}, {"Ctl-F6", 0x6300}, {"Ctl-F7", 0x6400}, {"Ctl-F8", 0x6500},
    {"Ctl-F9", 0x6600}, {"Ctl-F10", 0x6700},
    {"Alt-F1", 0x6800}, {"Alt-F2", 0x6900}, {"Alt-F3", 0x6A00}, {"Alt-F4", 0x6B00},
    {"Alt-F5", 0x6C00}, {"Alt-F6", 0x6D00}, {"Alt-F7", 0x6E00}, {"Alt-F8", 0x6F00},
    {"Alt-F9", 0x7000}, {"Alt-F10", 0x7100},
    {"Home", 0x4700}, {"End", 0x4F00}, {"PgUp", 0x4900}, {"PgDn", 0x5100},
    {"Left", 0x4B00}, {"Right", 0x4D00}, {"Up", 0x4800}, {"Down", 0x5000},
    {"Ctl-Home", 0x7700}, {"Ctl-End", 0x7500}, {"Ctl-PgUp", 0x8400}, {"Ctl-PgDn", 0x7600},
    {"Ctl-Left", 0x7300}, {"Ctl-Right", 0x7400},
    {"Ctl-@", 0x0300},
    {"Ctl-A", 0x01}, {"Ctl-B", 0x02}, {"Ctl-C", 0x03}, {"Ctl-D", 0x04}, {"Ctl-E", 0x05},
    {"Ctl-F", 0x06}, {"Ctl-G", 0x07}, {"Ctl-H", 0x08}, {"Ctl-I", 0x09}, {"Ctl-J", 0x0A},
    {"Ctl-K", 0x0B}, {"Ctl-L", 0x0C}, {"Ctl-M", 0x0D}, {"Ctl-N", 0x0E}, {"Ctl-O", 0x0F},
    {"Ctl-P", 0x10}, {"Ctl-Q", 0x11}, {"Ctl-R", 0x12}, {"Ctl-S", 0x13}, {"Ctl-T", 0x14},
    {"Ctl-U", 0x15}, {"Ctl-V", 0x16}, {"Ctl-W", 0x17}, {"Ctl-X", 0x18}, {"Ctl-Y", 0x19},
    {"Ctl-Z", 0x1A},
    {"Alt-A", 0x1E00}, {"Alt-B", 0x3000}, {"Alt-C", 0x2E00}, {"Alt-D", 0x2000},
    {"Alt-E", 0x1200}, {"Alt-F", 0x2100}, {"Alt-G", 0x2200}, {"Alt-H", 0x2300},
    {"Alt-I", 0x1700}, {"Alt-J", 0x2400}, {"Alt-K", 0x2500}, {"Alt-L", 0x2600},
    {"Alt-M", 0x3200}, {"Alt-N", 0x3100}, {"Alt-O", 0x1800}, {"Alt-P", 0x1900},
    {"Alt-Q", 0x1000}, {"Alt-R", 0x1300}, {"Alt-S", 0x1F00}, {"Alt-T", 0x1400},
    {"Alt-U", 0x1600}, {"Alt-V", 0x2F00}, {"Alt-W", 0x1100}, {"Alt-X", 0x2D00},
    {"Alt-Y", 0x1500}, {"Alt-Z", 0x2C00},
    {"Alt-1", 0x7800}, {"Alt-2", 0x7900}, {"Alt-3", 0x7A00}, {"Alt-4", 0x7B00},
    {"Alt-5", 0x7C00}, {"Alt-6", 0x7D00}, {"Alt-7", 0x7E00}, {"Alt-8", 0x7F00},
    {"Alt-9", 0x8000}, {"Alt-0", 0x8100},
    {"Alt--", 0x8200}, {"Alt-=", 0x8300},
    {"Esc", 0x1B}, {"Space-Bar", 0x20}, {"Backspace", 0x08}, {"Ins", 0x5200}, {"Del", 0x5300},
    {"Tab", 0x09}, {"Back-tab", 0x0F00}, {"Ctl-BS", 0x7F}, {"Ctl--", 0x1F}, {"Ctl-\\", 0x1C},
    {"Ctl-^", 0x1E}, {"Ctl-]", 0x1D}, {"Ctl-PrtSc", 0x7200},
};

// The Alt codes don't run in letter order, so the code is read from the letter's row instead of
// computed: 'q' becomes 'Q', row 81 + 16 = 97, which is Alt-Q, 0x1000.
uint32_t altLetterKey(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return 0;
    // Alt-letter rows follow the key-name table in alphabetical order.
    return keyNameTable[81 + (letter - 'A')].code;
}

const char* keyName(uint32_t keyCode) {
    for (const NameRow& row : keyNameTable)
        if (row.code == keyCode) return row.name;
    if (keyCode < 0x100) {
        // One slot per code keeps an earlier result valid when another code is named; a repeat
        // call rewrites the same bytes. Code 0 yields an empty string, not null.
        static char single[256][2];
        char c = char(keyCode);
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        single[keyCode][0] = c;
        single[keyCode][1] = 0;
        return single[keyCode];
    }
    // Reached by codes of 0x100 and up without a row, such as KeyF11 (0x8500) or any code carrying
    // CodePasted, so callers must handle null.
    return nullptr;
}
