// Key and command name tables.
#include "core/codes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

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

NameRow commandNameTable[kCommandNameRows] = {
    {"NullCmd", 0x0101}, {"KeyNotBound", 0x0105},
    {"CsrRight", 0x1000}, {"CsrLeft", 0x1001}, {"CsrUp", 0x1002}, {"CsrDn", 0x1003},
    {"PageUp", 0x1004}, {"PageDn", 0x1005}, {"StartOfLine", 0x1006}, {"EndOfLine", 0x1007},
    {"StartOfFile", 0x1008}, {"EndOfFile", 0x1009}, {"StartOfWindow", 0x100A},
    {"EndOfWindow", 0x100B}, {"NextWord", 0x100E}, {"PrevWord", 0x100F},
    {"PrevMatch", 0x1012}, {"NextMatch", 0x1013}, {"GotoLine", 0x1014}, {"NewLine", 0x1017},
    {"SkipLeft", 0x1018}, {"SkipRight", 0x1019}, {"SearchFwd", 0x101A}, {"SearchRev", 0x101B},
    {"ReplaceFwd", 0x101C}, {"ReplaceRev", 0x101D},
    {"GoMark1", 0x101E}, {"GoMark2", 0x101F}, {"GoMark3", 0x1020}, {"GoMark4", 0x1021},
    {"GoMark5", 0x1022},
    {"DropMark1", 0x1023}, {"DropMark2", 0x1024}, {"DropMark3", 0x1025}, {"DropMark4", 0x1026},
    {"DropMark5", 0x1027},
    {"MakeTopLine", 0x1028}, {"AutoSearchFwd", 0x1029}, {"AutoSearchRev", 0x102A},
    {"HelpToggle", 0x102B}, {"LastPlace", 0x102C}, {"C_Function", 0x102D},
    {"DelCurChar", 0x2000}, {"DelLastChar", 0x2001}, {"DelLine", 0x2002}, {"DelEOL", 0x2003},
    {"DelNextWord", 0x2004},
    {"ToggleIns", 0x3000}, {"Abort", 0x3001}, {"Quit", 0x3002}, {"BracketMatch", 0x3003},
    {"ToggleAutoIndent", 0x3004}, {"ToggleSound", 0x3005}, {"ToggleCase", 0x3006},
    {"Config", 0x3007}, {"DispValues", 0x3008}, {"TabFwd", 0x300A}, {"TabBackward", 0x300B},
    {"InsTime", 0x300C}, {"DispTime", 0x300D}, {"ToggleRegExp", 0x300E}, {"UNDO", 0x300F},
    {"InsLine", 0x3011},
    {"BlockWrt", 0x4004}, {"BlockLine", 0x400B}, {"InsLine", 0x400C}, {"BlockingLine", 0x400D},
    {"BlockingBlock", 0x400E}, {"InsBlock", 0x4010},
    {"SaveFile", 0x5000}, {"LoadFile", 0x5001}, {"InsFile", 0x5002}, {"ReadHorz", 0x5003},
    {"ReadVert", 0x5004}, {"ReadNext", 0x5005}, {"ReadPrev", 0x5006}, {"SaveAll", 0x5007},
    {"SavePrompt", 0x5008}, {"SaveNone", 0x5009}, {"SaveConfig", 0x500B},
    {"ReadConfig", 0x500C}, {"QuickSave", 0x500D},
    {"NextScreen", 0x6000}, {"PrevScreen", 0x6001}, {"SplitHorz", 0x6004},
    {"SplitVert", 0x6005}, {"DOSToggle", 0x6006}, {"PickWindow", 0x6007},
    {"DelWindow", 0x6008}, {"WindUp", 0x6009}, {"WindDn", 0x6010}, {"WindRight", 0x6011},
    {"WindLeft", 0x6012},
    {"QuoteKey", 0x7000},
    {"RecToggle1", 0x7001}, {"RecToggle2", 0x7002}, {"RecToggle3", 0x7003},
    {"RecToggle4", 0x7004}, {"RecToggle5", 0x7005},
    {"Play1", 0x7006}, {"Play2", 0x7007}, {"Play3", 0x7008}, {"Play4", 0x7009},
    {"Play5", 0x700A},
    {"LoadMacro", 0x700B}, {"SaveMacro", 0x700C}, {"LoadKeyMap", 0x700D},
    {"SaveKeyMap", 0x700E}, {"DefineKey", 0x700F}, {"KeyBinding", 0x7010},
};

uint32_t altLetterKey(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return 0;
    // Alt-letter rows follow the key-name table in alphabetical order.
    return keyNameTable[81 + (letter - 'A')].code;
}

void sortCommandNames() {
    // A stable sort keeps the 0x3011 InsLine row ahead of the 0x400C one.
    std::stable_sort(std::begin(commandNameTable), std::end(commandNameTable),
                     [](const NameRow& a, const NameRow& b) {
                         return std::strcmp(a.name, b.name) < 0;
                     });
}

const char* keyName(uint32_t keyCode) {
    for (const NameRow& row : keyNameTable)
        if (row.code == keyCode) return row.name;
    if (keyCode < 0x100) {
        static char single[256][2];
        char c = char(keyCode);
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        single[keyCode][0] = c;
        single[keyCode][1] = 0;
        return single[keyCode];
    }
    return nullptr;
}

const char* commandName(uint32_t code) {
    for (const NameRow& row : commandNameTable)
        if (row.code == code) return row.name;
    return nullptr;
}
