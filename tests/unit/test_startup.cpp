// Start-up, the command line and the exit codes.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "config/settings.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/memory.h"
#include "platform/headless.h"
#include "scenario.h"

namespace {
uint32_t quitAtOnce() { return SaveNone; }

// Windows of the screen ring from the current one, in order.
std::vector<Window*> screens() {
    std::vector<Window*> out;
    Window* w = currentWindow;
    do {
        out.push_back(w);
        w = w->nextScreen;
    } while (w != currentWindow && out.size() < 100);
    return out;
}

std::string base(const Window* w) {
    std::string n = w->file->name;
    return n.substr(n.rfind('/') + 1);
}
}  // namespace

TEST_F(Scenario, FilesBecomeScreensInCommandLineOrder) {
    writeFile("a.c", "");
    writeFile("b.c", "");
    EXPECT_EQ(start({"a.c", "b.c", "new.c"}), -1);
    auto s = screens();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(base(s[0]), "a.c");
    EXPECT_EQ(base(s[1]), "b.c");
    EXPECT_EQ(base(s[2]), "new.c");   // a missing file is accepted as new
    EXPECT_FALSE(s[0]->file->flags & FileNotLoaded);
    EXPECT_TRUE(s[1]->file->flags & FileNotLoaded);
    EXPECT_TRUE(s[2]->file->flags & FileNotLoaded);
    EXPECT_EQ(s[0]->file->id, 2);
    EXPECT_EQ(s[2]->file->id, 4);
    EXPECT_EQ(returnWindow, s[0]);
    EXPECT_EQ(shellWindow->nextScreen, shellWindow);
    expectInvariants();
}

TEST_F(Scenario, OptionLettersAndPrefixSwitches) {
    struct Case {
        std::vector<std::string> args;
        std::vector<uint32_t> flags;   // WinReadOnly | WinBinary of each screen
    } cases[] = {
        {{"-RB", "a.c"}, {WinBinary}},
        {{"-BR", "a.c"}, {WinReadOnly}},
        {{"a.c", "-R", "b.c", "c.c"}, {0, WinReadOnly, WinReadOnly}},
        {{"-b", "a.c", "-r", "b.c"}, {WinBinary, WinReadOnly}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(start(c.args), -1);
        auto s = screens();
        ASSERT_EQ(s.size(), c.flags.size());
        for (size_t i = 0; i < s.size(); i++)
            EXPECT_EQ(s[i]->flags & (WinReadOnly | WinBinary), c.flags[i]) << c.args[0] << " " << i;
        if (c.flags[0] & WinBinary) {
            EXPECT_FALSE(s[0]->flags & WinInsert);
        }
    }
}

TEST_F(Scenario, DirectoriesAreSkippedAndNoFileEndsWithCode1) {
    mkdir(path("sub").c_str(), 0755);
    EXPECT_EQ(start({"sub", "sub/"}), 1);
    EXPECT_NE(normalScreen().find("\r\nNo valid files specified, aborted\r\n"), std::string::npos);
}

TEST_F(Scenario, NoArgumentsAndAnAbortedPickerEndWithCode1) {
    keys({KeyEsc});
    EXPECT_EQ(start({}), 1);
    EXPECT_NE(normalScreen().find("No valid files specified, aborted"), std::string::npos);
}

TEST_F(Scenario, QuitResultEndsWithCode0) {
    writeFile("a.c", "");
    EXPECT_EQ(start({"a.c"}), -1);
    nextCommand = quitAtOnce;
    EXPECT_EQ(run(), 0);
    std::string out = normalScreen();
    EXPECT_EQ(out.substr(out.size() - 4), "\r\n\r\n");
}

TEST_F(Scenario, NoMemoryAtStartUpEndsWithCode2) {
    memFailAfter(0, true);
    EXPECT_EQ(start({"a.c"}), 2);
    memFailNever();
    EXPECT_NE(normalScreen().find("\r\n*** Not Enough Memory ***\r\n"), std::string::npos);
}

TEST_F(Scenario, ShellPromptAndBanner) {
    writeFile("a.c", "");
    EXPECT_EQ(start({"a.c"}), -1);
    // The prompt waits for the shell screen: written now it would outlive the editor.
    EXPECT_EQ(normalScreen().find("(Vorla 2.6) " + dir + "> "), std::string::npos);
    // The banner box: 68 x 23, centred, double frame in the border colour.
    EXPECT_EQ(uint8_t(ch(6, 0)), 0xC9);
    EXPECT_EQ(uint8_t(ch(73, 0)), 0xBB);
    EXPECT_EQ(uint8_t(ch(6, 22)), 0xC8);
    EXPECT_EQ(uint8_t(ch(73, 22)), 0xBC);
    EXPECT_EQ(attr(6, 0), settings.borderColour);
    EXPECT_EQ(row(2).substr(10, 9), "Vorla 2.6");
    EXPECT_EQ(attr(10, 2), settings.blockColour);
    // Its last line says what the first key does: it is carried out, not swallowed.
    EXPECT_EQ(row(18).substr(10, 61), "Start typing; the first key already acts and clears this box.");
    // The first command has the window redrawn over the banner.
    keys({KeyF11});   // unbound: only "Key not defined."
    run();
    EXPECT_EQ(ch(6, 0), ' ');
    EXPECT_EQ(attr(6, 0), settings.textColour);
    keys({altLetterKey('T'), KeyEsc});
    run();
    EXPECT_NE(normalScreen().find("\r\n(Vorla 2.6) " + dir + "> "), std::string::npos);
}

TEST_F(Scenario, FirstKeyAfterTheBannerIsCarriedOut) {
    writeFile("a.c", "text\n");
    EXPECT_EQ(start({"a.c"}), -1);
    text("x");
    run();
    EXPECT_EQ(lineText(1), "xtext");
    EXPECT_EQ(ch(6, 0), ' ');   // and the banner is gone
}

TEST_F(Scenario, ColoursOfTheSettingsFileReachTheScreen) {
    setDefaultSettings();
    Settings custom = settings;
    custom.blockColour = 0x2F;
    custom.borderColour = 0x4E;
    custom.statusColour = 0x70;
    custom.textColour = 0x07;
    mkdir(path(".config").c_str(), 0755);
    mkdir(path(".config/vorla").c_str(), 0755);
    writeFile(".config/vorla/vorla.cnf", std::string(reinterpret_cast<char*>(&custom), sizeof custom));
    writeFile("a.c", "text\n");
    EXPECT_EQ(start({"a.c"}), -1);
    EXPECT_EQ(attr(6, 0), 0x4E);     // the banner's frame
    EXPECT_EQ(attr(10, 2), 0x2F);    // its text
    EXPECT_EQ(attr(0, 24), 0x70);    // the status line
    keys({altLetterKey('R')});       // unbound: a message
    run();
    EXPECT_EQ(row(24).substr(0, 16), "Key not defined.");
    EXPECT_EQ(attr(0, 24), 0x70);
    EXPECT_EQ(attr(0, 0), 0x07);     // window text
}

TEST_F(Scenario, BannerFitsASmallConsole) {
    // 60 x 16: the 68 x 23 box is cut to the editing area instead of wrapping onto the next rows
    // and over the status line.
    TearDown();
    SetUp();
    headlessStart(60, 16);
    writeFile("a.c", "");
    EXPECT_EQ(start({"a.c"}), -1);
    EXPECT_EQ(uint8_t(ch(0, 0)), 0xC9);
    EXPECT_EQ(uint8_t(ch(59, 0)), 0xBB);
    EXPECT_EQ(uint8_t(ch(0, 14)), 0xC8);
    EXPECT_EQ(uint8_t(ch(59, 14)), 0xBC);
    for (uint32_t r = 1; r < 14; r++) {
        EXPECT_EQ(uint8_t(ch(0, r)), 0xBA) << r;
        EXPECT_EQ(uint8_t(ch(59, r)), 0xBA) << r;
    }
    EXPECT_EQ(row(2).substr(4, 9), "Vorla 2.6");
    EXPECT_EQ(row(15).substr(34, 6), "[...i]");   // the status line is whole
    EXPECT_EQ(attr(0, 15), settings.statusColour);
}

TEST_F(Scenario, PickerAtStartUpOpensOnlyThePickedFile) {
    struct Case {
        std::vector<std::string> args;
        uint32_t flags;   // WinReadOnly | WinBinary of the picked file's window
    } cases[] = {
        {{}, 0},
        {{"-P", "*.c", "a.c", "c.c"}, 0},   // the pattern's list; the names after it are ignored
        {{"-R"}, WinReadOnly},
        {{"-R", "-P"}, WinReadOnly},
        {{"-pb", "*.c"}, WinBinary},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        writeFile("a.c", "int a;\n");
        writeFile("b.c", "int b;\n");
        writeFile("c.c", "int c;\n");
        writeFile("b.txt", "text\n");
        keys({'b', KeyEnter});   // the type-ahead finds the first name starting with b
        ASSERT_EQ(start(c.args), -1) << c.args.size();
        auto s = screens();
        ASSERT_EQ(s.size(), 1u) << c.args.size();
        EXPECT_EQ(std::string(s[0]->file->name), path("b.c"));
        EXPECT_EQ(s[0]->flags & (WinReadOnly | WinBinary), c.flags) << c.args.size();
        EXPECT_EQ(lineText(1).substr(0, 6), "int b;");   // a binary record keeps its LF
        expectInvariants();
    }
}

TEST_F(Scenario, AFileNamedTwiceOpensOnce) {
    writeFile("a.c", "");
    writeFile("b.c", "");
    EXPECT_EQ(start({"a.c", "b.c", "./a.c", "*.c"}), -1);
    auto s = screens();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(base(s[0]), "a.c");
    EXPECT_EQ(base(s[1]), "b.c");
    expectInvariants();
}

TEST_F(Scenario, NamesTooLongAreRefusedNeverCut) {
    // The first 4,095 bytes of a 4,200-byte name name a file that exists: it must not be opened.
    std::string file = makeDeepDirectory(4095 - 76) + "/" + std::string(75, 'f');
    ASSERT_EQ(file.size(), 4095u);
    if (FILE* f = std::fopen(file.c_str(), "w")) std::fclose(f);
    std::string cut = file + std::string(105, 'x');
    EXPECT_EQ(start({cut}), 1);
    std::string screen = normalScreen();
    EXPECT_NE(screen.find("File name too long: ..."), std::string::npos) << screen;
    EXPECT_NE(screen.find("xxxxx\r\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("No valid files specified, aborted"), std::string::npos);
    // A name that fits as typed but not once made absolute, and a match of a wildcard that would
    // not fit: refused the same way; the other names open, and the message line says why.
    TearDown();
    SetUp();
    std::string deep = makeDeepDirectory(3900, std::string(240, 'm') + ".c");
    writeFile("ok.c", "ok\n");
    EXPECT_EQ(start({std::string(kNameMax - 10, 'n'), deep + "/*.c", "ok.c"}), -1);
    EXPECT_EQ(std::string(currentWindow->file->name), path("ok.c"));
    EXPECT_EQ(currentWindow->nextScreen, currentWindow);   // the only screen
    screen = normalScreen();
    EXPECT_NE(screen.find("File name too long: ...nnnnn"), std::string::npos) << screen;
    EXPECT_NE(screen.find("nnnnn\r\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("File name too long: ...mmmmm"), std::string::npos) << screen;
    EXPECT_NE(screen.find("mmmmm.c\r\n"), std::string::npos) << screen;
    EXPECT_EQ(row(24).substr(0, 23), "File name too long: ...");
    EXPECT_NE(row(24).find("mmm.c"), std::string::npos) << row(24);
}
