// Emergency copies: an ending signal (or the terminal gone) writes every changed file's text to
// NAME.save and never touches the file itself; a crash does the same through the async-safe
// path; a file opened later with such a copy says so.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/codes.h"
#include "files/loading.h"
#include "files/rescue.h"
#include "platform/fileio.h"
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

TEST_F(Rescue, ACopyThatCannotGoBesideItsFileGoesToTheStateDirectory) {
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
    EXPECT_EQ(readFile(".local/state/vorla/" + encoded + ".save"), "1a\n");
    EXPECT_EQ(readFile("gone/new.c.save"), "2");
    chmod(path("locked").c_str(), 0755);
}

// Beside the file; else in the state directory; else in a directory of the user's own under
// $TMPDIR that no one else may enter; "NOT SAVED" only when nothing at all can be written. A file
// in a directory that is not there cannot have its copy beside it, even for root.
TEST_F(Rescue, ACopyFindsAPlaceWhereverOneCanBeWritten) {
    const std::string own = "vorla-" + std::to_string(geteuid());
    // What is at the private directory's name beforehand.
    enum Before { Nothing, OwnOpenToOthers, AFile, OthersDirectory };
    struct Case {
        const char* what;
        bool stateWritable;
        Before before;
        std::string place;        // where the copy goes ("" nowhere); ending in "*": a random part
        bool needsRoot;
    };
    const std::vector<Case> cases = {
        {"the state directory", true, Nothing, ".local/state/vorla", false},
        {"the private temporary directory", false, Nothing, own, false},
        {"that directory left open to others is closed again", false, OwnOpenToOthers, own, false},
        {"its name taken by a file", false, AFile, own + "-*", false},
        {"its name taken by another user's directory", false, OthersDirectory, own + "-*", true},
        {"nothing can be written", false, Nothing, "", false},
    };
    const std::string file = path("nodir/a.c");
    std::string encoded = file;
    for (char& c : encoded)
        if (c == '/') c = '%';
    writeFile("plain", "a file, where the state directory's parent should be");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !runningAsRoot()) continue;
        restart();
        std::system(("rm -rf '" + dir + "/.local' '" + dir + "/" + own + "'*").c_str());
        switch (c.before) {
        case Nothing: break;
        case OwnOpenToOthers: mkdir(path(own).c_str(), 0755); break;
        case AFile: writeFile(own, "not a directory"); break;
        case OthersDirectory:
            mkdir(path(own).c_str(), 0700);
            ASSERT_EQ(chown(path(own).c_str(), 65534, 65534), 0);
            break;
        }
        ScopedEnv state("XDG_STATE_HOME", c.stateWritable ? std::nullopt
                                                          : std::optional<std::string>(path("plain/state")));
        if (c.place.empty()) fileInjectFault(FileStep::Change, ENOSPC);
        EXPECT_EQ(endWhileTyping({"nodir/a.c"}, {"lost?"}, SIGTERM), 128 + SIGTERM);
        std::string shown = normalScreen();
        if (c.place.empty()) {
            EXPECT_NE(shown.find("  NOT SAVED: " + file + ": No space left on device\r\n"),
                      std::string::npos) << shown;
            EXPECT_EQ(shown.find("saved as"), std::string::npos) << shown;
            continue;
        }
        std::string place = c.place;
        if (place.back() == '*') {
            place.pop_back();
            std::vector<std::string> names = listNames(dir);
            auto fresh = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
                return n.size() == place.size() + kRandomPart && n.compare(0, place.size(), place) == 0;
            });
            ASSERT_NE(fresh, names.end());
            place = *fresh;
        }
        std::string copy = place + "/" + encoded + ".save";
        EXPECT_EQ(readFile(copy), "lost?");
        EXPECT_EQ(modeOf(path(copy)), mode_t(0600));
        EXPECT_EQ(modeOf(path(place)), mode_t(0700));
        EXPECT_NE(shown.find("  saved as " + path(copy) + "\r\n"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("NOT SAVED"), std::string::npos) << shown;
    }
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
    // Beside it, in the state directory, in the configuration directory (where earlier versions
    // put them) and in the private temporary directory.
    const std::string own = "vorla-" + std::to_string(geteuid());
    const std::vector<std::string> files = {"a.c", "b.c", "c.c", "d.c"};
    const std::vector<std::string> places = {"", ".local/state/vorla/", ".config/vorla/", own + "/"};
    for (const char* d : {".local", ".local/state", ".local/state/vorla", ".config", ".config/vorla"})
        mkdir(path(d).c_str(), 0700);
    mkdir(path(own).c_str(), 0700);
    std::vector<std::string> copies;
    for (size_t i = 0; i < files.size(); i++) {
        writeFile(files[i], "x\n");
        std::string encoded = path(files[i]);
        for (char& c : encoded)
            if (c == '/') c = '%';
        copies.push_back(places[i].empty() ? files[i] + ".save" : places[i] + encoded + ".save");
        writeFile(copies.back(), "1x\n");
    }
    EXPECT_EQ(start(files), -1);
    for (size_t i = 0; i < files.size(); i++) {
        SCOPED_TRACE(copies[i]);
        EXPECT_TRUE(messageWithName("Unsaved text was kept in ", path(copies[i]), ""));
        headlessQueueKey(kNextScreen);   // the next file is read when it is shown
        EXPECT_EQ(run(), -1);
    }
}
