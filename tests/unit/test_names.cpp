// File names: normalisation, classes, attributes, checked opening, PATH and wildcards.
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
#include "files/names.h"
#include "platform/fileio.h"
#include "scenario.h"
#include "platform/headless.h"

namespace {
// Resolves symbolic links, because names that have been normalised carry the real path and would
// differ from dir wherever dir is reached through a link. When realpath fails, the name comes back
// unchanged.
std::string realDir(const std::string& d) {
    char buf[PATH_MAX];
    return realpath(d.c_str(), buf) ? buf : d;
}

// Expects a slash in p, since without one rfind gives npos and the whole string is returned. For
// "/t1" the result is "", so adding "/y.c" still gives the right name under the root.
std::string parentOf(const std::string& p) { return p.substr(0, p.rfind('/')); }

// All the names one pattern expands to.
std::vector<std::string> expansion(const std::string& pattern) {
    std::vector<std::string> out;
    static char buf[kNameMax];
    // A first argument of 1 starts an expansion and 0 asks for its next name. Each name is copied
    // into the vector before the next call can overwrite buf. The limit of 100 turns an expansion
    // that never ends into a failed comparison instead of a hang.
    for (char* m = expandWildcard(1, pattern.c_str(), buf); m && out.size() < 100;
         m = expandWildcard(0, pattern.c_str(), buf))
        out.push_back(m);
    return out;
}
}  // namespace

using Names = Scenario;

// Runs each name twice, through a window and as a bare string, and expects the same result, so the
// two entry points cannot drift apart.
TEST_F(Names, SetFileNameNormalises) {
    const std::string base = realDir(dir);
    mkdir(path("sub").c_str(), 0755);
    mkdir(path("home").c_str(), 0755);
    ASSERT_EQ(symlink("sub", path("lnk").c_str()), 0);
    // HOME is given through dir, not base, yet the expected name lies under base: a name made from
    // "~/" has to pass through the real-path step as well.
    ScopedEnv home("HOME", dir + "/home");
    // Where a directory does not exist, ".." has to be worked out on the text alone: in
    // "missing/../q/./r.c" the first two parts cancel and "./" drops out, leaving q/r.c under
    // base, though neither missing nor q is there.
    struct {
        const char* given;
        std::string expected;
    } cases[] = {
        {"foo.c", base + "/foo.c"},
        {"sub/Foo.C", base + "/sub/Foo.C"},            // case is kept
        {"./sub/./z.c", base + "/sub/z.c"},
        {"sub//../sub/w.c", base + "/sub/w.c"},
        {"../y.c", parentOf(base) + "/y.c"},
        {"lnk/x.c", base + "/sub/x.c"},                // the directory's real path
        {"~/h.c", base + "/home/h.c"},
        {"missing/x.c", base + "/missing/x.c"},        // kept as given, made absolute
        {"missing/../q/./r.c", base + "/q/r.c"},
        {"/no/such//dir/../f.c", "/no/such/f.c"},
        {"/f.c", "/f.c"},
        {"-Rx.c", base + "/-Rx.c"},                    // not an option word: no separator
    };
    for (auto& c : cases) {
        // A zeroed record and window for each case, so neither a name nor a flag from the case
        // before can make this one pass.
        FileRecord file{};
        Window w{};
        w.file = &file;
        char name[kNameMax];
        std::snprintf(name, sizeof name, "%s", c.given);
        EXPECT_EQ(setFileName(&w, name), 1) << c.given;
        EXPECT_EQ(std::string(w.file->name), c.expected) << c.given;
        EXPECT_EQ(std::string(name), c.expected) << c.given;   // written back
        // Holds for "-Rx.c" too: without a space after the letters they belong to the name and
        // must set no flag.
        EXPECT_EQ(w.flags, 0u) << c.given;
        // The same on the string alone, with no window.
        std::snprintf(name, sizeof name, "%s", c.given);
        EXPECT_TRUE(normaliseName(name)) << c.given;
        EXPECT_EQ(std::string(name), c.expected) << c.given;
    }
}

TEST_F(Names, NormaliseNameDropsTheOptionWordAndKeepsWhatDoesNotFit) {
    const std::string base = realDir(dir);
    mkdir(path("home").c_str(), 0755);
    ScopedEnv home("HOME", dir + "/home");
    // Fits the buffer with 10 bytes to spare, even behind "-R ". Made absolute it needs base, a
    // slash and the closing zero as well, so it no longer fits once base has 9 characters or more.
    const std::string deep(kNameMax - 10, 'd');   // relative, but too long once made absolute
    struct {
        std::string given, expected;
        bool fits;
    } cases[] = {
        {"-R a.c", base + "/a.c", true},
        {"-RB ~/h.c", base + "/home/h.c", true},
        {"-b x/../a.c", base + "/a.c", true},
        {"-R " + deep, deep, false},
        {deep, deep, false},
    };
    for (auto& c : cases) {
        char name[kNameMax];
        std::snprintf(name, sizeof name, "%s", c.given.c_str());
        // A false result still leaves a usable string: the option word is gone, and the rest
        // stands as it was typed.
        EXPECT_EQ(normaliseName(name), c.fits) << c.given.substr(0, 20);
        EXPECT_EQ(std::string(name), c.expected) << c.given.substr(0, 20);
    }
}

// Letters count in either case and in either order, and a repeated one changes nothing more. With
// WinInsert set beforehand, "-RB" must end as WinReadOnly | WinBinary, so the B has to clear a
// flag as well as set one.
TEST_F(Names, SetFileNameTakesTheOptionWord) {
    const std::string base = realDir(dir);
    struct {
        const char* given;
        uint32_t flags;
    } cases[] = {
        {"-R a.c", WinInsert | WinReadOnly},
        {"-b a.c", WinBinary},                  // binary files start in overwrite mode
        {"-RB a.c", WinReadOnly | WinBinary},
        {"-br a.c", WinReadOnly | WinBinary},
        {"-RR a.c", WinInsert | WinReadOnly},
        {"a.c", WinInsert},
    };
    for (auto& c : cases) {
        FileRecord file{};
        Window w{};
        w.file = &file;
        // Set before the call, because a window starting at 0 could not show that "-b" takes
        // WinInsert away or that a plain name leaves it alone.
        w.flags = WinInsert;
        char name[kNameMax];
        std::snprintf(name, sizeof name, "%s", c.given);
        setFileName(&w, name);
        EXPECT_EQ(w.flags, c.flags) << c.given;
        EXPECT_EQ(std::string(w.file->name), base + "/a.c") << c.given;
    }
}

TEST_F(Names, TooLongANameIsKeptAsGiven) {
    std::string deep(kNameMax - 10, 'd');   // relative, but too long once made absolute
    FileRecord file{};
    Window w{};
    w.file = &file;
    char name[kNameMax];
    std::snprintf(name, sizeof name, "%s", deep.c_str());
    // The 0 is the one sign of trouble, as both the record and the buffer still receive the name.
    // A caller has to look at the result, not at the name.
    EXPECT_EQ(setFileName(&w, name), 0);
    EXPECT_EQ(std::string(w.file->name), deep);
    EXPECT_EQ(std::string(name), deep);
}

TEST_F(Names, CheckFileNameClasses) {
    writeFile("rw.c", "x");
    writeFile("ro.c", "x");
    chmod(path("ro.c").c_str(), 0444);
    mkdir(path("sub").c_str(), 0755);
    // Opening a fifo for reading normally waits for a writer, so a classification that opened the
    // file would stop the test here.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    // The link exists but its target does not. The expected NameMissing means that the link is
    // followed and the target decides.
    ASSERT_EQ(symlink("nowhere.c", path("dangling.c").c_str()), 0);
    // The relative names are looked up from the current directory, so this table relies on the
    // test running inside dir. Root is not held back by mode 0444, hence the split result for
    // ro.c.
    struct {
        std::string name;
        int expected;
    } cases[] = {
        {"", NameBad},
        {"sub/", NameBad},
        {"sub", NameBad},                       // a directory
        {"fifo", NameBad},                      // classified without opening it (no hang)
        {"/dev/null", NameBad},                 // a device
        {"rw.c/x", NameBad},                    // a file where a directory should be
        {"rw.c", NameWritable},
        {"-R rw.c", NameWritable},              // the option word is skipped
        {"ro.c", runningAsRoot() ? NameWritable : NameReadOnly},
        {"new.c", NameMissing},
        {"nodir/new.c", NameMissing},           // a save reports the missing directory
        {"dangling.c", NameMissing},
        {path("rw.c"), NameWritable},
    };
    for (auto& c : cases) EXPECT_EQ(checkFileName(c.name.c_str()), c.expected) << c.name;
}

TEST_F(Names, AttributesMapToPermissions) {
    writeFile("a.c", "x");
    chmod(path("a.c").c_str(), 0644);
    mkdir(path("d").c_str(), 0755);
    // A value that no successful call here should give, so the 0 expected below must have been
    // written by the call.
    uint32_t attrs = 99;
    ASSERT_EQ(getFileAttributes(path("a.c").c_str(), &attrs), 0);
    EXPECT_EQ(attrs, 0u);
    ASSERT_EQ(getFileAttributes(path("d").c_str(), &attrs), 0);
    EXPECT_EQ(attrs, AttrDirectory);

    // Read-only takes away the write bits and leaves the others: 0644 becomes 0444.
    EXPECT_EQ(setFileAttributes(path("a.c").c_str(), AttrReadOnly), 0);
    EXPECT_EQ(modeOf(path("a.c")), mode_t(0444));
    ASSERT_EQ(getFileAttributes(path("a.c").c_str(), &attrs), 0);
    // Expected for root as well, who could write the file anyway, so the attribute must follow the
    // permission bits and not what the user may do. checkFileName differs here: it calls such a
    // file writable for root.
    EXPECT_EQ(attrs, AttrReadOnly);

    EXPECT_EQ(setFileAttributes(path("a.c").c_str(), 0), 0);
    // Root may write it already, so nothing changes; anyone else gets the owner's write bit.
    EXPECT_EQ(modeOf(path("a.c")), runningAsRoot() ? mode_t(0444) : mode_t(0644));

    testing::internal::CaptureStdout();
    attrs = 99;
    EXPECT_NE(getFileAttributes(path("none.c").c_str(), &attrs), 0);
    EXPECT_NE(setFileAttributes(path("none.c").c_str(), 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");   // a failed lookup prints nothing
    // On failure the caller's variable keeps its old value, so it must not be read without testing
    // the result first.
    EXPECT_EQ(attrs, 99u);
    EXPECT_EQ(normalScreen(), "");
}

TEST_F(Names, ClearingReadOnlyFailsWhereItIsNotAllowed) {
    if (runningAsRoot()) GTEST_SKIP() << "root may change any file";
    // A file of root's the user may not write, and may not chmod.
    uint32_t attrs;
    ASSERT_EQ(getFileAttributes("/etc/passwd", &attrs), 0);
    // Starts from the attributes just read, so that the read-only bit is the one thing asked to
    // change. Changing the mode takes the file's owner or root, which is why the call has to fail
    // here.
    EXPECT_NE(setFileAttributes("/etc/passwd", attrs & ~AttrReadOnly), 0);
}

TEST_F(Names, CheckBeforeOpenMessages) {
    openText({"x"});
    writeFile("a.c", "abc");
    mkdir(path("d").c_str(), 0755);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    // A missing file is an error when reading but passes silently when writing, since the save
    // will create it. A directory is refused both ways.
    struct {
        std::string name;
        int forWrite;
        int result;
        std::string before, after;   // around the name; both "" when the last row is left alone
    } cases[] = {
        {path("none.c"), 0, 0, "File: \"", "\" not found."},
        {path("none.c"), 1, 1, "", ""},
        {path("d"), 0, 0, "File \"", "\" is a DIRECTORY."},
        {path("d"), 1, 0, "File \"", "\" is a DIRECTORY."},
        {path("fifo"), 0, 0, "File \"", "\" is not a regular file."},
        {path("a.c"), 0, 1, "", ""},
    };
    for (auto& c : cases) {
        // Fills the message row with a known pattern, so a case without a message can prove that
        // the row was not touched, and an old message cannot pass for a new one.
        putString(0, 24, std::string(80, '-').c_str(), 0x07);
        EXPECT_EQ(checkBeforeOpen(c.name.c_str(), c.forWrite), c.result) << c.name;
        if (c.before.empty()) EXPECT_EQ(row(24), std::string(80, '-')) << c.name;
        else EXPECT_TRUE(messageWithName(c.before, c.name, c.after)) << c.name;
    }
    EXPECT_EQ(openWithChecks(path("fifo").c_str(), 0), -1);   // never hangs
}

TEST_F(Names, OverwriteQuestions) {
    openText({"x"});
    writeFile("a.c", "abc");
    writeFile("ro.c", "abc");
    chmod(path("ro.c").c_str(), 0444);
    // The order matters for ro.c: "N" has to come before "Y", because "Y" makes the file writable
    // and the READ-ONLY question would then no longer be asked.
    struct {
        const char* name;
        const char* answers;
        int result;
        std::string question;
    } cases[] = {
        {"a.c", "n", 0, "Overwrite file: \"%s\" ? (Y/N) :"},
        {"a.c", "xy", 1, "Overwrite file: \"%s\" ? (Y/N) :"},   // other keys are ignored
        {"ro.c", "N", 0, "File \"%s\" is READ-ONLY overwrite? (Y/N) :"},
        {"ro.c", "Y", 1, "File \"%s\" is READ-ONLY overwrite? (Y/N) :"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.answers);
        char question[kNameMax + 64];
        std::snprintf(question, sizeof question, c.question.c_str(), path(c.name).c_str());
        // The answers are queued before the call, which reads them while it asks. In "xy" the x is
        // passed over and the y accepts.
        text(c.answers);
        EXPECT_EQ(checkBeforeOpen(path(c.name).c_str(), 1), c.result);
        // Drops answers left unread, which would otherwise reply to the next case's question.
        headlessClearKeys();
        if (c.result) {
            // The question is compared whole, so it has to fit the 80 columns of the row: the
            // READ-ONLY wording takes 39 of them, which leaves 41 for the path.
            EXPECT_EQ(row(24).substr(0, std::strlen(question)), question);
        } else {
            EXPECT_EQ(row(24).substr(0, 15), "Command aborted");
        }
        // Agreeing to overwrite must not touch the data yet; the check asks and may change the
        // mode, but the contents stay until something is written.
        EXPECT_EQ(readFile(c.name), "abc");
    }
    if (!runningAsRoot()) {
        EXPECT_EQ(modeOf(path("ro.c")) & 0200, mode_t(0200));   // made writable on Y
    }
}

// Follows a save through its steps: open, write, then cut the file at the current position. The
// old text stays on disk until the first write, so a save that stops before it loses nothing.
TEST_F(Names, OpenWithChecksDoesNotTruncateBeforeTheData) {
    openText({"x"});
    writeFile("a.c", "old contents");
    text("y");
    int fd = openWithChecks(path("a.c").c_str(), 1);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(readFile("a.c"), "old contents");   // opened, still whole
    ASSERT_EQ(write(fd, "new", 3), 3);
    // The write replaced 3 of the 12 old bytes and left the position at 3. Without the cut here
    // the file would read "new contents".
    EXPECT_TRUE(fileEndHere(fd));
    fileClose(fd);
    EXPECT_EQ(readFile("a.c"), "new");

    int rd = openWithChecks(path("a.c").c_str(), 0);
    ASSERT_GE(rd, 0);
    char buf[8] = {};
    // Eight bytes are asked for and three arrive: a short count at the end of the file is a normal
    // result, not an error.
    EXPECT_EQ(fileReadBytes(rd, buf, sizeof buf), 3);
    fileClose(rd);

    int created = openWithChecks(path("fresh.c").c_str(), 1);   // no question for a new file
    EXPECT_GE(created, 0);
    fileClose(created);
    EXPECT_TRUE(exists("fresh.c"));

    // The missing directory shows up when the file is to be created, so the message is the one for
    // a failed open and not the "not found" used when reading.
    EXPECT_EQ(openWithChecks(path("nodir/x.c").c_str(), 1), -1);
    std::string expected = "error opening file: " + path("nodir/x.c") + ".";
    EXPECT_EQ(row(24).substr(0, expected.size()), expected);
}

TEST_F(Names, FindOnPath) {
    mkdir(path("bin1").c_str(), 0755);
    mkdir(path("bin2").c_str(), 0755);
    writeFile("bin2/tool.hlp", "x");
    writeFile("bin1/both.hlp", "x");
    writeFile("bin2/both.hlp", "x");
    writeFile("here.hlp", "x");
    // Covers odd entries: two empty ones at the front, which must not turn up a file for
    // "none.hlp", and a trailing slash on bin2, which must not be doubled in the name found.
    ScopedEnv env("PATH", "::" + path("bin1") + ":" + path("bin2") + "/");
    struct {
        const char* name;
        std::string found;   // "" when not found
    } cases[] = {
        {"here.hlp", "here.hlp"},               // the name as it is, first
        {"tool.hlp", path("bin2/tool.hlp")},
        {"both.hlp", path("bin1/both.hlp")},    // the first directory wins
        {"none.hlp", ""},
        {"/abs/none.hlp", ""},
        {"", ""},
    };
    for (auto& c : cases) {
        // Filled beforehand so that the check below can tell a buffer emptied on failure from one
        // never written.
        char out[kNameMax] = "junk";
        char* r = findOnPath(c.name, out);
        EXPECT_EQ(r ? std::string(r) : std::string(), c.found) << c.name;
        if (!r) {
            EXPECT_EQ(out[0], 0) << c.name;
        }
    }
    ScopedEnv noPath("PATH", std::nullopt);
    char out[kNameMax];
    EXPECT_EQ(findOnPath("tool.hlp", out), nullptr);
}

TEST_F(Names, WildcardExpansion) {
    for (const char* f : {"b.c", "a.c", "C.c", ".hidden.c", "x.h", "makefile", "w*rd.c"})
        writeFile(f, "");
    mkdir(path("dir.c").c_str(), 0755);
    mkdir(path("sub").c_str(), 0755);
    writeFile("sub/z.c", "");
    writeFile("sub/y.c", "");
    ASSERT_EQ(symlink("a.c", path("link.c").c_str()), 0);
    // A dot in a pattern does not always need one in the name: "*.*" also takes makefile, and "*."
    // takes just names without a dot. Hidden files are left out, and a link to a regular file
    // counts as a file. Capitals sort first, as 'C' is 0x43 and 'a' is 0x61.
    struct {
        std::string pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.c", {"C.c", "a.c", "b.c", "link.c", "w*rd.c"}},   // byte order, no directory
        {"?.c", {"C.c", "a.c", "b.c"}},
        {"*.*", {"C.c", "a.c", "b.c", "link.c", "makefile", "w*rd.c", "x.h"}},
        {"*.", {"makefile"}},
        {"makefile.*", {"makefile"}},
        {"sub/*.c", {"sub/y.c", "sub/z.c"}},
        {path("sub") + "/*", {path("sub/y.c"), path("sub/z.c")}},
        {"w*rd.c", {"w*rd.c"}},                 // exists: taken literally
        {"*.zzz", {"*.zzz"}},                   // nothing matched: the pattern itself
        {"nodir/*.c", {"nodir/*.c"}},
        {"new.c", {"new.c"}},
        {"dir.c", {"dir.c"}},                   // literal; checkFileName skips it
    };
    for (auto& c : cases) EXPECT_EQ(expansion(c.pattern), c.names) << c.pattern;

    // A new first call starts over, mid-way through another expansion.
    char out[kNameMax];
    ASSERT_NE(expandWildcard(1, "*.c", out), nullptr);
    EXPECT_EQ(expansion("sub/*.c"), (std::vector<std::string>{"sub/y.c", "sub/z.c"}));
    // The expansion in progress is kept inside expandWildcard, one at a time, so the "*.c" begun
    // above is gone and its remaining names cannot be fetched. Once the list is used up, asking
    // again gives null.
    EXPECT_EQ(expandWildcard(0, "sub/*.c", out), nullptr);

    // Out of memory: reported, and no file named by the pattern itself.
    memFailAfter(0, true);
    // Null, unlike a pattern that matches nothing: handing back "*.c" here would make the caller
    // take the pattern for a file name.
    EXPECT_EQ(expandWildcard(1, "*.c", out), nullptr);
    memFailNever();
    // Memory is available again, but the failed start must have left no list to continue.
    EXPECT_EQ(expandWildcard(0, "*.c", out), nullptr);
}

TEST_F(Names, WildcardsOnTheCommandLineOpenScreensInByteOrder) {
    // Written in an order that is not sorted, so the expected order cannot come from the order of
    // creation.
    for (const char* f : {"b.c", "a.c", "B.c"}) writeFile(f, "");
    EXPECT_EQ(start({"*.c"}), -1);
    std::vector<std::string> order;
    Window* w = currentWindow;
    // The screens form a ring, so the walk ends on coming back to its start. The limit of 10 stops
    // it if the ring never leads back there.
    do {
        std::string n = w->file->name;
        order.push_back(n.substr(n.rfind('/') + 1));
        w = w->nextScreen;
    } while (w != currentWindow && order.size() < 10);
    EXPECT_EQ(order, (std::vector<std::string>{"B.c", "a.c", "b.c"}));
}

TEST_F(Names, DirectoryPart) {
    // The part runs up to and including the last slash, so a file name can be appended directly:
    // in "a/b/c.c" that slash is at index 3 and four characters are kept. Without a slash the
    // result is empty.
    struct {
        const char* path;
        const char* dir;
    } cases[] = {{"a/b/c.c", "a/b/"}, {"c.c", ""}, {"/x", "/"}, {"/d/", "/d/"}, {"", ""}};
    for (auto& c : cases) {
        char out[kNameMax];
        EXPECT_STREQ(directoryPart(out, c.path), c.dir) << c.path;
    }
}

TEST_F(Names, TakeNameOptions) {
    // The option word is cut out of the text in place, with the spaces after it and whatever stood
    // before it. Several words add up, as in "-r -b". In "-rbx a.c" the space is the fourth
    // character after the dash, one too far, so the text stays whole and no bits are given.
    struct {
        const char* text;
        const char* rest;
        uint32_t bits;
    } cases[] = {
        {"-r -b main.c", "main.c", WinReadOnly | WinBinary},
        {"-RB x.c", "x.c", WinReadOnly | WinBinary},
        {"-b  y.c", "y.c", WinBinary},
        {"-Rq z.c", "z.c", WinReadOnly},        // other letters add nothing
        {"main.c", "main.c", 0},
        {"-x a.c", "-x a.c", 0},
        {"-r", "-r", 0},                        // the end of the text is no space
        {"-rbx a.c", "-rbx a.c", 0},            // no space within three characters
        {"a -r b.c", "b.c", WinReadOnly},
    };
    for (auto& c : cases) {
        char text[kNameMax];
        std::snprintf(text, sizeof text, "%s", c.text);
        EXPECT_EQ(takeNameOptions(text), c.bits) << c.text;
        EXPECT_STREQ(text, c.rest) << c.text;
    }
}
