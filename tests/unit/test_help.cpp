// The help viewer: where the help file is found, paging, the line it reopens at, and leaving.
#include <cstdio>
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/commands.h"
#include "keys/bindings.h"
#include "core/memory.h"
#include "core/settings.h"
#include "platform/dirs.h"
#include "platform/headless.h"
#include "scenario.h"
#include "scripted.h"
#include "tools/help.h"

class Help : public Scenario {
protected:
    // A help file of `lines` lines "help line N", named by the setting; the editor shows a file.
    Window* openWithHelp(int lines) {
        std::string text;
        for (int i = 1; i <= lines; i++) text += "help line " + std::to_string(i) + "\n";
        Window* w = openText({"the text", "being edited"});
        std::snprintf(settings.helpFile, kSettingText, "%s", writeFile("test.hlp", text).c_str());
        return w;
    }
    // Opens the help on these codes; the script ends while it waits (or with its Esc).
    void help(const std::vector<uint32_t>& codes) {
        scriptCommands(codes);
        command(HelpToggle);
    }
    std::string top() const { return row(0).substr(0, row(0).find_last_not_of(' ') + 1); }
};

TEST_F(Help, PagesAndReopensAtTheLineItWasLeftAt) {
    Window* w = openWithHelp(100);
    help({});
    EXPECT_NE(currentWindow, w);
    settle();   // as the reader's idle moment does
    EXPECT_EQ(top(), "help line 1");
    EXPECT_TRUE(messageIs("ESC to exit    PgUp    PgDn    \x18    \x19")) << message();
    EXPECT_TRUE(readStates().back().flags & DispNoCursor);
    TearDown();
    SetUp();
    w = openWithHelp(100);
    help({PageDn, PageDn, Abort});
    EXPECT_EQ(currentWindow, w);
    EXPECT_EQ(w->nextScreen, w);   // the help screen is gone
    EXPECT_FALSE(displayFlags & (DispNoCursor | DispMsgLock));
    EXPECT_EQ(rememberedHelpLine(), 49u);   // two pages of 24 rows on
    expectInvariants();
    help({});
    settle();
    EXPECT_EQ(top(), "help line 49");
}

TEST_F(Help, TheKeysOfTheViewer) {
    struct Case {
        const char* what;
        uint32_t startAt;             // the remembered top line
        std::vector<uint32_t> keys;
        std::string wantTop;
        uint32_t wantBells;
    } cases[] = {
        {"Down scrolls a line", 1, {CsrDn}, "help line 2", 0},
        {"Up scrolls back a line", 10, {CsrUp}, "help line 9", 0},
        {"Up from line 2 goes to the start", 2, {CsrUp}, "help line 1", 0},
        {"PgUp pages back", 60, {PageUp}, "help line 36", 0},
        {"PgUp near the start goes to the start", 2, {PageUp}, "help line 1", 0},
        {"PgDn near the end goes to the end", 70, {PageDn}, "help line 78", 0},
        {"other keys beep and change nothing", 5, {'x', KeyNotBound, DelLine, NewLine},
         "help line 5", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        openWithHelp(100);
        std::vector<uint32_t> reach;
        if (c.startAt > 1) {
            // Reach the start line: one CsrDn scrolls one line once the cursor is at the bottom.
            for (uint32_t i = 1; i < c.startAt; i++) reach.push_back(CsrDn);
        }
        reach.push_back(Abort);
        help(reach);
        ASSERT_EQ(rememberedHelpLine(), c.startAt);
        uint32_t bells = headlessBells();
        help(c.keys);
        settle();
        EXPECT_EQ(top(), c.wantTop);
        EXPECT_EQ(headlessBells() - bells, c.wantBells);
    }
}

TEST_F(Help, AFileOfTwoLinesOrLessIsNotFound) {
    struct Case {
        const char* what;
        std::string bytes;
        bool exists;
        bool shown;
    } cases[] = {
        {"missing", "", false, false},
        {"empty", "", true, false},
        {"one line and the end line", "one\n", true, false},
        {"two lines and the end line", "one\ntwo\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Window* w = openText({"x"});
        std::string p = path("h.hlp");
        if (c.exists) writeFile("h.hlp", c.bytes);
        std::snprintf(settings.helpFile, kSettingText, "%s", p.c_str());
        help({Abort});
        EXPECT_EQ(currentWindow, w);
        EXPECT_EQ(w->nextScreen, w);
        if (c.shown) {
            EXPECT_EQ(scriptLeft(), 0u);
        } else {
            EXPECT_TRUE(messageIs("Help file not found")) << message();
            EXPECT_EQ(scriptLeft(), 1u);
        }
        expectInvariants();
    }
}

TEST_F(Help, AShorterFileOpensAtItsLastLine) {
    openWithHelp(100);
    std::vector<uint32_t> down(60, CsrDn);
    down.push_back(Abort);
    help(down);
    ASSERT_EQ(rememberedHelpLine(), 61u);   // each Down scrolled one line
    writeFile("test.hlp", "short\nhelp\n");
    help({});
    EXPECT_EQ(currentWindow->lineNo, 3u);   // the end line
    EXPECT_EQ(currentWindow->cursorY, 0u);
}

TEST_F(Help, OutOfMemoryIsReported) {
    Window* w = openWithHelp(10);
    memFailAfter(0, true);
    help({Abort});
    memFailNever();
    EXPECT_TRUE(messageIs("*** Not Enough Memory ***")) << message();
    EXPECT_EQ(currentWindow, w);
    EXPECT_EQ(w->nextScreen, w);
}

TEST_F(Help, WhereTheHelpFileIsFound) {
    findHomeDir();   // this test's HOME/.config/vorla
    char found[kNameMax];
    // The shipped help file is found beside the built program, from any directory.
    ASSERT_TRUE(findHelpFile("vorla.hlp", found));
    char program[kNameMax];
    EXPECT_EQ(std::string(found), std::string(programDirectory(program)) + "/vorla.hlp");
    // An installation moved elsewhere (PREFIX/bin/vorla) finds its own PREFIX/share/vorla, and
    // one beside the program before that.
    ASSERT_EQ(system(("mkdir -p '" + dir + "/opt/bin' '" + dir + "/opt/share/vorla'").c_str()), 0);
    writeFile("opt/share/vorla/vorla.hlp", "installed\n");
    ASSERT_TRUE(findHelpFile("vorla.hlp", found, path("opt/bin").c_str()));
    EXPECT_EQ(std::string(found), path("opt/share/vorla/vorla.hlp"));
    writeFile("opt/bin/vorla.hlp", "beside\n");
    ASSERT_TRUE(findHelpFile("vorla.hlp", found, path("opt/bin").c_str()));
    EXPECT_EQ(std::string(found), path("opt/bin/vorla.hlp"));
    // One in the configuration directory comes before it; one named as given, before both.
    ASSERT_EQ(system(("mkdir -p '" + dir + "/.config/vorla'").c_str()), 0);
    writeFile(".config/vorla/vorla.hlp", "mine\n");
    ASSERT_TRUE(findHelpFile("vorla.hlp", found));
    EXPECT_EQ(std::string(found), path(".config/vorla/vorla.hlp"));
    writeFile("vorla.hlp", "here\n");
    ASSERT_TRUE(findHelpFile("vorla.hlp", found));
    EXPECT_EQ(std::string(found), "vorla.hlp");
    EXPECT_FALSE(findHelpFile("", found));
    EXPECT_FALSE(findHelpFile((dir + "/none.hlp").c_str(), found));
    EXPECT_FALSE(findHelpFile("none.hlp", found));
}

namespace {
bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The name stands in the text as a word of its own (F1 is not found inside F10 or Ctl-F1).
bool mentions(const std::string& text, const std::string& name) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        char before = at ? text[at - 1] : ' ';
        char after = at + name.size() < text.size() ? text[at + name.size()] : ' ';
        if (!isNameChar(before) && before != '-' && !isNameChar(after)) return true;
    }
    return false;
}
}  // namespace

TEST_F(Help, TheShippedHelpFileDescribesEveryKeyAndCommand) {
    char found[kNameMax];
    ASSERT_TRUE(findHelpFile("vorla.hlp", found));
    std::string text;
    if (FILE* f = std::fopen(found, "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    ASSERT_FALSE(text.empty());
    for (const NameRow& r : commandNames()) EXPECT_TRUE(mentions(text, r.name)) << r.name;
    ASSERT_TRUE(buildDefaultBindings());
    for (uint32_t i = 0; i < bindingCount; i++) {
        const char* name = keyName(bindingTable[i].key);
        ASSERT_NE(name, nullptr) << std::hex << bindingTable[i].key;
        EXPECT_TRUE(mentions(text, name)) << name;
    }
    // Every line fits an 80-column window.
    size_t start = 0, lineNo = 1;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, lineNo++)
        EXPECT_LE(end - start, 79u) << "line " << lineNo;
}

TEST_F(Help, TheSearchKeysFindTextInTheHelp) {
    openWithHelp(100);
    scriptCommands({SearchFwd});   // the prompt reads the script too
    scriptText("help line 70");
    scriptMore({NewLine, Abort});
    command(HelpToggle);
    uint32_t top = rememberedHelpLine();
    EXPECT_GT(top, 70u - 24u);   // the line found is in view
    EXPECT_LE(top, 70u);
    EXPECT_FALSE(displayFlags & (DispNoCursor | DispMsgLock));
    expectInvariants();
    help({NextMatch, Abort});   // no further match: the view stays where it was left
    EXPECT_EQ(rememberedHelpLine(), top);
}
