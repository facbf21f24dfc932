// The text settings file: "vorla.conf" beside the settings file vorla.cnf in the configuration
// directory, for the settings that came after vorla.cnf's 1,320-byte layout was fixed
// (MoreSettings, core/settings.h). One setting a line, `name = value`; lines starting with #
// are comments. The file is read with the settings file (start-up, ReadConfig) and written with
// it (SaveConfig); a missing file, or lines and values that do not make sense, leave the
// settings as they are and never stop anything.
//
// A new setting is a row in the table of textsettings.cpp (its name, its kind, where its value
// lives, and the comment a new file shows above it) and a field of MoreSettings.
#pragma once
#include <cstddef>
#include <cstdint>

enum class TextSettingKind : uint8_t {
    OnOff,    // uint8_t 0 or 1: "on" or "off" (also yes/no, true/false, 1/0)
    Number,   // uint32_t from `low` to `high`, in decimal
    Choice,   // uint8_t: the index of one of `choices` (the words, null-ended)
};

struct TextSetting {
    const char* name;
    TextSettingKind kind;
    void* value;
    const char* const* choices;
    uint32_t low, high;
    const char* comment;   // lines of the comment a new file writes above the setting
};

// The file's text applied to the settings of the table: the number of lines it does not
// understand (an unknown name, a value of the wrong form), 0 when it understood all.
uint32_t readTextSettings(const char* text, size_t n, const TextSetting* table, size_t count);
// The file's text again with the values of the table: its own lines stay as they are but for
// the lines of the table's settings, which get their values, and settings it lacks are added
// after it (with their comments; a new file starts with a header). Into *out (memAlloc, the caller frees it); false
// when out of memory.
bool writeTextSettings(const char* text, size_t n, const TextSetting* table, size_t count,
                       char** out, size_t* outBytes);

const char* textSettingsPath();   // homeDir + "/vorla.conf"
// The file into moreSettings; false when there was no file to read (or no homeDir).
bool loadTextSettings();
// moreSettings into the file (made or updated as writeTextSettings says), written safely; true
// when written, else the failure is on the message line.
bool saveTextSettings();
