// The directory listing, the picker and the "File:" prompt.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/screen.h"
#include "core/codes.h"
#include "core/memory.h"
#include "files/picker.h"
#include "platform/headless.h"
#include "scenario.h"
#include "scripted.h"

namespace {
std::vector<std::string> listing(const std::string& pattern) {
    char* names = nullptr;
    char** index = nullptr;
    uint32_t n = listDirectory(pattern.c_str(), &names, &index);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < n; i++) out.push_back(index[i]);
    memFree(names);
    memFree(index);
    return out;
}

std::string real(const std::string& p) {
    char* r = realpath(p.c_str(), nullptr);
    std::string s = r ? r : "";
    std::free(r);
    return s;
}
}  // namespace

class Picker : public Scenario {
protected:
    void makeDir(const std::string& name) { ASSERT_EQ(mkdir(path(name).c_str(), 0755), 0); }
    // The last row from column 7, where the "File:" field stands, without trailing blanks.
    std::string field() {
        std::string r = row(lastRow).substr(7);
        return r.substr(0, r.find_last_not_of(' ') + 1);
    }
};

TEST_F(Picker, ListingOrder) {
    for (const char* d : {"b", "A", "a", "a-b", ".git"}) makeDir(d);
    for (const char* f : {"Zed.c", "alpha.c", "beta.h", "-x.c", ".hidden", ".x.c", "README"})
        writeFile(f, "");
    EXPECT_EQ(listing(dir + "/*.*"),
              (std::vector<std::string>{"../", "A/", "a/", "a-b/", "b/", "-x.c", "README", "Zed.c",
                                        "alpha.c", "beta.h"}));
    // Files must match the pattern; directories are always there to move through.
    EXPECT_EQ(listing(dir + "/*.c"),
              (std::vector<std::string>{"../", "A/", "a/", "a-b/", "b/", "-x.c", "Zed.c", "alpha.c"}));
    EXPECT_EQ(listing(dir + "/*."), (std::vector<std::string>{"../", "A/", "a/", "a-b/", "b/", "README"}));
    // A pattern without a directory lists the current one.
    EXPECT_EQ(listing("*.h"), (std::vector<std::string>{"../", "A/", "a/", "a-b/", "b/", "beta.h"}));
}

TEST_F(Picker, ListingEdges) {
    std::vector<std::string> root = listing("/*.*");
    ASSERT_FALSE(root.empty());
    EXPECT_NE(root[0], "../");   // the root has no parent to offer
    EXPECT_TRUE(listing(dir + "/missing/*.*").empty());

    // Out of memory: no entries and nothing left allocated.
    writeFile("one.c", "");
    for (long n : {0L, 1L}) {
        char* names = reinterpret_cast<char*>(1);
        char** index = reinterpret_cast<char**>(1);
        memFailAfter(n);
        EXPECT_EQ(listDirectory((dir + "/*.*").c_str(), &names, &index), 0u) << n;
        memFailNever();
        EXPECT_EQ(names, nullptr);
        EXPECT_EQ(index, nullptr);
    }
    // Many entries grow the block of names.
    for (int i = 0; i < 300; i++) writeFile("file-with-a-long-name-" + std::to_string(1000 + i) + ".c", "");
    std::vector<std::string> many = listing(dir + "/*.c");
    ASSERT_EQ(many.size(), 302u);
    EXPECT_EQ(many[1], "file-with-a-long-name-1000.c");
    EXPECT_EQ(many[301], "one.c");
}

TEST_F(Picker, NavigatesAndReturnsFullPaths) {
    openText({""});
    makeDir("sub");
    writeFile("sub/inner.c", "");
    writeFile("top.c", "");
    std::string base = real(dir);
    putString(25, 5, "under the box", 0x17);
    char pattern[kNameMax] = "*.c";
    // "../", "sub/", "top.c": into sub/, then its "../" and "inner.c".
    scriptCommands({CsrDn, NewLine, CsrDn, NewLine});
    ASSERT_NE(pickFile(pattern), nullptr);
    EXPECT_EQ(std::string(pattern), base + "/sub/inner.c");
    EXPECT_EQ(row(5).substr(25, 13), "under the box");   // the screen came back after each pass
    EXPECT_EQ(attr(30, 5), 0x17);
    EXPECT_TRUE(displayFlags & DispLive);
    EXPECT_TRUE(displayFlags & DispStatusDirty);

    // Up from sub: the parent entry leads to the directory above, listed with "*.*".
    std::strcpy(pattern, "sub/*.*");
    scriptCommands({NewLine, 't', NewLine});
    ASSERT_NE(pickFile(pattern), nullptr);
    EXPECT_EQ(std::string(pattern), base + "/top.c");

    // A directory part with ".." still moves up and down as the user sees it.
    std::strcpy(pattern, "sub/../sub/*.c");
    scriptCommands({NewLine, EndOfLine, NewLine});
    ASSERT_NE(pickFile(pattern), nullptr);
    EXPECT_EQ(std::string(pattern), base + "/top.c");
}

TEST_F(Picker, AbortAndNothingToList) {
    openText({""});
    writeFile("a.c", "");
    char pattern[kNameMax] = "*.c";
    scriptCommands({CsrDn, Abort});
    EXPECT_EQ(pickFile(pattern), nullptr);
    EXPECT_TRUE(displayFlags & DispLive);

    uint32_t before = headlessBells();
    std::strcpy(pattern, "missing/*.c");
    scriptCommands({});
    EXPECT_EQ(pickFile(pattern), nullptr);
    EXPECT_EQ(headlessBells(), before + 1);
}

TEST_F(Picker, AbortInAHugeDirectoryChoosesNothing) {
    openText({""});
    for (int i = 0; i < 0x10001; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d.c", i);
        int fd = open(path(name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    char pattern[kNameMax] = "*.c";
    scriptCommands({Abort});
    EXPECT_EQ(pickFile(pattern), nullptr);
    EXPECT_TRUE(displayFlags & DispLive);
}

TEST_F(Picker, PromptOffersThePatternOfTheLastName) {
    openText({""});
    char buffer[kNameMax] = "";
    uint32_t options = 99;
    scriptCommands({NewLine});
    // The first prompt offers "*.*"; it opens the picker, which is left at once.
    scriptMore({Abort});
    EXPECT_EQ(promptFileName(buffer, 0, &options), Abort);
    EXPECT_EQ(readStates()[0].col, 10u);   // after the offered "*.*"
    EXPECT_EQ(row(lastRow).substr(0, 15), "Command aborted");
    EXPECT_EQ(options, 0u);

    struct Case {
        const char* typed;
        const char* offered;   // next time
    } cases[] = {
        {"main.c", "*.c"},
        {"/src/main.c", "/src/*.c"},
        {"/src/makefile", "/src/.*"},
        {"makefile", "*."},
        {"/home/jane.doe/notes", "/home/jane.doe/.*"},
        {"Main.C", "*.C"},
    };
    for (const Case& c : cases) {
        scriptCommands({});
        scriptText(c.typed);
        scriptMore({NewLine});
        EXPECT_EQ(promptFileName(buffer, 0, &options), NewLine) << c.typed;
        EXPECT_STREQ(buffer, c.typed);   // case kept
        EXPECT_EQ(options, 0u);
        EXPECT_STREQ(lastFileName, c.offered) << c.typed;
        scriptCommands({Abort});
        promptFileName(buffer, 0, &options);
        EXPECT_EQ(readStates()[0].col, 7 + std::strlen(c.offered)) << c.typed;
    }
}

TEST_F(Picker, PromptShowsTheLabelAndField) {
    openText({""});
    char buffer[kNameMax] = "";
    uint32_t options;
    std::strcpy(lastFileName, "/src/*.c");
    scriptCommands({Abort});
    EXPECT_EQ(promptFileName(buffer, 0, &options), Abort);
    EXPECT_EQ(readStates()[0].col, 15u);
    EXPECT_EQ(readStates()[0].row, lastRow);
    EXPECT_TRUE(readStates()[0].flags & DispMsgLock);

    // Typing replaces the offered text; the script ends while the field is still shown.
    scriptCommands({'X', CsrLeft});
    try {
        promptFileName(buffer, 0, &options);
    } catch (const ScenarioEnd&) {
    }
    EXPECT_EQ(row(lastRow).substr(0, 7), "File:  ");
    EXPECT_EQ(field(), "X");
    EXPECT_EQ(attr(7, lastRow), settings.statusColour);
}

TEST_F(Picker, PromptEditsInPlace) {
    openText({""});
    char buffer[kNameMax] = "/work/src/file.txt";
    uint32_t options;
    scriptCommands({NewLine});
    EXPECT_EQ(promptFileName(buffer, 1, &options), NewLine);
    EXPECT_STREQ(buffer, "/work/src/file.txt");
    EXPECT_STREQ(lastFileName, "/work/src/*.txt");
    EXPECT_EQ(readStates()[0].col, 7u + 18u);
}

TEST_F(Picker, PromptExpandsHome) {
    openText({""});
    char buffer[kNameMax] = "";
    uint32_t options;
    scriptCommands({});
    scriptText("~/notes.txt");
    scriptMore({NewLine});
    EXPECT_EQ(promptFileName(buffer, 0, &options), NewLine);
    EXPECT_EQ(std::string(buffer), dir + "/notes.txt");
    EXPECT_EQ(std::string(lastFileName), dir + "/*.txt");

    // Only a leading "~/" is the home.
    scriptCommands({});
    scriptText("a~/b");
    scriptMore({NewLine});
    promptFileName(buffer, 0, &options);
    EXPECT_STREQ(buffer, "a~/b");
}

TEST_F(Picker, PromptWithAPatternOpensThePicker) {
    openText({""});
    makeDir("inc");
    writeFile("a.c", "");
    writeFile("b.h", "");
    writeFile("inc/c.h", "");
    std::string base = real(dir);
    char buffer[kNameMax] = "";
    uint32_t options;
    // "*.h": "../", "inc/", "b.h". Into inc/, where "*.*" lists "../" and "c.h".
    scriptCommands({});
    scriptText("*.h");
    scriptMore({NewLine, CsrDn, NewLine, CsrDn, NewLine});
    EXPECT_EQ(promptFileName(buffer, 0, &options), NewLine);
    EXPECT_EQ(std::string(buffer), base + "/inc/c.h");
    EXPECT_EQ(std::string(lastFileName), base + "/inc/*.h");

    // An emptied field means "*.*"; leaving the picker aborts the prompt.
    scriptCommands({DelLine, NewLine, EndOfLine, Abort});
    std::strcpy(buffer, "kept");
    EXPECT_EQ(promptFileName(buffer, 0, &options), Abort);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(row(lastRow).substr(0, 15), "Command aborted");
}

// The prompt for files of one directory (the key maps): that directory's pattern offered, a name
// or a pattern without a directory taken there, and the next offer back in that directory.
TEST_F(Picker, PromptForOneDirectoryOffersAndListsThatDirectory) {
    openText({""});
    makeDir("conf");
    writeFile("conf/a.key", "");
    writeFile("conf/b.key", "");
    writeFile("conf/vorla.cnf", "");
    writeFile("here.key", "");   // the current directory's: never listed
    writeFile("x.c", "");
    const std::string conf = real(dir) + "/conf";
    char offer[kNameMax] = "";
    char buffer[kNameMax] = "";
    struct Case {
        const char* what;
        std::vector<uint32_t> commands;   // NewLine alone takes what is offered
        uint32_t result;
        std::string chosen, offeredNext;
    } cases[] = {
        // The offered pattern lists conf: "../", "a.key", "b.key".
        {"the first offer", {NewLine, CsrDn, CsrDn, NewLine}, NewLine, conf + "/b.key", conf + "/*.key"},
        {"a name", {DelLine, 'm', 'y', '.', 'm', 'a', 'p', NewLine}, NewLine, conf + "/my.map", conf + "/*.map"},
        // "../", "a.key", "b.key", "vorla.cnf": conf, not the current directory.
        {"a pattern", {DelLine, '*', '.', '*', NewLine, CsrDn, CsrDn, CsrDn, NewLine}, NewLine,
         conf + "/vorla.cnf", conf + "/*.cnf"},
        {"a name elsewhere", {DelLine, '/', 't', '/', 'z', '.', 'k', NewLine}, NewLine, "/t/z.k", conf + "/*.k"},
        {"given up", {Abort}, Abort, "", conf + "/*.k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.result == Abort) buffer[0] = 0;
        scriptCommands(c.commands);
        EXPECT_EQ(promptFileNameIn(conf.c_str(), offer, "*.key", buffer), c.result);
        EXPECT_EQ(std::string(buffer), c.chosen);
        EXPECT_EQ(std::string(offer), c.offeredNext);
    }
    EXPECT_EQ(row(lastRow).substr(0, 15), "Command aborted");
}

TEST_F(Picker, WithoutRoomToSaveTheScreenTheWindowsAreRedrawn) {
    Window* w = openText({""});
    resetScreen();   // screenBuffer could not be had when the console got its size
    writeFile("a.c", "");
    w->flags &= ~WinRedraw;
    char pattern[kNameMax] = "*.c";
    scriptCommands({CsrDn, NewLine});
    long failures = memFailuresInjected();
    memFailAfter(2);   // the names, the index, then the screen buffer
    char* chosen = pickFile(pattern);
    memFailNever();
    EXPECT_EQ(memFailuresInjected(), failures + 1);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::string(pattern), real(dir) + "/a.c");
    EXPECT_TRUE(w->flags & WinRedraw);
}

// While a macro records, a macro file command typed in the picker's list is carried out by the
// key reader there: its own picker opens over the first one. Each gives back the screen it
// found and keeps its own listing: the first one's list is on the screen again when the second
// one ends with a choice, and it can still be chosen from; with Esc both end (the command's
// Abort reaches the first list), and the windows are back.
TEST_F(KeyedEdit, APickerOpenedInsideAPickerGivesBackTheScreenUnderIt) {
    const uint32_t kAltF = altLetterKey('F'), kAltM = altLetterKey('M');
    enum Then { Waits, Chooses, Aborts };
    for (Then then : {Waits, Chooses, Aborts}) {
        SCOPED_TRACE(then == Waits ? "waits" : then == Chooses ? "chooses" : "aborts");
        TearDown();
        SetUp();
        openText({"x"});
        writeFile("a.c", "");
        writeFile("b.c", "");
        writeFile("m.mac", "");
        keys({KeyF6, kAltF, 'n'});
        text("*.c");
        keys({KeyEnter});            // the first picker: "../", "a.c", "b.c"
        keys({kAltM, 'L', '2'});     // LoadMacro into buffer 2 asks for its file
        text("*.mac");
        keys({KeyEnter, KeyDown});   // the second picker: "../", "m.mac"
        keys({then == Aborts ? uint32_t(KeyEsc) : uint32_t(KeyEnter)});
        if (then == Chooses) keys({KeyDown, KeyEnter});   // a.c from the first list
        run();
        bool listed = row(3).find("a.c") != std::string::npos && row(4).find("b.c") != std::string::npos;
        EXPECT_EQ(listed, then == Waits) << row(3) << "\n" << row(4);
        for (uint32_t r = 1; r < lastRow; r++) EXPECT_EQ(row(r).find("m.mac"), std::string::npos) << r;
        if (then == Aborts) {
            for (uint32_t r = 1; r < lastRow; r++) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
        }
        if (then == Chooses) {
            EXPECT_EQ(std::string(currentWindow->file->name), real(dir) + "/a.c");
        }
    }
}
