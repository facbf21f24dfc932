// Settings record, defaults and file.
#include "config/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/filestyle.h"
#include "config/textsettings.h"
#include "console/keyboard.h"
#include "console/layout.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "core/state.h"
#include "platform/dirs.h"
#include "platform/fileio.h"
#include "platform/system.h"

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

bool loadSettings() {
    Settings read;
    std::memset(&read, 0, sizeof read);
    bool result = false;
    // Without a configuration directory there is no settings file (never one in the root).
    int fd = homeDir[0] ? fileOpenRead(settingsPath()) : -1;
    if (fd >= 0) {
        if (fileIsRegular(fd) && fileSizeOf(fd) == static_cast<long long>(sizeof read) &&
            fileReadBytes(fd, &read, sizeof read) == long(sizeof read)) {
            terminateTextFields(read);
            settings = read;
            workingSettings = read;
            workingFilled = true;
            result = true;
        }
        fileClose(fd);
    }
    if (result) refreshAllTabWidths();   // the "Tabs" setting may be another
    // The text settings file beside it; a change of the colours shows at once.
    MoreSettings before = moreSettings;
    loadTextSettings();
    platformMouseReporting(moreSettings.mouse != 0);
    if (currentWindow && std::memcmp(&before, &moreSettings, sizeof before) != 0) redrawScreen();
    setTypematic(settings.fastRepeat);
    applyScreenRows(0);
    return result;
}

void fillWorkingSettings() {
    workingSettings = settings;
    workingFilled = true;
}

bool saveSettings() {
    if (!workingFilled && !holdsAnything(workingSettings)) workingSettings = settings;
    workingFilled = true;
    settings = workingSettings;
    refreshAllTabWidths();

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
    // The text settings go with them (a failure there has said why).
    if (ok) return saveTextSettings();
    char message[kNameMax + 160];
    showError(nameMessage(message, sizeof message, "Cannot write %s: %s", path, safeWriteReason(sw)));
    return false;
}

void saveConfig() {
    if (saveSettings()) showMessage("Config saved");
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
        putBlanks(0, r, lc + 1, 0x07);
    bool resized = setScreenRows(want);
    if (currentWindow) {
        relayoutScreens();
        if (!resized || !reserveConsoleBuffers()) reportOutOfMemory();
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
