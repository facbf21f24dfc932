// The text settings file beside the settings record: reading and writing its lines, and the file
// itself at start-up, ReadConfig and SaveConfig, which a missing or bad file never stops.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "config/settings.h"
#include "config/textsettings.h"
#include "core/codes.h"
#include "core/memory.h"
#include "scenario.h"

namespace {
uint8_t flag;
uint32_t lines;
uint8_t clip;
const char* const kClips[] = {"none", "osc52", "xclip", nullptr};
const TextSetting kTable[] = {
    {"flag", TextSettingKind::OnOff, &flag, nullptr, 0, 1, "A flag."},
    {"lines", TextSettingKind::Number, &lines, nullptr, 1, 10, "How many,\nfrom 1 to 10."},
    {"clip", TextSettingKind::Choice, &clip, kClips, 0, 0, "Which one."},
};

void defaults() {
    flag = 1;
    lines = 5;
    clip = 0;
}

uint32_t read(const std::string& text) { return readTextSettings(text.data(), text.size(), kTable, 3); }

std::string written(const std::string& old) {
    char* out = nullptr;
    size_t n = 0;
    EXPECT_TRUE(writeTextSettings(old.data(), old.size(), kTable, 3, &out, &n));
    std::string s(out, n);
    memFree(out);
    return s;
}
}  // namespace

TEST(TextSettings, LinesAreReadAsFarAsTheyMakeSense) {
    struct Case {
        std::string text;
        uint8_t flag;
        uint32_t lines;
        uint8_t clip;
        uint32_t bad;
    } cases[] = {
        {"flag = off\nlines = 3\nclip = xclip\n", 0, 3, 2, 0},
        {"  flag=OFF  \r\n# a comment\n\n\tlines =10", 0, 10, 0, 0},
        {"flag = yes\nflag = no", 0, 5, 0, 0},            // the last one counts
        {"flag = True\nclip = OSC52", 1, 5, 1, 0},        // words in any case
        {"flag = maybe\nlines = 11\nlines = 0\nclip = zip\n", 1, 5, 0, 4},
        {"lines = 99999999999\nlines = -1\nlines = 2x\nlines =", 1, 5, 0, 4},
        {"unknown = 1\njust words\n= on\n#flag = off", 1, 5, 0, 3},
        {"", 1, 5, 0, 0},
        {std::string("\x7f" "ELF\2\1\1\0\0\0 = \xff\n\0\0\0", 17), 1, 5, 0, 2},   // binary bytes
    };
    for (const Case& c : cases) {
        defaults();
        EXPECT_EQ(read(c.text), c.bad) << c.text;
        EXPECT_EQ(flag, c.flag) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(clip, c.clip) << c.text;
    }
}

TEST(TextSettings, AFileIsWrittenBackWithItsOwnLines) {
    defaults();
    // A new file: a header, then each setting under its comment.
    std::string fresh = written("");
    EXPECT_EQ(fresh.substr(0, 2), "# ");
    EXPECT_NE(fresh.find("\n# A flag.\nflag = on\n"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("\n# How many,\n# from 1 to 10.\nlines = 5\n"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("\n# Which one.\nclip = none\n"), std::string::npos) << fresh;
    defaults();
    EXPECT_EQ(read(fresh), 0u);
    // Comments, lines it does not know and their order stay; its settings take their values,
    // every line of one; the settings it lacks come after.
    flag = 0;
    lines = 7;
    std::string old = "# mine\nflag = on   \nodd line\nlines=2\nlines = 3\n";
    std::string again = written(old);
    EXPECT_EQ(again, "# mine\nflag = off\nodd line\nlines = 7\nlines = 7\n\n# Which one.\nclip = none\n");
    defaults();
    EXPECT_EQ(read(again), 1u);   // the odd line
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(lines, 7u);
}

using TextSettingsFile = Scenario;

TEST_F(TextSettingsFile, StartUpReadsItAndABadOneStopsNothing) {
    mkdir(path(".config").c_str(), 0755);
    mkdir(path(".config/vorla").c_str(), 0755);
    writeFile("x.c", "int x;\n");
    struct Case {
        std::string contents;   // empty: a directory of that name
        uint8_t colours;
    } cases[] = {
        {"syntax_colours = off\n", 0},
        {"# just a comment\n", 1},
        {std::string("\0\1\2syntax_colours\xff = \0off", 25), 1},
        {"syntax_colours = sometimes\n", 1},
        {"", 1},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        mkdir(path(".config").c_str(), 0755);
        mkdir(path(".config/vorla").c_str(), 0755);
        writeFile("x.c", "int x;\n");
        if (c.contents.empty()) mkdir(path(".config/vorla/vorla.conf").c_str(), 0755);
        else writeFile(".config/vorla/vorla.conf", c.contents);
        ASSERT_EQ(start({"x.c"}), -1);
        EXPECT_EQ(moreSettings.syntaxColours, c.colours);
        EXPECT_EQ(row(0).substr(0, 6), "int x;");
        EXPECT_EQ(attr(0, 0) == settings.textColour, c.colours == 0);
    }
}

TEST_F(TextSettingsFile, SaveConfigWritesItBesideTheRecordWhichKeepsItsLayout) {
    // A settings record as files are written today: read, and written back byte for byte.
    writeSettingsFile([](Settings& s) { s.sound = 0; });
    std::string record = readFile(".config/vorla/vorla.cnf");
    writeFile(".config/vorla/vorla.conf", "# kept\nunknown = 1\n");
    writeFile("x.c", "int x;\n");
    ASSERT_EQ(start({"x.c"}), -1);
    EXPECT_EQ(settings.sound, 0);
    command(ToggleSyntax);
    command(SaveConfig);
    EXPECT_TRUE(messageIs("Config saved")) << message();
    EXPECT_EQ(readFile(".config/vorla/vorla.cnf"), record);
    EXPECT_EQ(readFile(".config/vorla/vorla.conf").substr(0, 21), "# kept\nunknown = 1\n\n#");
    EXPECT_NE(readFile(".config/vorla/vorla.conf").find("\nsyntax_colours = off\n"), std::string::npos);
    // ReadConfig reads it again, and the windows show the change.
    writeFile(".config/vorla/vorla.conf", "syntax_colours = on\n");
    currentWindow->flags &= ~uint32_t(WinRedraw);
    command(ReadConfig);
    EXPECT_EQ(moreSettings.syntaxColours, 1);
    EXPECT_TRUE(currentWindow->flags & WinRedraw);
}

TEST_F(TextSettingsFile, AFileTooLongToBeOneIsLeftAsItIs) {
    writeFile("x.c", "int x;\n");
    std::string huge = "syntax_colours = off\n" + std::string(2 << 20, '#');
    mkdir(path(".config").c_str(), 0755);
    mkdir(path(".config/vorla").c_str(), 0755);
    writeFile(".config/vorla/vorla.conf", huge);
    ASSERT_EQ(start({"x.c"}), -1);
    EXPECT_EQ(moreSettings.syntaxColours, 1);   // not read
    command(SaveConfig);
    EXPECT_TRUE(messageIs("Cannot write ")) << message();
    EXPECT_EQ(readFile(".config/vorla/vorla.conf"), huge);
}
