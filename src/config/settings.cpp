// Settings record, defaults and file.
#include "config/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "core/state.h"
#include "files/dirs.h"
#include "files/fileio.h"
#include "windows/layout.h"

Settings settings;
Settings workingSettings;

namespace {
// Set once workingSettings holds a record (a read file, or the configuration screen's copy).
bool workingFilled = false;

bool holdsAnything(const Settings& s) {
    const auto* p = reinterpret_cast<const uint8_t*>(&s);
    for (size_t i = 0; i < sizeof s; i++)
        if (p[i]) return true;
    return false;
}

// A text field without a terminator anywhere in its 260 bytes would run its readers off its end.
void terminateTextFields(Settings& s) {
    for (char* field : {s.keymapFile, s.macroFile, s.helpFile, s.viewFiles, s.tabSettings})
        if (!std::memchr(field, 0, kSettingText)) field[kSettingText - 1] = 0;
}
}  // namespace

void setDefaultSettings() {
    std::memset(&settings, 0, sizeof settings);
    settings.autoIndent = 1;
    settings.sound = 1;
    settings.createBak = 1;
    settings.caseSensitive = 1;
    settings.regexSearch = 0;
    settings.stripTrailing = 0;
    settings.insertOnEntry = 1;
    settings.expandTabsOnLoad = 1;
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
}

int loadSettings() {
    Settings read;
    std::memset(&read, 0, sizeof read);
    int result = 0;
    // Without a configuration directory there is no settings file (never one in the root).
    int fd = homeDir[0] ? fileOpenRead(settingsPath()) : -1;
    if (fd >= 0) {
        if (fileIsRegular(fd) && fileSizeOf(fd) == static_cast<long long>(sizeof read) &&
            fileReadBytes(fd, &read, sizeof read) == long(sizeof read)) {
            terminateTextFields(read);
            settings = read;
            workingSettings = read;
            workingFilled = true;
            result = 1;
        }
        fileClose(fd);
    }
    setTypematic(settings.fastRepeat);
    applyScreenRows(0);
    return result;
}

void fillWorkingSettings() {
    workingSettings = settings;
    workingFilled = true;
}

int saveSettings() {
    if (!workingFilled && !holdsAnything(workingSettings)) workingSettings = settings;
    workingFilled = true;
    settings = workingSettings;

    const char* path = settingsPath();
    SafeWriter sw;
    bool ok;
    errno = 0;
    if (!homeDir[0]) {
        sw.error = ENOENT;
        ok = false;
    } else if (!makeHomeDir()) {
        sw.error = errno ? errno : EACCES;
        ok = false;
    } else {
        ok = safeWriteFile(sw, path, &settings, sizeof settings, false);
    }
    if (ok) return 1;
    char message[kNameMax + 160];
    showError(nameMessage(message, sizeof message, "Cannot write %s: %s", path, safeWriteReason(sw)));
    return 0;
}

void applyScreenRows(int force) {
    uint32_t lc, lr;
    queryScreenSize(&lc, &lr);
    uint32_t rows = lr + 1, want = settings.screenRows;
    if (want != 25 && want != 43 && want != 50) return;   // the only counts the setting offers
    if (rows == want) return;
    if (!force && rows != 25) return;   // a console the user sized keeps its size at start-up
    uint32_t cursorCol, cursorRow;
    getCursor(&cursorCol, &cursorRow);
    for (uint32_t r = cursorRow + 1; r < want && r < rows; r++)
        putChars(0, r, blankRow(), lc + 1, 0x07);
    setScreenRows(want);
    if (currentWindow) {
        relayoutScreens();
        reserveShellScreen();
    }
}

const char* settingsPath() {
    static char path[kNameMax + 16];
    std::snprintf(path, sizeof path, "%s/vorla.cnf", homeDir);
    return path;
}

void resetSettings() {
    setDefaultSettings();
    std::memset(&workingSettings, 0, sizeof workingSettings);
    workingFilled = false;
}
