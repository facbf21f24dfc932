// Saving: the bytes written, line ends, backups, the save commands, saving at exit, and saves
// that fail without touching the file on disk.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/startup.h"
#include "config/settings.h"
#include "config/tabs.h"
#include "console/render.h"
#include "core/codes.h"
#include "core/memory.h"
#include "files/loading.h"
#include "files/saving.h"
#include "keys/bindings.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "text/textedit.h"
#include "scenario.h"
#include "scripted.h"

namespace {
std::string repeat(char c, size_t n) { return std::string(n, c); }

// A window on the file at fullPath showing these lines (no end line is added), in a new screen
// at the end of the ring (just before the current one); the current window stays current.
Window* addScreenWith(const std::vector<std::string>& lines, const std::string& fullPath) {
    Window* w = newWindow();
    std::snprintf(w->file->name, kNameMax, "%s", fullPath.c_str());
    w->file->id = nextFileId++;
    fillWindowLines(w, lines);
    linkScreenAfter(currentWindow->prevScreen, w);   // the ring keeps the order of creation
    reanchorScreens(currentWindow);
    return w;
}

// Gives line lineNo (1-based) of w's file this text, as an edit does: the file is changed.
void replaceLine(Window* w, uint32_t lineNo, const std::string& text) {
    LineNode* p = w->file->firstLine;
    for (uint32_t i = 1; i < lineNo; i++) p = p->next;
    uint32_t n = uint32_t(text.size());
    ASSERT_TRUE(textReplace(w, p, lineNo, 0, p->length, text.data(), n, n));
}
}  // namespace

// The tests reach saving by two routes: saveFile(w) directly, which takes no scripted answers
// here, and command() or real keys, which add the prompts, questions and messages. Each then
// compares the bytes on disk with the state left in memory.
class Saving : public Scenario {
protected:
    // Starts the editor afresh on an 80 by 25 screen. Window pointers taken before the call must
    // not be used after it. The files in the test directory stay, so loops that restart also
    // unlink what they wrote.
    void restart() {
        resetEditor();
        headlessStart(80, 25);
    }
    // Scripts the answer to a file name prompt: the name's characters, then NewLine to accept it.
    // The steps must keep this order, and a test expecting a further question appends its answer
    // with scriptMore afterwards.
    void scriptName(const std::string& name) {
        scriptCommands({});
        scriptText(name);
        scriptMore({NewLine});
    }
};

struct WriteCase {
    const char* what;
    // Line ends go between entries, not after the last one, so a closing "" is what gives a file
    // its final line end: {"a", "b", ""} is written as a\nb\n, while {"a", "b"} is written as
    // a\nb.
    std::vector<std::string> lines;
    bool binary, strip, compress;
    LineEnd end;
    // The extension selects the tab width from settings.tabSettings, so the name decides how the
    // indent is compressed as well as where the bytes go.
    const char* name;
    std::string bytes;
};

TEST_F(Saving, BytesWritten) {
    openText({""}, "start.c");
    std::snprintf(settings.tabSettings, kSettingText, ".c=4, .txt=0, .=8");
    settings.createBak = 0;
    const std::string longLine = repeat('x', 49995);
    const std::vector<WriteCase> cases = {
        {"two lines", {"a", "b", ""}, false, false, false, LineEndLF, "t.c", "a\nb\n"},
        {"two lines, CR LF", {"a", "b", ""}, false, false, false, LineEndCRLF, "t.c", "a\r\nb\r\n"},
        {"one empty line", {""}, false, false, false, LineEndCRLF, "t.c", ""},
        {"no end line", {"a", "b"}, false, false, false, LineEndLF, "t.c", "a\nb"},
        {"trailing spaces stripped, tabs kept", {"abc  ", "x\t", "x\t ", "   ", ""}, false, true,
         false, LineEndLF, "t.c", "abc\nx\t\nx\t\n\n"},
        {"stripping off keeps them", {"abc  ", ""}, false, false, false, LineEndLF, "t.c", "abc  \n"},
        {"indent compressed, width 4", {"         x", "      ", "  \tx", "    ", "x    y", ""}, false,
         false, true, LineEndLF, "t.c", "\t\t x\n\t\n  \tx\n\t\nx    y\n"},
        {"strip, then compress", {"      ", "    y  ", ""}, false, true, true, LineEndLF, "t.c",
         "\n\ty\n"},
        {"width 0 leaves the indent", {"         x", "      ", ""}, false, false, true, LineEndLF,
         "t.txt", "         x\n      \n"},
        {"binary: bytes back to back", {"ab  ", "    c", "\r\n"}, true, true, true, LineEndCRLF,
         "t.c", "ab      c\r\n"},
        {"49,995-byte line and empty lines", {longLine, "", "", ""}, false, false, false, LineEndLF,
         "t.c", longLine + "\n\n\n"},
        {"CR LF across the block edge", {repeat('y', kSaveBlock - 1), "z"}, false, false, false,
         LineEndCRLF, "t.c", repeat('y', kSaveBlock - 1) + "\r\nz"},
        {"line of exactly one block", {repeat('u', kSaveBlock), "z"}, false, false, false,
         LineEndLF, "t.c", repeat('u', kSaveBlock) + "\nz"},
        {"line longer than two blocks", {"a", repeat('w', 2 * kSaveBlock + 1), "v", ""}, false,
         false, false, LineEndLF, "t.c", "a\n" + repeat('w', 2 * kSaveBlock + 1) + "\nv\n"},
        {"long indent compressed", {repeat(' ', 4 * kSaveBlock + 2) + "x", ""}, false, false, true,
         LineEndLF, "t.c", repeat('\t', kSaveBlock) + "  x\n"},
        {"lines filling blocks exactly", std::vector<std::string>(2 * kSaveBlock / 64 + 1, repeat('l', 63)),
         false, false, false, LineEndLF, "t.c", [] {
             std::string s;
             for (uint32_t i = 0; i < 2 * kSaveBlock / 64; i++) s += repeat('l', 63) + "\n";
             return s + repeat('l', 63);
         }()},
    };
    for (const WriteCase& c : cases) {
        Window* w = addScreenWith(c.lines, path(c.name));
        if (c.binary) w->flags |= WinBinary;
        w->file->lineEnd = c.end;
        w->file->changeState = 1;
        settings.stripTrailing = c.strip;
        settings.compressOnSave = c.compress;
        ASSERT_EQ(saveFile(w).status, SaveStatus::Saved) << c.what;
        EXPECT_EQ(readFile(c.name), c.bytes) << c.what;
        EXPECT_EQ(w->file->changeState, 2) << c.what;
    }
    EXPECT_EQ(listNames(dir), (std::vector<std::string>{"t.c", "t.txt"}));   // no temporary left
}

TEST_F(Saving, HugeTabWidthsCompressByTheBound) {
    openText({""}, "start.c");
    std::snprintf(settings.tabSettings, kSettingText, ".c=2147483648");
    settings.createBak = 0;
    settings.compressOnSave = 1;
    Window* w = addScreenWith({repeat(' ', kMaxTabWidth + 2) + "x", ""}, path("t.c"));
    w->file->changeState = 1;
    ASSERT_EQ(saveFile(w).status, SaveStatus::Saved);
    EXPECT_EQ(readFile("t.c"), "\t  x\n");
}

TEST_F(Saving, CompressIndentAndTrimmedLength) {
    struct Case {
        std::string in;
        uint32_t width;
        std::string out;
    };
    for (const Case& c : std::vector<Case>{{"         x", 4, "\t\t x"},
                                           {"      ", 4, "\t"},
                                           {"  \tx", 4, "  \tx"},
                                           {"   ", 4, ""},
                                           {"  x  ", 1, "\t\tx  "},
                                           {"   x", 0, "   x"},
                                           {"", 4, ""}}) {
        char out[64];
        uint32_t n = compressIndent(out, c.in.data(), uint32_t(c.in.size()), c.width);
        EXPECT_EQ(std::string(out, n), c.out) << '"' << c.in << "\" width " << c.width;
    }
    Window* w = openText({"abc  ", "\t \t", "   "});
    EXPECT_EQ(trimmedLength(w->file->firstLine), 3u);
    EXPECT_EQ(trimmedLength(w->file->firstLine->next), 3u);   // a tab counts as text
    EXPECT_EQ(trimmedLength(w->file->lastLine), 0u);
}

TEST_F(Saving, StrippingShortensTheLinesInMemory) {
    Window* w = openText({"abc  ", "x\t", ""});
    w->file->changeState = 1;
    settings.stripTrailing = 1;
    ASSERT_EQ(saveFile(w).status, SaveStatus::Saved);
    EXPECT_EQ(w->file->firstLine->length, 3u);
    EXPECT_EQ(lines(), (std::vector<std::string>{"abc", "x\t", ""}));
    expectInvariants();
}

TEST_F(Saving, FilesKeepTheirOwnLineEnd) {
    struct Case {
        const char* name;
        const char* disk;
        const char* saved;   // after line 1 became "A"
    };
    const std::vector<Case> cases = {
        {"lf.c", "a\nb\n", "A\nb\n"},
        {"crlf.c", "a\r\nb\r\n", "A\r\nb\r\n"},
        {"mixed.c", "a\r\nb\nc\n", "A\r\nb\nc\n"},       // each line keeps its own
        {"noend.c", "a\nb", "A\nb\n"},                   // saved with a final line end
    };
    std::vector<std::string> args;
    for (const Case& c : cases) args.push_back(writeFile(c.name, c.disk));
    start(args);
    Window* w = currentWindow;
    for (const Case& c : cases) {
        ASSERT_EQ(std::string(w->file->name), path(c.name));
        if (w->file->flags & FileNotLoaded) {
            ASSERT_EQ(loadFile(w, 0, w->flags).result, ResultDone);
        }
        replaceLine(w, 1, "A");
        ASSERT_EQ(saveFile(w).status, SaveStatus::Saved) << c.name;
        EXPECT_EQ(readFile(c.name), c.saved) << c.name;
        w = w->nextScreen;
    }
}

// A file of mixed line ends, edited with the keys and saved: every line keeps the end it was
// read with; a line split in two gives both halves its end, a join keeps the lower line's (the
// end that stays in the text), and lines put in take the end of the line they go above. A line
// without an end of its own (the last, unended) takes the first line's.
TEST_F(Saving, EachLineKeepsItsOwnEnd) {
    const uint32_t kAltD = altLetterKey('D'), kAltL = altLetterKey('L'), kAltI = altLetterKey('I');
    constexpr uint32_t kCtlU = 0x15;
    struct Case {
        const char* what;
        std::string disk;
        std::vector<uint32_t> keys;
        std::string saved;
    };
    const std::vector<Case> cases = {
        {"line 1 edited", "one\r\ntwo\nthree\r\nfour\n", {'X'}, "Xone\r\ntwo\nthree\r\nfour\n"},
        {"the first line in LF", "one\ntwo\r\nthree\n", {'X'}, "Xone\ntwo\r\nthree\n"},
        {"an unended last line", "a\nb\r\nc", {KeyDown, KeyDown, 'X'}, "a\nb\r\nXc\n"},
        {"a CR LF line split", "ab\r\ncd\n", {KeyRight, KeyEnter}, "a\r\nb\r\ncd\n"},
        {"an LF line split", "ab\r\ncd\n", {KeyDown, KeyRight, KeyEnter}, "ab\r\nc\nd\n"},
        {"a new line after a CR LF line", "ab\ncd\r\n", {KeyDown, KeyEnd, KeyEnter, 'x'},
         "ab\ncd\r\nx\r\n"},
        {"joined by Backspace", "ab\r\ncd\nef\r\n", {KeyDown, KeyBackspace}, "abcd\nef\r\n"},
        {"joined by Del", "ab\r\ncd\nef\r\n", {KeyEnd, KeyDel}, "abcd\nef\r\n"},
        {"a line deleted", "a\r\nb\nc\r\n", {KeyDown, kAltD}, "a\r\nc\r\n"},
        {"a deleted line undone", "a\r\nb\nc\r\n", {KeyDown, kAltD, kCtlU, kCtlU}, "a\r\nb\nc\r\n"},
        {"a line block pasted", "a\r\nb\nc\r\n", {KeyDown, kAltL, 'c', KeyDown, kAltI},
         "a\r\nb\nb\r\nc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        buildDefaultBindings();
        std::string file = writeFile("m.txt", c.disk);
        ASSERT_EQ(start({file}), -1);
        keys({});
        for (uint32_t k : c.keys) headlessQueueKey(k);
        run();
        ASSERT_EQ(saveFile(currentWindow).status, SaveStatus::Saved);
        EXPECT_EQ(readFile("m.txt"), c.saved);
        expectInvariants();
    }
}

TEST_F(Saving, BackupNames) {
    EXPECT_STREQ(backupName("/src/main.c"), "/src/main.c.bak");
    EXPECT_STREQ(backupName("/src.old/Makefile"), "/src.old/Makefile.bak");

    writeFile("main.c", "old c\n");
    writeFile("main.h", "old h\n");
    Window* c = openText({"new c", ""}, "main.c");
    settings.createBak = 0;
    c->file->changeState = 1;
    ASSERT_EQ(saveFile(c).status, SaveStatus::Saved);
    EXPECT_FALSE(exists("main.c.bak"));

    settings.createBak = 1;
    replaceLine(c, 1, "newer c");
    ASSERT_EQ(saveFile(c).status, SaveStatus::Saved);
    replaceLine(c, 1, "newest c");
    ASSERT_EQ(saveFile(c).status, SaveStatus::Saved);
    Window* h = addScreenWith({"new h", ""}, path("main.h"));
    h->file->changeState = 1;
    ASSERT_EQ(saveFile(h).status, SaveStatus::Saved);
    EXPECT_EQ(readFile("main.c"), "newest c\n");
    EXPECT_EQ(readFile("main.c.bak"), "newer c\n");   // the version before the last save
    EXPECT_EQ(readFile("main.h"), "new h\n");
    EXPECT_EQ(readFile("main.h.bak"), "old h\n");     // side by side with main.c's
}

TEST_F(Saving, ThroughASymbolicLink) {
    writeFile("real.c", "old\n");
    ASSERT_EQ(symlink("real.c", path("link.c").c_str()), 0);
    Window* w = openText({"new", ""}, "link.c");
    w->file->changeState = 1;
    ASSERT_EQ(saveFile(w).status, SaveStatus::Saved);
    struct stat st;
    ASSERT_EQ(lstat(path("link.c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile("real.c"), "new\n");
}

TEST_F(Saving, SaveFileUnderItsOwnName) {
    Window* w = openText({"x", ""});
    Window* sibling = addScreenWith({}, path("other.c"));
    replaceLine(w, 1, "edited");

    scriptCommands({NewLine});   // the prompt offers the window's own name
    command(SaveFile);
    EXPECT_EQ(readFile("text.c"), "edited\n");
    EXPECT_EQ(w->file->changeState, 2);
    EXPECT_EQ(sibling->file->changeState, 2);   // another file: untouched

    scriptCommands({NewLine});
    command(SaveFile);
    EXPECT_TRUE(messageIs("No Changes"));

    // The same file by a relative name is the window's own file, not a copy.
    replaceLine(w, 1, "again");
    scriptName("text.c");
    command(SaveFile);
    EXPECT_EQ(readFile("text.c"), "again\n");
    EXPECT_EQ(w->file->changeState, 2);
    EXPECT_EQ(std::string(w->file->name), path("text.c"));
}

TEST_F(Saving, SaveFileUnderAnotherNameWritesACopy) {
    writeFile("text.c", "on disk\n");
    Window* w = openText({"edited", ""});
    w->file->changeState = 1;
    scriptName(path("copy.c"));
    command(SaveFile);
    EXPECT_EQ(readFile("copy.c"), "edited\n");
    EXPECT_EQ(readFile("text.c"), "on disk\n");
    EXPECT_EQ(std::string(w->file->name), path("text.c"));
    EXPECT_EQ(w->file->changeState, 1);   // its own file still lacks the edits

    // An unchanged window can be copied too.
    w->file->changeState = 2;
    scriptName(path("copy2.c"));
    command(SaveFile);
    EXPECT_EQ(readFile("copy2.c"), "edited\n");
    EXPECT_EQ(w->file->changeState, 2);
}

TEST_F(Saving, SaveFileOverAnExistingFileAsksFirst) {
    writeFile("copy.c", "keep\n");
    Window* w = openText({"edited", ""});
    w->file->changeState = 1;
    scriptName(path("copy.c"));
    scriptMore({'N'});
    command(SaveFile);
    EXPECT_EQ(readFile("copy.c"), "keep\n");
    EXPECT_EQ(scriptLeft(), 0u);

    scriptName(path("copy.c"));
    scriptMore({'Y'});
    command(SaveFile);
    EXPECT_EQ(readFile("copy.c"), "edited\n");
    EXPECT_EQ(w->file->changeState, 1);
}

TEST_F(Saving, SaveFileClassifiesTheNameItWrites) {
    // "gone/.." leads nowhere on disk, but the name written is the existing copy.c beside it.
    writeFile("copy.c", "keep\n");
    Window* w = openText({"edited", ""});
    w->file->changeState = 1;
    scriptName("gone/../copy.c");
    scriptMore({'N'});
    command(SaveFile);
    EXPECT_EQ(readFile("copy.c"), "keep\n");
    EXPECT_EQ(scriptLeft(), 0u) << "the overwrite question was not asked";
    EXPECT_TRUE(messageIs("Command aborted")) << message();
}

TEST_F(Saving, SaveFileRefusals) {
    Window* w = openText({"x", ""});
    w->file->changeState = 1;
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    scriptName(path("sub"));   // a directory
    command(SaveFile);
    EXPECT_TRUE(messageIs("Read only or bad file name"));
    EXPECT_EQ(std::string(w->file->name), path("text.c"));

    if (geteuid() != 0) {
        writeFile("locked.c", "locked\n");
        chmod(path("locked.c").c_str(), 0444);
        scriptName(path("locked.c"));
        command(SaveFile);
        EXPECT_TRUE(messageIs("Read only or bad file name"));
        EXPECT_EQ(readFile("locked.c"), "locked\n");
    }

    scriptCommands({Abort});
    command(SaveFile);
    EXPECT_EQ(std::string(w->file->name), path("text.c"));
    EXPECT_FALSE(exists("text.c"));

    // A read-only window does nothing and asks nothing.
    w->flags |= WinReadOnly;
    scriptCommands({NewLine});
    command(SaveFile);
    EXPECT_EQ(scriptLeft(), 1u);
    EXPECT_FALSE(exists("text.c"));
    EXPECT_EQ(w->file->changeState, 1);
}

TEST_F(Saving, QuickSave) {
    Window* w = openText({"x", ""});
    command(QuickSave);
    EXPECT_TRUE(messageIs("No Changes"));
    EXPECT_FALSE(exists("text.c"));

    replaceLine(w, 1, "quick");
    command(QuickSave);
    EXPECT_EQ(readFile("text.c"), "quick\n");
    EXPECT_EQ(w->file->changeState, 2);
}

// --- failures -------------------------------------------------------------------------------

TEST_F(Saving, FailuresKeepTheFileAndTheChangedState) {
    struct Case {
        const char* what;
        const char* name;
        const char* reason;
        bool needsUser;   // permissions do not stop root
        int fault = 0;    // every change below the file's directory fails with this
    };
    ASSERT_EQ(mkdir(path("gone").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("ro").c_str(), 0755), 0);
    writeFile("big.c", "old big\n");
    writeFile("ro/x.c", "old ro\n");
    chmod(path("ro/x.c").c_str(), 0444);
    chmod(path("ro").c_str(), 0555);
    const std::vector<Case> cases = {
        {"file size limit", "big.c", "File too large", false},
        {"directory removed", "gone/x.c", "No such file or directory", false},
        {"new file, directory not writable", "ro/new.c", "Permission denied", true},
        {"read-only file, directory not writable", "ro/x.c", "Permission denied", true},
        {"read-only file system", "big.c", "Read-only file system", false, EROFS},
    };
    openText({""}, "start.c");
    ASSERT_EQ(rmdir(path("gone").c_str()), 0);
    for (const Case& c : cases) {
        if (c.needsUser && geteuid() == 0) continue;
        std::string before = exists(c.name) ? readFile(c.name) : "<none>";
        Window* w = addScreenWith({repeat('q', 20000), "b", ""}, path(c.name));
        w->file->changeState = 1;
        bool ok;
        if (c.fault) fileInjectFault(FileStep::Change, c.fault, dir.c_str());
        {
            ScopedFileSizeLimit limit(4096);
            ok = saveFile(w).status == SaveStatus::Saved;
        }
        fileClearFaults();
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(w->file->changeState, 1) << c.what;
        EXPECT_EQ(exists(c.name) ? readFile(c.name) : "<none>", before) << c.what;
        EXPECT_TRUE(messageIs("Cannot save ")) << c.what << ": " << message();
        EXPECT_NE(message().find(std::string(c.name) + ": " + c.reason), std::string::npos)
            << c.what << ": " << message();
    }
    EXPECT_EQ(listNames(dir), (std::vector<std::string>{"big.c", "ro"}));
    EXPECT_EQ(listNames(path("ro")), (std::vector<std::string>{"x.c"}));
}

// On a file system mounted read-only no one can write the file: Y to the writable question says
// why, and the window becomes editable all the same, so that the text can be saved elsewhere.
TEST_F(Saving, AReadOnlyFileSystemSaysSoAndTheTextCanBeSavedElsewhere) {
    ASSERT_EQ(mkdir(path("ro").c_str(), 0755), 0);
    std::string file = writeFile("ro/x.c", "abc\n");
    fileInjectFault(FileStep::Change, EROFS, path("ro").c_str());
    text("xy");   // typing asks the writable question; Y answers it
    ASSERT_EQ(start({file}), -1);
    Window* w = currentWindow;
    EXPECT_FALSE(w->flags & WinReadOnly);
    EXPECT_TRUE(messageIs("Read-only file system: save the text elsewhere.")) << message();
    EXPECT_EQ(lineText(1), "xabc");
    EXPECT_EQ(modeOf(file), mode_t(0644));

    EXPECT_EQ(saveFile(w).status, SaveStatus::Failed);
    EXPECT_TRUE(messageWithName("Cannot save ", file, ": Read-only file system")) << message();
    EXPECT_EQ(readFile("ro/x.c"), "abc\n");
    EXPECT_EQ(w->file->changeState, 1);

    scriptName(path("elsewhere.c"));
    command(SaveFile);
    EXPECT_EQ(readFile("elsewhere.c"), "xabc\n");
    EXPECT_EQ(listNames(path("ro")), std::vector<std::string>{"x.c"});

    // Other refusals keep the window read-only, as before.
    restart();
    chmod(file.c_str(), 0444);
    fileClearFaults();
    fileInjectFault(FileStep::Change, EPERM, file.c_str());
    text("xy");
    ASSERT_EQ(start({file}), -1);
    EXPECT_TRUE(currentWindow->flags & WinReadOnly);
    EXPECT_TRUE(messageIs("opening file.")) << message();
    EXPECT_EQ(lineText(1), "abc");
}

TEST_F(Saving, FailedSaveKeepsTrailingSpacesInMemory) {
    settings.stripTrailing = 1;
    Window* w = openText({"abc  ", ""}, "gone/x.c");
    w->file->changeState = 1;
    SaveResult r = saveFile(w);
    EXPECT_EQ(r.status, SaveStatus::Failed);
    EXPECT_EQ(r.error, ENOENT);
    EXPECT_EQ(lines(), (std::vector<std::string>{"abc  ", ""}));
}

TEST_F(Saving, LongNameStillShowsTheReason) {
    std::string name = "gone/" + repeat('n', 150) + ".c";
    Window* w = openText({"x", ""}, name);
    w->file->changeState = 1;
    EXPECT_EQ(saveFile(w).status, SaveStatus::Failed);
    std::string r = message();
    EXPECT_TRUE(messageIs("Cannot save ...")) << r;
    EXPECT_NE(r.find("nnn.c: No such file or directory"), std::string::npos) << r;
}

TEST_F(Saving, TheReasonStaysReadableUnderTheStatusFields) {
    // "Cannot save NAME: REASON" with a long name: the name gives way, from the left, so the
    // reason ends before the status fields, which are drawn over the rest of the row.
    ASSERT_TRUE(buildDefaultBindings());
    std::string name = "gone/" + repeat('d', 40) + "/big.txt";
    Window* w = openText({"x", ""}, name);
    w->file->changeState = 1;
    keys({KeyCtlF1 + 0x100});   // Ctl-F2: QuickSave
    run();
    EXPECT_TRUE(messageWithName("Cannot save ", path(name), ": No such file or directory"));
    EXPECT_EQ(message().substr(54, 6), "[...i]");   // the fields were drawn after it
}

TEST_F(Saving, ABackupThatCannotBeMadeIsSaid) {
    // The .bak cannot be made (a directory holds its name): the save itself goes on.
    ASSERT_TRUE(buildDefaultBindings());
    settings.createBak = 1;
    writeFile("t.c", "old\n");
    ASSERT_EQ(mkdir(path("t.c.bak").c_str(), 0755), 0);
    Window* w = openText({"new", ""}, "t.c");
    w->file->changeState = 1;
    keys({KeyCtlF1 + 0x100});
    run();
    EXPECT_EQ(readFile("t.c"), "new\n");
    EXPECT_EQ(w->file->changeState, 2);
    EXPECT_TRUE(messageWithName("Saved ", path("t.c"), "; no backup: Is a directory"));
    w->file->changeState = 1;
    SaveResult r = saveFile(w);
    EXPECT_EQ(r.status, SaveStatus::Saved);
    EXPECT_EQ(r.backupError, EISDIR);
    // At exit the same is said on the normal screen, and the editor ends.
    replaceLine(w, 1, "newer");
    scriptCommands({});
    EXPECT_EQ(command(SaveAll), ResultQuit);
    EXPECT_EQ(readFile("t.c"), "newer\n");
    EXPECT_NE(normalScreen().find("\r\n(OS) Saved " + path("t.c") + "; no backup: Is a directory"),
              std::string::npos)
        << normalScreen();
    // Once the .bak can be made again, nothing is said.
    restart();
    ASSERT_EQ(rmdir(path("t.c.bak").c_str()), 0);
    settings.createBak = 1;
    w = openText({"newest", ""}, "t.c");
    settings.createBak = 1;
    w->file->changeState = 1;
    command(QuickSave);
    EXPECT_EQ(readFile("t.c.bak"), "newer\n");
    EXPECT_EQ(message().find("no backup"), std::string::npos) << message();
}

TEST_F(Saving, NoMemoryForTheBufferStillWritesTheFileWhole) {
    // The save's own buffer cannot be had: a small block of its own takes its place, so the
    // text is written as it always is, in smaller writes (lines longer than the block go out
    // straight from the line).
    settings.createBak = 0;
    std::vector<std::string> text;
    std::string want;
    for (int i = 0; i < 3000; i++) {
        text.push_back(i % 100 == 7 ? repeat('L', 9000) : "line " + std::to_string(i));
        want += text.back() + "\n";
    }
    text.push_back("");
    Window* w = openText(text, "oom.c");
    for (bool starved : {false, true}) {
        SCOPED_TRACE(starved ? "no memory at all" : "memory");
        std::remove(path("oom.c").c_str());
        w->file->changeState = 1;
        long before = memFailuresInjected();
        if (starved) memFailAfter(0, true);
        SaveResult r = saveFile(w);
        memFailNever();
        EXPECT_EQ(memFailuresInjected() > before, starved);
        EXPECT_EQ(r.status, SaveStatus::Saved) << saveFailureReason(r);
        EXPECT_EQ(w->file->changeState, 2);
        EXPECT_EQ(readFile("oom.c"), want);
    }
}

// --- saving at exit -------------------------------------------------------------------------

TEST_F(Saving, SavePromptAsksForEachChangedFile) {
    writeFile("a.c", "old a\n");
    writeFile("b.c", "old b\n");
    Window* a = openText({"one", ""}, "a.c");
    Window* b = addScreenWith({"two", ""}, path("b.c"));
    Window* unchanged = addScreenWith({"three", ""}, path("c.c"));
    (void)unchanged;
    a->file->changeState = b->file->changeState = 1;
    scriptCommands({'x', 'N', 'Y'});   // a key that is no answer beeps and is ignored
    EXPECT_EQ(command(SavePrompt), ResultQuit);
    // Screens are visited from the one after the current window: b.c first, c.c is unchanged.
    std::string expected = "\r\n(OS) Save " + path("b.c") + " (Y,N)\r(OS) Not Saved \xCD\xCD\x10 " +
                           path("b.c") + "\r\n(OS) Save " + path("a.c") + " (Y,N)\r(OS) Saving " +
                           "\xCD\xCD\xCD\xCD\xCD\x10 " + path("a.c");
    EXPECT_NE(normalScreen().find(expected), std::string::npos) << normalScreen();
    EXPECT_EQ(readFile("b.c"), "old b\n");
    EXPECT_EQ(readFile("a.c"), "one\n");
    EXPECT_FALSE(exists("c.c"));
}

TEST_F(Saving, EscAtAnExitQuestionStopsTheExit) {
    writeFile("a.c", "old a\n");
    writeFile("b.c", "old b\n");
    writeFile("c.c", "old c\n");
    Window* a = openText({"one", ""}, "a.c");
    Window* b = addScreenWith({"two", ""}, path("b.c"));
    Window* c = addScreenWith({"three", ""}, path("c.c"));
    a->file->changeState = b->file->changeState = c->file->changeState = 1;
    // Questions come for b.c, c.c, a.c: Y for b.c, then Esc.
    scriptCommands({'Y', Abort});
    EXPECT_EQ(command(SavePrompt), ResultDone);
    EXPECT_EQ(currentWindow, a);   // back on the editor screen
    EXPECT_EQ(readFile("b.c"), "two\n");
    EXPECT_EQ(b->file->changeState, 2);
    EXPECT_EQ(readFile("c.c"), "old c\n");
    EXPECT_EQ(c->file->changeState, 1);
    EXPECT_EQ(a->file->changeState, 1);
    EXPECT_NE(normalScreen().find("\r(OS) Cancelled \xCD\xCD\x10 " + path("c.c")), std::string::npos)
        << normalScreen();
    EXPECT_EQ(normalScreen().find("Save " + path("a.c")), std::string::npos);   // not asked
    EXPECT_TRUE(messageIs("Command aborted")) << message();
    expectInvariants();
}

TEST_F(Saving, SaveAllWritesEveryChangedFileOnce) {
    for (uint32_t code : {SaveAll, SaveAllOnExit}) {
        Window* a = openText({"one", ""}, "a.c");
        Window* b = addScreenWith({"two", ""}, path("b.c"));
        // A second window on a.c, sharing its lines.
        Window* a2 = addScreenWith({}, path("a.c"));
        freeLineList(a2->file->firstLine);
        shareFileRecord(a2, a->file);
        a2->curLine = a->file->firstLine;
        a->file->changeState = b->file->changeState = 1;
        scriptCommands({});
        size_t before = normalScreen().size();
        EXPECT_EQ(command(code), ResultQuit);
        std::string said = normalScreen().substr(before);
        EXPECT_EQ(said, "\r\n\r(OS) Saving \xCD\xCD\xCD\xCD\xCD\x10 " + path("b.c") +
                            "\r\n\r(OS) Saving \xCD\xCD\xCD\xCD\xCD\x10 " + path("a.c"))
            << std::hex << code;
        EXPECT_EQ(readFile("a.c"), "one\n");
        EXPECT_EQ(readFile("b.c"), "two\n");
        restart();
        unlink(path("a.c").c_str());
        unlink(path("b.c").c_str());
    }
}

TEST_F(Saving, SaveNoneWritesNothing) {
    Window* a = openText({"one", ""}, "a.c");
    a->file->changeState = 1;
    EXPECT_EQ(command(SaveNone), ResultQuit);
    EXPECT_FALSE(exists("a.c"));
    EXPECT_EQ(currentWindow, shellWindow);
}

TEST_F(Saving, FailedSaveAtExitReturnsToTheEditor) {
    for (uint32_t code : {SaveAll, SaveAllOnExit, SavePrompt}) {
        Window* w = openText({"lost?", ""}, "gone/x.c");
        Window* b = addScreenWith({"fine", ""}, path("b.c"));
        Window* c = addScreenWith({"declined", ""}, path("c.c"));
        w->file->changeState = b->file->changeState = c->file->changeState = 1;
        // Order of the questions: b.c, c.c, then the current window's gone/x.c.
        scriptCommands({'Y', 'N', 'Y'});
        EXPECT_EQ(command(code), ResultDone) << std::hex << code;
        EXPECT_EQ(currentWindow, w);
        EXPECT_EQ(w->file->changeState, 1);
        EXPECT_EQ(b->file->changeState, 2);
        EXPECT_EQ(readFile("b.c"), "fine\n");
        if (code == SavePrompt) {
            EXPECT_EQ(c->file->changeState, 1);   // answered N: still to be saved
            EXPECT_FALSE(exists("c.c"));
        }
        EXPECT_NE(normalScreen().find("\r\n(OS) Cannot save " + path("gone/x.c") +
                                      ": No such file or directory"),
                  std::string::npos)
            << normalScreen();
        EXPECT_TRUE(messageIs("Cannot save ")) << message();
        expectInvariants();
        restart();
        unlink(path("b.c").c_str());
        unlink(path("c.c").c_str());
    }
}

TEST_F(Saving, AltXZThatCannotSaveKeepsTheEditorRunning) {
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    std::string file = writeFile("sub/a.c", "a\n");
    ASSERT_EQ(start({file}), -1);   // started, then waited for keys
    replaceLine(currentWindow, 1, "xa");
    ASSERT_EQ(rmdir(path("sub").c_str()), -1);   // not empty: remove it with its file
    unlink(file.c_str());
    ASSERT_EQ(rmdir(path("sub").c_str()), 0);
    keys({altLetterKey('X'), 'Z'});
    EXPECT_EQ(run(), -1);   // the editor did not end
    EXPECT_NE(currentWindow, shellWindow);
    EXPECT_EQ(currentWindow->file->changeState, 1);
    EXPECT_NE(normalScreen().find("(OS) Cannot save " + file), std::string::npos) << normalScreen();
    EXPECT_TRUE(messageIs("Cannot save ")) << message();

    // Once the directory is back, the same keys save and end the editor.
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    keys({altLetterKey('X'), 'Z'});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(readFile("sub/a.c"), "xa\n");
}

TEST_F(Saving, FileThatCouldNotBeReadIsNeverWrittenOver) {
    // Two ways a file that is there, whole, goes unread: its open fails for want of a
    // descriptor (ReadNext), or memory runs out while its deferred load runs at idle.
    for (bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred load out of memory" : "open failed");
        writeFile("data.c", "precious\n");
        Window* n = nullptr;
        if (deferred) {
            writeFile("a.c", "a\n");
            ASSERT_EQ(start({"a.c", "data.c"}), -1);
            command(NextScreen);
            n = currentWindow;
            ASSERT_TRUE(n->file->flags & FileNotLoaded);
            memFailAfter(0);   // the load's first allocation; the empty line after it succeeds
            idleRefresh();
            memFailNever();
            ASSERT_EQ(n->file->lineCount, 1u);
        } else {
            openText({"x", ""});
            scriptName(path("data.c"));
            struct rlimit saved;
            getrlimit(RLIMIT_NOFILE, &saved);
            int next = open("/dev/null", O_RDONLY);   // the lowest free descriptor
            close(next);
            struct rlimit low = saved;
            low.rlim_cur = rlim_t(next);
            setrlimit(RLIMIT_NOFILE, &low);
            command(ReadNext);
            setrlimit(RLIMIT_NOFILE, &saved);
            n = currentWindow;
            EXPECT_TRUE(messageWithName("Cannot read ", path("data.c"), ": Too many open files"));
        }
        ASSERT_TRUE(n->flags & WinReadOnly);
        settings.createBak = 0;

        // The read-only question keeps it read-only.
        scriptCommands({'Y'});
        command('z');
        EXPECT_TRUE(n->flags & WinReadOnly);
        EXPECT_EQ(n->file->changeState, 2);
        // Even made writable some other way and typed in, no save of its own replaces it.
        n->flags &= ~WinReadOnly;
        command('z');
        ASSERT_EQ(n->file->changeState, 1);
        command(QuickSave);
        EXPECT_TRUE(messageIs("Cannot save ")) << message();
        EXPECT_EQ(readFile("data.c"), "precious\n");
        EXPECT_EQ(n->file->changeState, 1);
        scriptCommands({});
        EXPECT_EQ(command(SaveAll), ResultDone);   // the editor does not end
        EXPECT_EQ(readFile("data.c"), "precious\n");

        // A copy under another name is still possible.
        scriptName(path("copy.c"));
        command(SaveFile);
        EXPECT_EQ(readFile("copy.c"), "z");
        EXPECT_EQ(readFile("data.c"), "precious\n");
        expectInvariants();
        restart();
        unlink(path("copy.c").c_str());
    }
}

namespace {
constexpr uint32_t kQuickSaveKey = KeyCtlF1 + 0x100;   // Ctl-F2

// Sets access and modification time to a whole second with no fraction, so a test can choose times
// that surely differ and need not wait for the clock.
void setModified(const std::string& path, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Opening with "wb" empties and refills an existing file in place, so it remains the same file on
// disk. Only the rename case below swaps in a different one.
void putFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Ways another program changes the file at `file` that the editor has open.
struct DiskChange {
    const char* what;
    // A plain function pointer suffices because the lambdas capture nothing; that is also why they
    // get the full path as an argument and use putFile.
    void (*change)(const std::string& file);
};
}  // namespace

TEST_F(Saving, AFileChangedOnDiskIsOverwrittenOnlyWhenTheUserSaysSo) {
    const DiskChange changes[] = {
        {"rewritten", [](const std::string& f) { putFile(f, "theirs, longer\n"); }},
        {"touched: same size, another time",
         [](const std::string& f) {
             putFile(f, "oth\n");
             setModified(f, 1000000);
         }},
        {"replaced by another file of the same size and time",
         [](const std::string& f) {
             struct stat st;
             stat(f.c_str(), &st);
             putFile(f + ".new", "old\n");
             struct timespec times[2] = {st.st_atim, st.st_mtim};
             utimensat(AT_FDCWD, (f + ".new").c_str(), times, 0);
             rename((f + ".new").c_str(), f.c_str());
         }},
    };
    for (const DiskChange& c : changes) {
        SCOPED_TRACE(c.what);
        writeFile("a.c", "old\n");
        setModified(path("a.c"), 2000000);
        text("x");
        EXPECT_EQ(start({"a.c"}), -1);
        c.change(path("a.c"));
        const std::string theirs = readFile("a.c");
        EXPECT_EQ(runKeys({kQuickSaveKey}), -1);   // the question waits
        EXPECT_TRUE(messageIs(path("a.c") + " changed on disk since it was read. Overwrite (Y,N)?"))
            << message();
        EXPECT_EQ(runKeys({kQuickSaveKey, 'n'}), -1);
        EXPECT_EQ(readFile("a.c"), theirs);
        EXPECT_EQ(currentWindow->file->changeState, 1);
        EXPECT_TRUE(messageWithName("Not saved: ", path("a.c"), " changed on disk")) << message();
        EXPECT_EQ(runKeys({kQuickSaveKey, 'y'}), -1);
        EXPECT_EQ(readFile("a.c"), "xold\n");
        EXPECT_EQ(currentWindow->file->changeState, 2);
        // What this editor wrote is what it compares with next: no question.
        EXPECT_EQ(runKeys({'1', kQuickSaveKey}), -1);
        EXPECT_EQ(readFile("a.c"), "x1old\n");
        expectInvariants();
        restart();
    }
}

TEST_F(Saving, AFileCreatedOrRemovedBehindTheEditorsBack) {
    // Created where there was none when it was opened: someone else's file now, so ask.
    text("mine");
    EXPECT_EQ(start({"new.c"}), -1);
    writeFile("new.c", "theirs\n");
    EXPECT_EQ(runKeys({kQuickSaveKey, 'n'}), -1);
    EXPECT_EQ(readFile("new.c"), "theirs\n");
    EXPECT_EQ(currentWindow->file->changeState, 1);
    // Removed meanwhile: nothing on disk could be lost, so the save just writes.
    unlink(path("new.c").c_str());
    EXPECT_EQ(runKeys({kQuickSaveKey}), -1);
    EXPECT_EQ(readFile("new.c"), "mine");
    EXPECT_EQ(currentWindow->file->changeState, 2);
}

TEST_F(Saving, AFileChangedOnDiskAtExitIsAskedForAndNKeepsTheEditor) {
    writeFile("a.c", "old\n");
    writeFile("b.c", "b\n");
    text("x");
    // F10 moves on to the next screen, so x is typed into a.c and y into b.c, and both files have
    // edits to save at exit.
    headlessQueueKey(KeyF10);
    text("y");
    EXPECT_EQ(start({"a.c", "b.c"}), -1);
    writeFile("a.c", "theirs\n");
    // Only a.c differs from what was read, so there is a single question and a single n. Declining
    // it keeps the editor running, as a failed save does.
    EXPECT_EQ(runKeys({altLetterKey('x'), 'z', 'n'}), -1);
    EXPECT_EQ(readFile("a.c"), "theirs\n");
    EXPECT_EQ(readFile("b.c"), "yb\n");   // the others are saved all the same
    std::string shown = normalScreen();
    EXPECT_NE(shown.find("\r\n(OS) " + path("a.c") +
                         " changed on disk since it was read. Overwrite (Y,N)?"
                         "\r\n(OS) Not Saved \xCD\xCD\x10 " + path("a.c")),
              std::string::npos)
        << shown;
    // Back in the editor, a.c still to be saved.
    EXPECT_TRUE(platformOnEditorScreen() || currentWindow != shellWindow);
    EXPECT_TRUE(messageWithName("Not saved: ", path("a.c"), " changed on disk")) << message();
    // b.c was saved in the first attempt, which leaves a.c as the only file to ask about; y
    // overwrites it and the editor ends with 0.
    EXPECT_EQ(runKeys({altLetterKey('x'), 'z', 'y'}), 0);
    EXPECT_EQ(readFile("a.c"), "xold\n");
}
