// The settings file: reading, writing and applying the record of core/settings.h.
#pragma once
#include <cstdint>

#include "core/settings.h"

// true when the file was read (exactly 1,320 bytes; anything else is ignored whole), then both
// copies hold its bytes; in every case it then reads the text settings file
// (config/textsettings.h) and applies the repeat rate and the row count.
bool loadSettings();
// Makes workingSettings live and writes it safely (creating homeDir), then the text settings
// file. Before workingSettings was ever filled it is filled from settings first, so no empty
// record is written. true when both were written; a failure is reported on the message line
// (the file and the reason). With an empty homeDir there is no settings file: nothing is read,
// and a save fails.
bool saveSettings();
// SaveConfig: saveSettings, then "Config saved" when written (a failure has said why).
void saveConfig();
void fillWorkingSettings();       // workingSettings = settings (the configuration screen's entry)
// Brings the console to screenRows (25, 43 or 50; other values are left alone); without force
// only a console of 25 rows changes. Then the screens are laid out again.
void applyScreenRows(int force);
const char* settingsPath();       // homeDir + "/vorla.cnf", built on each call
void resetSettings();
