// .editorconfig: what it says of a file (read through the editorconfig C library), and what that
// does to the file alone: tabs kept or expanded on load, the width they are shown and expanded
// at, trailing blanks on save, the line end of a new file. A missing, unreadable or malformed
// .editorconfig says nothing and never keeps a file from opening.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/filestyle.h"
#include "core/codes.h"
#include "platform/editorconfig.h"
#include "platform/headless.h"
#include "scenario.h"

namespace {
const char* says(StyleSays s) { return s == StyleSays::Yes ? "yes" : s == StyleSays::No ? "no" : "unset"; }

std::string describe(const FileStyle& s) {
    return std::string("tabs ") + says(s.indentTabs) + ", width " + std::to_string(s.tabWidth) +
           ", trim " + says(s.trimTrailing) + ", crlf " + says(s.crlf);
}

constexpr StyleSays U = StyleSays::Unset, Y = StyleSays::Yes, N = StyleSays::No;
const uint32_t kQuickSave = KeyCtlF1 + 0x100;   // Ctl-F2

class EditorConfig : public Scenario {
protected:
    // The .editorconfig of the test's directory, marked root so nothing above it counts.
    void config(const std::string& body) { writeFile(".editorconfig", "root = true\n" + body); }
    FileStyle styleOf(const std::string& name) { return editorStyleOf(path(name).c_str()); }
    // Starts the editor on the file as it is on disk; the window.
    Window* edit(const std::string& name) {
        EXPECT_EQ(start({name}), -1);
        return currentWindow;
    }
    void save() {
        keys({kQuickSave});
        run();
    }
};
}  // namespace

TEST_F(EditorConfig, WhatItSaysOfAFile) {
    struct Case {
        const char* what;
        std::string body;   // after "root = true"; empty: no .editorconfig at all
        const char* name;
        FileStyle want;
    };
    const Case cases[] = {
        {"no .editorconfig", "", "a.c", {U, 0, U, U}},
        {"indent_style = tab", "[*]\nindent_style = tab\n", "a.c", {Y, 0, U, U}},
        {"indent_style = space", "[*]\nindent_style = space\n", "a.c", {N, 0, U, U}},
        {"upper case values", "[*]\nindent_style = TAB\n", "a.c", {Y, 0, U, U}},
        {"tab_width", "[*]\ntab_width = 3\n", "a.c", {U, 3, U, U}},
        {"indent_size alone is the width", "[*]\nindent_size = 2\n", "a.c", {U, 2, U, U}},
        {"tab_width wins over indent_size", "[*]\nindent_size = 2\ntab_width = 8\n", "a.c",
         {U, 8, U, U}},
        {"indent_size = tab takes tab_width", "[*]\nindent_size = tab\ntab_width = 5\n", "a.c",
         {U, 5, U, U}},
        {"a width of 0, below or past 255, or no number says nothing",
         "[*]\ntab_width = 0\n[*.h]\ntab_width = 300\n[*.txt]\ntab_width = x\n", "a.txt",
         {U, 0, U, U}},
        {"trim_trailing_whitespace", "[*]\ntrim_trailing_whitespace = true\n", "a.c", {U, 0, Y, U}},
        {"trim_trailing_whitespace = false", "[*]\ntrim_trailing_whitespace = false\n", "a.c",
         {U, 0, N, U}},
        {"end_of_line = crlf", "[*]\nend_of_line = crlf\n", "a.c", {U, 0, U, Y}},
        {"end_of_line = lf", "[*]\nend_of_line = lf\n", "a.c", {U, 0, U, N}},
        {"end_of_line = cr is not known", "[*]\nend_of_line = cr\n", "a.c", {U, 0, U, U}},
        {"a section for other names", "[*.py]\nindent_style = space\n", "a.c", {U, 0, U, U}},
        {"the last section that covers the file wins",
         "[*]\nindent_style = space\ntab_width = 4\n[Makefile]\nindent_style = tab\n", "Makefile",
         {Y, 4, U, U}},
        {"malformed: nothing of it counts", "[*]\nindent_style = tab\n[*.c\nbroken line\n", "a.c",
         {U, 0, U, U}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path(".editorconfig").c_str());
        if (!c.body.empty()) config(c.body);
        FileStyle got = styleOf(c.name);
        EXPECT_EQ(describe(got), describe(c.want));
    }
}

// The files above the directory count until one is marked root; a name that is not absolute, or a
// .editorconfig on the way that is not a regular file (a FIFO would never end the read), says
// nothing.
TEST_F(EditorConfig, TheWayUpToTheRoot) {
    config("[*]\nindent_style = tab\ntab_width = 6\n");
    mkdir(path("sub").c_str(), 0755);
    writeFile("sub/.editorconfig", "[*.c]\ntab_width = 2\n");
    FileStyle inner = styleOf("sub/x.c");
    EXPECT_EQ(describe(inner), describe(FileStyle{Y, 2, U, U}));
    writeFile("sub/.editorconfig", "root = true\n[*.c]\ntab_width = 2\n");
    EXPECT_EQ(describe(styleOf("sub/x.c")), describe(FileStyle{U, 2, U, U}));
    EXPECT_EQ(describe(editorStyleOf("sub/x.c")), describe(FileStyle{}));
    std::remove(path("sub/.editorconfig").c_str());
    ASSERT_EQ(mkfifo(path("sub/.editorconfig").c_str(), 0600), 0);
    EXPECT_EQ(describe(styleOf("sub/x.c")), describe(FileStyle{}));
}

// indent_style decides for the file whatever "Expand tabs on load" says; a make file keeps its
// tabs even where the .editorconfig says space; the width is the .editorconfig's.
TEST_F(EditorConfig, TabsKeptOrExpandedForThatFileAlone) {
    const std::string bytes = "\tx\nab\tc\n";
    struct Case {
        const char* what;
        std::string body;
        const char* name;
        bool expandSetting;
        std::vector<std::string> want;
        uint32_t width;   // the file's tab stops
    };
    const Case cases[] = {
        {"tab: kept though the setting expands", "[*]\nindent_style = tab\n", "a.c", true,
         {"\tx", "ab\tc", ""}, 4},
        {"space: expanded though the setting keeps", "[*]\nindent_style = space\n", "a.c", false,
         {"    x", "ab  c", ""}, 4},
        {"space with its width", "[*]\nindent_style = space\nindent_size = 3\n", "a.c", false,
         {"   x", "ab c", ""}, 3},
        {"a width for kept tabs", "[*]\ntab_width = 6\n", "a.c", false, {"\tx", "ab\tc", ""}, 6},
        {"the setting's expansion at the file's width", "[*]\ntab_width = 2\n", "a.c", true,
         {"  x", "ab  c", ""}, 2},
        {"a make file keeps its tabs", "[*]\nindent_style = space\n", "Makefile", false,
         {"\tx", "ab\tc", ""}, 8},
        {"malformed: the settings decide", "[*\nindent_style = space\n", "a.c", false,
         {"\tx", "ab\tc", ""}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        config(c.body);
        writeFile(c.name, bytes);
        writeSettingsFile(c.expandSetting ? +[](Settings& s) { s.expandTabsOnLoad = 1; }
                                          : +[](Settings& s) { s.expandTabsOnLoad = 0; });
        Window* w = edit(c.name);
        EXPECT_EQ(lines(), c.want);
        EXPECT_EQ(tabStopsOf(w->file), c.width);
        EXPECT_FALSE(w->flags & WinReadOnly);
        expectInvariants();
    }
}

// trim_trailing_whitespace = true takes trailing spaces and tabs off on save; = false keeps them
// even when "Strip trailing spaces on save" is on. Only the covered file.
TEST_F(EditorConfig, TrailingBlanksOnSave) {
    const std::string bytes = "a \t\nb  \n";
    struct Case {
        const char* what;
        std::string body;
        bool stripSetting;
        std::string saved;
    };
    const Case cases[] = {
        {"true: spaces and tabs", "[*.c]\ntrim_trailing_whitespace = true\n", false, "ax\nb\n"},
        {"false: kept whatever the setting", "[*.c]\ntrim_trailing_whitespace = false\n", true,
         "ax \t\nb  \n"},
        {"not said: the setting strips spaces", "[*.txt]\ntrim_trailing_whitespace = false\n", true,
         "ax \t\nb\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        config(c.body);
        writeFile("t.c", bytes);
        writeSettingsFile(c.stripSetting ? +[](Settings& s) { s.stripTrailing = 1; }
                                         : +[](Settings& s) { s.stripTrailing = 0; });
        edit("t.c");
        keys({KeyRight});
        text("x");
        save();
        EXPECT_EQ(readFile("t.c"), c.saved);
        expectInvariants();
    }
}

// end_of_line gives a new file its line ends; a file that has line ends keeps its own.
TEST_F(EditorConfig, LineEndsOfANewFile) {
    config("[*]\nend_of_line = crlf\n");
    edit("new.c");
    text("one\rtwo\r");
    save();
    EXPECT_EQ(readFile("new.c"), "one\r\ntwo\r\n");
    TearDown();
    SetUp();
    config("[*]\nend_of_line = crlf\n");
    writeFile("old.c", "one\n");
    edit("old.c");
    text("x");
    save();
    EXPECT_EQ(readFile("old.c"), "xone\n");
}

// indent_style = space: no tabs are put in by "Compress spaces on save" either.
TEST_F(EditorConfig, SpacesAreNotCompressedWhereTheStyleIsSpaces) {
    for (bool covered : {true, false}) {
        SCOPED_TRACE(covered ? "covered" : "not covered");
        TearDown();
        SetUp();
        config(covered ? "[*.c]\nindent_style = space\n" : "[*.py]\nindent_style = space\n");
        writeFile("t.c", "        x\n");
        writeSettingsFile([](Settings& s) { s.compressOnSave = 1; });
        edit("t.c");
        keys({KeyEnd});
        text("y");
        save();
        EXPECT_EQ(readFile("t.c"), covered ? "        xy\n" : "\t\txy\n");
    }
}
