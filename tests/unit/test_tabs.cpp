// Tab widths chosen by the extension of the file's own name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "config/settings.h"
#include "config/tabs.h"

// The width goes by the extension of the last path component, whatever its case: "/src/MAIN.C"
// gives 4 like "main.c", while the dot in "/home/jane.doe/Makefile" belongs to a directory and
// leaves the width at 8.
TEST(TabWidth, DefaultSetting) {
    setDefaultSettings();
    struct {
        const char* name;
        uint32_t width;
    } cases[] = {
        {"/src/main.c", 4},         {"/inc/defs.h", 4},       {"prog.pas", 4},
        {"boot.asm", 8},            {"makefile", 8},          {"notes.txt", 8},
        {"main.cpp", 8},            {"x.p", 4},               {"name.", 4},
        {"/my.dir/main.c", 4},      {"/home/jane.doe/x.c", 4}, {"/home/jane.doe/Makefile", 8},
        {"/src/MAIN.C", 4},         {"/src/Prog.Pas", 4},     {"archive.tar.gz", 8},
        {"", 8},                    {"/src/", 8},
    };
    for (auto& c : cases) EXPECT_EQ(tabWidthFor(c.name), c.width) << c.name;
}

// An entry has to match the whole extension, not its tail: for "a.tar.gz" the setting ".gz=6,
// .tar.gz=2" gives 2 although the .gz entry comes first. A name without a dot, such as README,
// takes the entry for a bare dot.
TEST(TabWidth, OtherSettings) {
    struct {
        const char* setting;
        const char* name;
        uint32_t width;
    } cases[] = {
        {".c=, .h=4", "main.c", 4},             // the digit search runs past an empty entry
        {".c=x", "main.c", 0},                  // no digit after the key
        {"", "main.c", 8},
        {".tar.gz=2, .gz=6", "a.tar.gz", 2},    // the key is everything from the first dot
        {".gz=6, .tar.gz=2", "/b.d/a.tar.gz", 2},
        {".=3", "README", 3},
        {".c=99999999999", "x.c", UINT32_MAX},  // a long run saturates instead of wrapping
        {".c=12 .h=7", "x.c", 12},
    };
    for (auto& c : cases) {
        // The settings are global, so each case starts from the defaults. strcpy checks no bound:
        // a new case must fit in tabSettings with its terminator.
        setDefaultSettings();
        std::strcpy(settings.tabSettings, c.setting);
        EXPECT_EQ(tabWidthFor(c.name), c.width) << c.setting << " / " << c.name;
    }
}

// tabWidthFor can return 0, and a step of 0 would leave a tab move standing still.
TEST(TabWidth, StepTreatsZeroAsEight) {
    setDefaultSettings();
    std::strcpy(settings.tabSettings, ".c=0, .h=3");
    EXPECT_EQ(tabStepFor("a.c"), 8u);
    EXPECT_EQ(tabStepFor("a.h"), 3u);
}

TEST(TabWidth, SettingWithoutTerminatorIsReadWithinItsField) {
    setDefaultSettings();
    // No zero byte is left in the field, so only its size can end the search. The digit sits in
    // the very last byte, and the lookup of .h finds no key and has to stop there too.
    std::memset(settings.tabSettings, 'q', kSettingText);
    settings.tabSettings[kSettingText - 3] = '.';
    settings.tabSettings[kSettingText - 2] = 'c';
    settings.tabSettings[kSettingText - 1] = '5';
    EXPECT_EQ(tabWidthFor("x.c"), 5u);
    EXPECT_EQ(tabWidthFor("x.h"), 8u);
}

// tabWidthFor hands back the number as read; the bound is applied in tabWidthInUse and tabStepFor,
// which differ only at 0.
TEST(TabWidth, WidthsInUseStopAtTheBound) {
    struct {
        const char* setting;
        uint32_t inUse, step;
    } cases[] = {
        {".c=4", 4, 4},
        {".c=0", 0, 8},                 // 0 keeps tabs on load; the moves go by 8
        {".c=64", 64, 64},
        {".c=65", kMaxTabWidth, kMaxTabWidth},
        {".c=2147483648", kMaxTabWidth, kMaxTabWidth},
        {".c=99999999999", kMaxTabWidth, kMaxTabWidth},
    };
    for (auto& c : cases) {
        setDefaultSettings();
        std::strcpy(settings.tabSettings, c.setting);
        EXPECT_EQ(tabWidthInUse("x.c"), c.inUse) << c.setting;
        EXPECT_EQ(tabStepFor("x.c"), c.step) << c.setting;
    }
}

TEST(TabWidth, MakeFilesKeepTheirTabs) {
    struct {
        const char* name;
        bool syntax;
    } cases[] = {
        {"/src/Makefile", true},   {"makefile", true},        {"/a/GNUmakefile", true},
        {"/src/rules.mk", true},   {"/src/build.mak", true},  {"/src/Makefile.am", false},
        {"/src/makefile.bak", false}, {"/src/notes.txt", false}, {"/src/.mk", false},
        {"/Makefile/x.c", false},  {"/src/mk", false},        {"/src/MAKEFILE", false},
    };
    for (auto& c : cases) EXPECT_EQ(tabsAreSyntax(c.name), c.syntax) << c.name;
}
