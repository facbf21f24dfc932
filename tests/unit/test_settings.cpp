// The settings record, its defaults, its file and the row count it asks for.
#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "console/screen.h"
#include "platform/dirs.h"
#include "scenario.h"
#include "platform/display.h"
#include "platform/headless.h"

namespace {
// Checks that the settings record is kept on disk as its raw memory image and that the row count
// in it reaches the console. Tests put a record into the global settings or write an image by
// hand, load or save, and compare mostly whole images, so a stray byte counts as much as a wrong
// value. The path comes from homeDir, which is set before each direct load or save. The last two
// tests follow screenRows on to the display size, lastRow and the window height.
std::string bytesOf(const Settings& s) {
    return std::string(reinterpret_cast<const char*>(&s), sizeof s);
}

// A record unlike the defaults in every field, with bytes after the text terminators.
Settings unusualRecord() {
    Settings s;
    std::memset(&s, 0, sizeof s);
    auto* b = reinterpret_cast<uint8_t*>(&s);
    // Bytes 0 to 15 become 0xA0 to 0xAF, so a load that forced switches to 0 or 1 would fail the
    // comparison.
    for (size_t i = 0; i < 16; i++) b[i] = uint8_t(0xA0 + i);
    s.binaryLineLength = 0x01020304;
    // Starts behind the four bytes of binaryLineLength. Byte 20 gets 'u' (20 % 26 = 20), and byte
    // 279, the last of keymapFile, gets 't'.
    for (size_t i = 20; i < sizeof s; i++) b[i] = uint8_t('a' + i % 26);
    // Each text is ten characters long. A save that stopped at the terminator, or a load that
    // zeroed the last byte of a field already ended, would change the bytes behind it and break
    // the round trip.
    for (char* field : {s.keymapFile, s.macroFile, s.helpFile, s.viewFiles, s.tabSettings})
        field[10] = 0;   // a short text, the rest of the field left as it is
    return s;
}
}  // namespace

using SettingsFile = Scenario;

TEST_F(SettingsFile, RecordLayoutAndDefaults) {
    setDefaultSettings();
    // The member size holds the expected offset, not a length. These offsets are the file format:
    // moving a field would make existing files load into the wrong fields.
    struct Field {
        size_t offset, size;
        const char* name;
    } layout[] = {
        {offsetof(Settings, autoIndent), 0, "autoIndent"},
        {offsetof(Settings, sound), 1, "sound"},
        {offsetof(Settings, createBak), 2, "createBak"},
        {offsetof(Settings, caseSensitive), 3, "caseSensitive"},
        {offsetof(Settings, regexSearch), 4, "regexSearch"},
        {offsetof(Settings, stripTrailing), 5, "stripTrailing"},
        {offsetof(Settings, insertOnEntry), 6, "insertOnEntry"},
        {offsetof(Settings, expandTabsOnLoad), 7, "expandTabsOnLoad"},
        {offsetof(Settings, compressOnSave), 8, "compressOnSave"},
        {offsetof(Settings, fastRepeat), 9, "fastRepeat"},
        {offsetof(Settings, screenRows), 10, "screenRows"},
        {offsetof(Settings, textColour), 11, "textColour"},
        {offsetof(Settings, blockColour), 12, "blockColour"},
        {offsetof(Settings, borderColour), 13, "borderColour"},
        {offsetof(Settings, statusColour), 14, "statusColour"},
        {offsetof(Settings, reserved), 15, "reserved"},
        {offsetof(Settings, binaryLineLength), 16, "binaryLineLength"},
        {offsetof(Settings, keymapFile), 20, "keymapFile"},
        {offsetof(Settings, macroFile), 280, "macroFile"},
        {offsetof(Settings, helpFile), 540, "helpFile"},
        {offsetof(Settings, viewFiles), 800, "viewFiles"},
        {offsetof(Settings, tabSettings), 1060, "tabSettings"},
    };
    for (const Field& f : layout) EXPECT_EQ(f.offset, f.size) << f.name;

    const std::string b = bytesOf(settings);
    // "Expand tabs on load" (byte 7) is off: tabs are kept, and a save changes only what was edited.
    const uint8_t head[16] = {1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 25, 0x17, 0xCF, 0x1C, 0x1E, 0};
    EXPECT_EQ(b.substr(0, 16), std::string(reinterpret_cast<const char*>(head), 16));
    // The explicit length 4 is needed, as a plain literal would end at its first zero byte.
    EXPECT_EQ(b.substr(16, 4), std::string("\x4B\0\0\0", 4));   // 75, little-endian
    std::string vorlaHlp("vorla.hlp");
    std::string tabs(".c=4, .h=4, .pas=4, .asm=8, .=8");
    EXPECT_EQ(b.substr(20, 260), std::string(260, '\0'));
    EXPECT_EQ(b.substr(280, 260), std::string(260, '\0'));
    // Compares the whole 260-byte field, so the bytes after the text must be zero as well.
    EXPECT_EQ(b.substr(540, 260), vorlaHlp + std::string(260 - vorlaHlp.size(), '\0'));
    EXPECT_EQ(b.substr(800, 260), std::string(260, '\0'));
    EXPECT_EQ(b.substr(1060, 260), tabs + std::string(260 - tabs.size(), '\0'));
}

TEST_F(SettingsFile, SavedRecordReadsBackByteForByte) {
    openText({"x"});
    findHomeDir();
    EXPECT_EQ(std::string(settingsPath()), dir + "/.config/vorla/vorla.cnf");
    EXPECT_FALSE(exists(".config"));   // made by the first save

    const Settings record = unusualRecord();
    settings = record;
    fillWorkingSettings();
    EXPECT_EQ(saveSettings(), 1);
    EXPECT_EQ(readFile(".config/vorla/vorla.cnf"), bytesOf(record));

    // Without the reset, the record still in memory would let the comparisons below pass even if
    // the load read nothing.
    resetSettings();
    EXPECT_EQ(loadSettings(), 1);
    EXPECT_EQ(bytesOf(settings), bytesOf(record));
    EXPECT_EQ(bytesOf(workingSettings), bytesOf(record));
}

TEST_F(SettingsFile, FileOfAnotherLengthIsIgnoredWhole) {
    openText({"x"});
    findHomeDir();
    // No save has run to create the directory, so it must exist before writeFile puts a file
    // there.
    ASSERT_TRUE(makeHomeDir());
    const std::string record = bytesOf(unusualRecord());
    // The record is 1,320 bytes (1060 + 260), so these lengths are 1,319, 1,321 and 0. The longer
    // file holds a complete record and is still refused, not cut to fit.
    for (std::string content : {record.substr(0, 1319), record + "z", std::string()}) {
        SCOPED_TRACE(content.size());
        writeFile(".config/vorla/vorla.cnf", content);
        resetSettings();
        EXPECT_EQ(loadSettings(), 0);
        // Keeps what the failed load left, because the next call overwrites settings with the
        // reference values.
        Settings defaults = settings;
        setDefaultSettings();
        EXPECT_EQ(bytesOf(defaults), bytesOf(settings));
        // A failed load leaves the working copy unfilled, which shows as all zero bytes.
        EXPECT_EQ(bytesOf(workingSettings), std::string(sizeof(Settings), '\0'));
    }
    // A directory or a FIFO where the file should be is no file either (and never hangs).
    unlink(settingsPath());
    mkdir(settingsPath(), 0755);
    EXPECT_EQ(loadSettings(), 0);
    rmdir(settingsPath());
    // The path had to be freed first, since mkfifo fails on an existing name. Opening a FIFO to
    // read normally blocks until a writer comes, so a load that simply opened it would stall here.
    ASSERT_EQ(mkfifo(settingsPath(), 0644), 0);
    EXPECT_EQ(loadSettings(), 0);
}

TEST_F(SettingsFile, NoConfigurationDirectoryMeansNoFile) {
    openText({"x"});
    // With an empty homeDir the path shrinks to /vorla.cnf, yet nothing may be written to the root
    // directory.
    homeDir[0] = 0;
    EXPECT_EQ(loadSettings(), 0);
    EXPECT_EQ(saveSettings(), 0);
    EXPECT_EQ(row(24).substr(0, 45), "Cannot write /vorla.cnf: No such file or dire");
}

TEST_F(SettingsFile, ReservedByteSurvivesLoadAndSave) {
    openText({"x"});
    findHomeDir();
    ASSERT_TRUE(makeHomeDir());
    setDefaultSettings();
    Settings onDisk = settings;
    // The default is 0, so 0x5A can only have come from the file.
    onDisk.reserved = 0x5A;
    writeFile(".config/vorla/vorla.cnf", bytesOf(onDisk));
    ASSERT_EQ(loadSettings(), 1);
    EXPECT_EQ(settings.reserved, 0x5A);
    ASSERT_EQ(saveSettings(), 1);
    EXPECT_EQ(uint8_t(readFile(".config/vorla/vorla.cnf")[15]), 0x5A);
}

TEST_F(SettingsFile, TextFieldWithoutTerminatorIsEndedInsideItsField) {
    openText({"x"});
    findHomeDir();
    ASSERT_TRUE(makeHomeDir());
    setDefaultSettings();
    Settings onDisk = settings;
    // Leaves no zero byte in helpFile. Unrepaired, the text would run on to the empty viewFiles
    // behind it and measure 260; ended in its last byte it measures 259.
    std::memset(onDisk.helpFile, 'h', kSettingText);
    writeFile(".config/vorla/vorla.cnf", bytesOf(onDisk));
    ASSERT_EQ(loadSettings(), 1);
    EXPECT_EQ(std::strlen(settings.helpFile), kSettingText - 1);
    EXPECT_STREQ(settings.tabSettings, ".c=4, .h=4, .pas=4, .asm=8, .=8");
}

TEST_F(SettingsFile, SaveBeforeTheWorkingCopyWasFilledWritesTheLiveSettings) {
    openText({"x"});
    findHomeDir();
    settings.sound = 0;   // as a toggle command would
    std::strcpy(settings.macroFile, "start.mac");
    const std::string live = bytesOf(settings);
    // fillWorkingSettings was not called, so the save itself must bring the working copy up to
    // date; writing it unfilled would lose the two changes above.
    ASSERT_EQ(saveSettings(), 1);
    EXPECT_EQ(bytesOf(settings), live);
    EXPECT_EQ(bytesOf(workingSettings), live);
    EXPECT_EQ(readFile(".config/vorla/vorla.cnf"), live);
}

TEST_F(SettingsFile, UnwritableFileIsReportedAndGivesZero) {
    struct {
        const char* what;
        bool homeIsAFile;
        const char* reason;
    } cases[] = {
        {"a file where the directory should be", true, "Not a directory"},
        {"a directory where the file should be", false, "Is a directory"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework sets up once per test, so each further case needs its own fresh scenario.
        TearDown();
        SetUp();
        openText({"x"});
        std::string home = path("cfg");
        if (c.homeIsAFile) {
            writeFile("cfg", "plain file");
        } else {
            mkdir(home.c_str(), 0755);
            mkdir((home + "/vorla.cnf").c_str(), 0755);
        }
        // Set directly instead of through findHomeDir, so that the save meets the obstacle
        // prepared above.
        std::snprintf(homeDir, kNameMax, "%s", home.c_str());
        // Only the difference is checked, so bells rung earlier do not matter.
        uint32_t bells = headlessBells();
        EXPECT_EQ(saveSettings(), 0);
        EXPECT_TRUE(messageWithName("Cannot write ", home + "/vorla.cnf", std::string(": ") + c.reason));
        EXPECT_EQ(headlessBells(), bells + 1);   // an error: the bell when sound is on
    }
}

TEST_F(SettingsFile, RowCountFromTheFileAtStartUp) {
    struct {
        uint32_t consoleRows;
        uint8_t settingRows;
        uint32_t expectedRows;
    } cases[] = {
        {25, 43, 43},   // a 25-row console takes the setting before the first layout
        {25, 50, 50},
        {50, 25, 50},   // a console the user sized keeps its size
        {25, 7, 25},    // not a count the setting offers
    };
    for (auto& c : cases) {
        // The cast prints a number; a uint8_t would be shown as a character.
        SCOPED_TRACE(int(c.settingRows));
        TearDown();
        SetUp();
        setDefaultSettings();
        Settings onDisk = settings;
        onDisk.screenRows = c.settingRows;
        // mkdir makes one level at a time, so the parent comes first.
        mkdir(path(".config").c_str(), 0755);
        mkdir(path(".config/vorla").c_str(), 0755);
        writeFile(".config/vorla/vorla.cnf", bytesOf(onDisk));
        writeFile("a.c", "text\n");
        // The console size must be set before start, which decides from it whether the setting
        // applies.
        headlessStart(80, c.consoleRows);
        EXPECT_EQ(start({"a.c"}), -1);
        EXPECT_EQ(displayRows(), c.expectedRows);
        // Rows count from 0: 43 rows give a lastRow of 42.
        EXPECT_EQ(lastRow, c.expectedRows - 1);
        EXPECT_EQ(currentWindow->height, textRows);
    }
}

TEST_F(SettingsFile, ForcedRowChangeBlanksBelowTheCursorAndLaysOutAgain) {
    headlessResize(80, 25);
    Window* w = openText({"x"});
    // Lays the window over rows 0 to 23 and columns 0 to 79, leaving row 24 of the console outside
    // it.
    w->top = 0;
    w->bottom = 23;
    w->height = 24;
    w->width = 80;
    w->right = 79;
    for (uint32_t r = 0; r < 25; r++) putChars(0, r, std::string(80, 'X').c_str(), 80, 0x1F);
    // Column 3, row 5: row 5 must stay whole, even right of the cursor, and blanking starts at row
    // 6.
    setCursor(3, 5);
    settings.screenRows = 43;
    applyScreenRows(0);   // a 25-row console changes without force
    EXPECT_EQ(displayRows(), 43u);
    EXPECT_EQ(row(5), std::string(80, 'X'));
    EXPECT_EQ(row(6), std::string(80, ' '));
    EXPECT_EQ(attr(0, 6), 0x07);
    EXPECT_EQ(row(23), std::string(80, ' '));
    EXPECT_EQ(lastRow, 42u);
    EXPECT_EQ(w->height, textRows);

    settings.screenRows = 25;
    applyScreenRows(0);   // not a 25-row console: only force changes it
    EXPECT_EQ(displayRows(), 43u);
    // The console now has 43 rows, so the same setting that was just ignored takes effect through
    // force alone.
    applyScreenRows(1);
    EXPECT_EQ(displayRows(), 25u);
    EXPECT_EQ(lastRow, 24u);
    EXPECT_EQ(w->height, textRows);
}
