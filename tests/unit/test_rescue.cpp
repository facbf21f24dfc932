// Emergency copies: an ending signal (or the terminal gone) writes every changed file's text to
// NAME.save and never touches the file itself; a crash does the same through the async-safe
// path; a file opened later with such a copy says so.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/codes.h"
#include "files/loading.h"
#include "files/rescue.h"
#include "platform/headless.h"
#include "scenario.h"

namespace {
constexpr uint32_t kNextScreen = KeyF10;
}

class Rescue : public Scenario {
protected:
    void restart() {
        resetEditor();
        headlessStart(80, 25);
    }
    // The editor on the files; each entry of `typing` is typed into the next screen in turn
    // (the first into the first file), then the signal arrives.
    int endWhileTyping(const std::vector<std::string>& args, const std::vector<std::string>& typing,
                       int signal) {
        for (size_t i = 0; i < typing.size(); i++) {
            if (i > 0) headlessQueueKey(kNextScreen);
            text(typing[i]);
        }
        headlessQueueEnd(signal);
        return start(args);
    }
};

TEST_F(Rescue, AnEndingSignalCopiesEveryChangedFileAndLeavesTheFilesAlone) {
    writeFile("a.c", "alpha\nbeta\n");
    writeFile("dos.txt", "one\r\ntwo\nthree\r\n");   // each line's end is kept
    writeFile("same.c", "untouched\n");
    writeFile("raw.bin", "0123456789");
    writeSettingsFile([](Settings& s) { s.binaryLineLength = 4; });
    EXPECT_EQ(endWhileTyping({"a.c", "dos.txt", "same.c", "-B", "raw.bin"}, {"x", "y", "", "z"},
                             SIGHUP),
              128 + SIGHUP);
    EXPECT_EQ(readFile("a.c.save"), "xalpha\nbeta\n");
    EXPECT_EQ(readFile("dos.txt.save"), "yone\r\ntwo\nthree\r\n");
    EXPECT_EQ(readFile("raw.bin.save"), "z123456789");   // overwritten; records back to back
    EXPECT_FALSE(exists("same.c.save"));
    EXPECT_EQ(readFile("a.c"), "alpha\nbeta\n");
    EXPECT_EQ(readFile("dos.txt"), "one\r\ntwo\nthree\r\n");
    EXPECT_EQ(readFile("raw.bin"), "0123456789");
    EXPECT_EQ(modeOf(path("a.c.save")), 0600u);   // it may hold what the original kept private
    std::string shown = normalScreen();
    EXPECT_NE(shown.find("(Vorla 2.6) Ended by SIGHUP. Changed files:\r\n"), std::string::npos) << shown;
    for (const char* name : {"a.c.save", "dos.txt.save", "raw.bin.save"})
        EXPECT_NE(shown.find("  saved as " + path(name) + "\r\n"), std::string::npos) << name;
    // Nothing but the copies was left behind.
    EXPECT_EQ(listNames(dir), (std::vector<std::string>{".config", "a.c", "a.c.save", "dos.txt",
                                                        "dos.txt.save", "raw.bin", "raw.bin.save",
                                                        "same.c"}));
}

TEST_F(Rescue, TheCopyHoldsTheTextAsItIsInMemory) {
    // Indents stay as typed: compressing them into tabs is for saves.
    writeFile("a.c", "x\n");
    writeSettingsFile([](Settings& s) { s.compressOnSave = 1; });
    EXPECT_EQ(endWhileTyping({"a.c"}, {"        "}, SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(readFile("a.c.save"), "        x\n");
    EXPECT_EQ(readFile("a.c"), "x\n");
}

TEST_F(Rescue, AFileSharedByWindowsIsCopiedOnceAndNothingUnchangedIsCopied) {
    writeFile("a.c", "a\n");
    headlessQueueKey(altLetterKey('s'));
    text("h");           // split: two windows on a.c
    text("q");
    headlessQueueEnd(SIGTERM);
    EXPECT_EQ(start({"a.c"}), 128 + SIGTERM);
    EXPECT_EQ(readFile("a.c.save"), "qa\n");
    std::string shown = normalScreen();
    EXPECT_EQ(shown.find("saved as"), shown.rfind("saved as"));

    restart();
    writeFile("b.c", "b\n");
    headlessQueueEnd(SIGTERM);
    EXPECT_EQ(start({"b.c"}), 128 + SIGTERM);
    EXPECT_FALSE(exists("b.c.save"));
    EXPECT_EQ(normalScreen().find("Changed files"), std::string::npos);
}

TEST_F(Rescue, AQuestionWaitingForItsAnswerEndsToo) {
    writeFile("a.c", "a\n");
    text("1");
    headlessQueueKey(altLetterKey('x'));
    text("q");                  // "Save a.c (Y,N)" waits on the normal screen
    headlessQueueEnd(SIGHUP);
    text("y");                  // never read
    EXPECT_EQ(start({"a.c"}), 128 + SIGHUP);
    EXPECT_EQ(readFile("a.c"), "a\n");
    EXPECT_EQ(readFile("a.c.save"), "1a\n");
}

TEST_F(Rescue, ACopyThatCannotGoBesideItsFileGoesToTheConfigurationDirectory) {
    if (runningAsRoot()) GTEST_SKIP() << "root writes into read-only directories";
    ASSERT_EQ(mkdir(path("locked").c_str(), 0755), 0);
    writeFile("locked/a.c", "a\n");
    ASSERT_EQ(chmod(path("locked").c_str(), 0555), 0);
    ASSERT_EQ(mkdir(path("gone").c_str(), 0755), 0);
    EXPECT_EQ(endWhileTyping({"locked/a.c", "gone/new.c"}, {"1", "2"}, SIGTERM), 128 + SIGTERM);
    EXPECT_FALSE(exists("locked/a.c.save"));
    EXPECT_EQ(readFile("locked/a.c"), "a\n");
    std::string encoded = path("locked/a.c");
    for (char& c : encoded)
        if (c == '/') c = '%';
    EXPECT_EQ(readFile(".config/vorla/" + encoded + ".save"), "1a\n");
    EXPECT_EQ(readFile("gone/new.c.save"), "2");
    chmod(path("locked").c_str(), 0755);
}

TEST_F(Rescue, ANameAlreadyTakenIsNeverWrittenOver) {
    // A copy kept from an earlier end, and a link someone left: the new copy takes the next
    // free number, and nothing a link points at is touched.
    writeFile("a.c", "a\n");
    writeFile("a.c.save", "older copy\n");
    writeFile("b.c", "b\n");
    writeFile("precious", "keep me\n");
    ASSERT_EQ(symlink(path("precious").c_str(), path("b.c.save").c_str()), 0);
    EXPECT_EQ(endWhileTyping({"a.c", "b.c"}, {"1", "2"}, SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(readFile("a.c.save"), "older copy\n");
    EXPECT_EQ(readFile("a.c.save.1"), "1a\n");
    EXPECT_EQ(readFile("precious"), "keep me\n");
    EXPECT_TRUE(isSymlink(path("b.c.save")));
    EXPECT_EQ(readFile("b.c.save.1"), "2b\n");
    EXPECT_NE(normalScreen().find("  saved as " + path("a.c.save.1") + "\r\n"), std::string::npos)
        << normalScreen();
}

TEST_F(Rescue, ACrashCopiesThroughTheSafePathAndShowsNamesHarmlessly) {
    writeFile("a\x1b[2Jb.c", "a\n");
    text("1");
    EXPECT_EQ(start({"a\x1b[2Jb.c"}), -1);
    EXPECT_EQ(rescueChangedFiles(SIGSEGV, true), 1u);
    EXPECT_EQ(readFile("a\x1b[2Jb.c.save"), "1a\n");
    std::string shown = normalScreen();
    EXPECT_NE(shown.find("(Vorla 2.6) Crashed (SIGSEGV). Changed files:\r\n  saved as " + dir +
                         "/a?[2Jb.c.save\r\n"),
              std::string::npos)
        << shown;
}

TEST_F(Rescue, AFileWithACopyOpensWithANotice) {
    writeFile("a.c", "a\n");
    writeFile("a.c.save", "1a\n");
    writeFile("b.c", "b\n");
    std::string encoded = path("b.c");
    for (char& c : encoded)
        if (c == '/') c = '%';
    mkdir(path(".config").c_str(), 0755);
    mkdir(path(".config/vorla").c_str(), 0755);
    writeFile(".config/vorla/" + encoded + ".save", "1b\n");
    EXPECT_EQ(start({"a.c", "b.c"}), -1);
    EXPECT_TRUE(messageWithName("Unsaved text was kept in ", path("a.c.save"), ""));
    headlessQueueKey(kNextScreen);   // the second file is read when it is shown
    EXPECT_EQ(run(), -1);
    EXPECT_TRUE(messageWithName("Unsaved text was kept in ", path(".config/vorla/" + encoded + ".save"), ""));
}
