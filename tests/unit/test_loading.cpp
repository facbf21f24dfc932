// File loading: splitting, line ends, tabs, binary records, long lines, unreadable files and
// running out of memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "config/settings.h"
#include "config/tabs.h"
#include "core/codes.h"
#include "core/memory.h"
#include "files/loading.h"
#include "keys/bindings.h"
#include "platform/headless.h"
#include "text/linestore.h"
#include "scenario.h"

namespace {
using Lines = std::vector<std::string>;

struct Loaded {
    ReadStatus result = ReadStatus::Read;
    Lines lines;
    LineEnd lineEnd = LineEndLF;
    uint32_t count = 0;
    std::string ends;   // each line's end: C (CR LF) or L (LF)
};

class Loading : public Scenario {
protected:
    // readLines on a file of these bytes; checks the list's shape and that every node holds
    // exactly its text, then frees it.
    Loaded load(const std::string& bytes, uint32_t flags = 0, const std::string& name = "f.txt") {
        writeFile(name, bytes);
        return loadPath(path(name), flags);
    }

    Loaded loadPath(const std::string& p, uint32_t flags = 0) {
        Loaded r;
        ReadResult read = readLines(p.c_str(), 0, flags);
        LineNode *first = read.first, *last = read.last;
        r.result = read.status;
        r.lineEnd = read.lineEnd;
        r.count = read.lines;
        if (r.result == ReadStatus::NoMemory) {
            freeLineList(first);
            return r;
        }
        const LineNode* prev = nullptr;
        for (const LineNode* n = first; n; prev = n, n = n->next) {
            EXPECT_EQ(n->prev, prev);
            EXPECT_EQ(lineCapacity(n), n->length) << r.lines.size();
            r.lines.emplace_back(n->text(), size_t(n->length));
            r.ends += endsInCrLf(n, read.lineEnd) ? 'C' : 'L';
        }
        EXPECT_EQ(prev, last);
        EXPECT_EQ(last->length, 0u) << "the end line";
        EXPECT_EQ(r.count, r.lines.size());
        freeLineList(first);
        return r;
    }

    // A window as start-up makes it for a named file that is not read yet.
    Window* namedWindow(const std::string& name) {
        Window* w = newWindow();
        std::snprintf(w->file->name, kNameMax, "%s", path(name).c_str());
        w->file->id = nextFileId++;
        w->file->flags |= FileNotLoaded;
        return w;
    }

    // Compares the counts of lines and blocks in use with an earlier snapshot. A difference means
    // that lines were leaked or freed once too often.
    static void expectLive(const LineStoreStats& s, const LineStoreStats& want) {
        EXPECT_EQ(s.heapLines, want.heapLines);
        EXPECT_EQ(s.arenaLines, want.arenaLines);
        EXPECT_EQ(s.arenaBlocks, want.arenaBlocks);
    }
};

// Builds the expected notice with one blank between name and tail, so an empty tail still leaves a
// blank at the end.
std::string announcement(const char* verb, const std::string& name, const char* tail) {
    return std::string("(Vorla 2.6) ") + verb + "\xCD\xCD\xCD\xCD\x10 " + name + " " + tail;
}
}  // namespace

TEST_F(Loading, TextFilesSplitAtLineFeeds) {
    struct Case {
        std::string bytes;
        Lines lines;
        LineEnd lineEnd;
    } cases[] = {
        {"", {""}, LineEndLF},
        {"abc", {"abc", ""}, LineEndLF},
        {"abc\n", {"abc", ""}, LineEndLF},
        {"abc\r\n", {"abc", ""}, LineEndCRLF},
        {"\r\n", {"", ""}, LineEndCRLF},
        {"\n\n", {"", "", ""}, LineEndLF},
        {"a\r\r\nb", {"a\r", "b", ""}, LineEndCRLF},
        {"a\rb\n", {"a\rb", ""}, LineEndLF},            // a lone CR is text
        {"abc\r", {"abc\r", ""}, LineEndLF},            // so is one at the very end
        {"a\x1a\nb\x1a", {"a\x1a", "b\x1a", ""}, LineEndLF},   // Ctrl-Z is a character
        {"one\ntwo\r\n", {"one", "two", ""}, LineEndLF},     // the first line end decides
        {"one\r\ntwo\n\n", {"one", "two", "", ""}, LineEndCRLF},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3), ""}, LineEndLF},
    };
    for (const Case& c : cases) {
        Loaded r = load(c.bytes);
        EXPECT_EQ(r.result, ReadStatus::Read);
        EXPECT_EQ(r.lines, c.lines) << testing::PrintToString(c.bytes);
        EXPECT_EQ(r.lineEnd, c.lineEnd) << testing::PrintToString(c.bytes);
    }
}

// Each line knows the end it was read with; a line without one (unended, the end line) has the
// first line's.
TEST_F(Loading, EachLineKeepsTheEndItWasReadWith) {
    const std::pair<std::string, std::string> cases[] = {
        {"one\r\ntwo\nthree\r\nfour\n", "CLCLC"},
        {"one\ntwo\r\n\r\nthree", "LCCLL"},
        {"a\r\r\nb\nc", "CLCC"},   // the CR before a CR LF is text
        {"\n\r\n", "LCL"},
        {"x", "LL"},
    };
    for (const auto& [bytes, ends] : cases) {
        Loaded r = load(bytes);
        EXPECT_EQ(r.ends, ends) << testing::PrintToString(bytes);
    }
    // Binary records have no ends.
    EXPECT_EQ(load("ab\r\ncd\n", WinBinary).ends, "LL");
}

TEST_F(Loading, LongLinesLoadWhole) {
    struct Case {
        size_t offset, length;   // a line of `length` bytes starting at `offset`
        bool crlf;
    } cases[] = {
        {40000, 30000, false},    // across the end of the first 50,000 bytes
        {0, 200000, false},
        {1000, 700000, true},     // several times any read block
        {262140, 9, true},        // around a power-of-two block boundary
        {5, 3000000, false},
    };
    for (const Case& c : cases) {
        std::string head;
        while (head.size() + 10 <= c.offset) head += "123456789\n";
        if (head.size() < c.offset) head += std::string(c.offset - head.size() - 1, 'h') + "\n";
        ASSERT_EQ(head.size(), c.offset);
        std::string line(c.length, 'x');
        line.front() = '<';
        line.back() = '>';
        std::string eol = c.crlf ? "\r\n" : "\n";
        Loaded r = load(head + line + eol + "tail");
        ASSERT_EQ(r.result, ReadStatus::Read);
        size_t headLines = std::count(head.begin(), head.end(), '\n');
        ASSERT_EQ(r.lines.size(), headLines + 3) << c.length;
        EXPECT_EQ(r.lines[headLines], line) << c.offset << " " << c.length;
        EXPECT_EQ(r.lines[headLines + 1], "tail");
    }
}

// A line longer than the read block is read on into a line of its own: at the end of the file
// without a line feed, exactly one block long, with CR LF, with tabs expanded on load, and
// followed by more lines in what was read past it.
TEST_F(Loading, LinesLongerThanTheBlockAreReadIntoTheirPlace) {
    const size_t block = size_t(256) << 10;
    std::string tabbed = std::string(300000, 'a') + "\tb";
    uint32_t width = tabWidthFor(path("t.txt").c_str());
    std::string expanded = std::string(300000, 'a') + std::string(width - 300000 % width, ' ') + "b";
    struct Case {
        const char* what;
        std::string bytes;
        bool expand;
        Lines want;
    } cases[] = {
        {"at the end, no line feed", "x\n" + std::string(block * 3, 'z'), false, {"x", std::string(block * 3, 'z'), ""}},
        {"exactly one block", std::string(block, 'q') + "\nnext\n", false, {std::string(block, 'q'), "next", ""}},
        {"CR LF, then short lines", std::string(block + 5, 'c') + "\r\na\r\nb\r\n", false,
         {std::string(block + 5, 'c'), "a", "b", ""}},
        {"tabs expanded", tabbed + "\nend", true, {expanded, "end", ""}},
        {"two in a row", std::string(block * 2, '1') + "\n" + std::string(block + 1, '2') + "\n", false,
         {std::string(block * 2, '1'), std::string(block + 1, '2'), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.expandTabsOnLoad = c.expand;
        Loaded r = load(c.bytes, 0, "t.txt");
        ASSERT_EQ(r.result, ReadStatus::Read);
        ASSERT_EQ(r.lines.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); i++) EXPECT_TRUE(r.lines[i] == c.want[i]) << "line " << i + 1;
    }
    settings.expandTabsOnLoad = 0;
}

TEST_F(Loading, MatchesASimpleSplitOnAnyMix) {
    // Random line lengths, CR LF and LF ends, lone CRs: every read boundary falls somewhere.
    std::mt19937 rng(7);
    std::string bytes;
    Lines want;
    while (bytes.size() < 3000000) {
        uint32_t kind = rng() % 100;
        size_t len = kind < 60 ? rng() % 80 : kind < 95 ? rng() % 5000 : rng() % 120000;
        std::string s(len, 'a');
        for (char& c : s) c = char(' ' + rng() % 90);
        if (len && rng() % 10 == 0) s[rng() % len] = '\r';
        want.push_back(s);
        bytes += s + (rng() % 2 ? "\r\n" : "\n");
    }
    want.push_back("");
    settings.expandTabsOnLoad = 0;
    Loaded r = load(bytes);
    ASSERT_EQ(r.result, ReadStatus::Read);
    ASSERT_EQ(r.lines.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(r.lines[i], want[i]) << "line " << i + 1;
}

TEST_F(Loading, ExpandTabs) {
    struct Case {
        std::string in;
        uint32_t width;
        std::string out;
    } cases[] = {
        {"\tx", 4, "    x"},
        {"ab\tc", 4, "ab  c"},          // to the next stop, as expand(1) does
        {"abcd\tx", 4, "abcd    x"},    // from a stop, a whole width
        {"a\tbc\td", 4, "a   bc  d"},
        {"\t\t", 2, "    "},
        {"\t", 1, " "},
        {"a\tb", 0, "a\tb"},           // width 0 keeps the tabs
        {"", 4, ""},
        {"plain", 8, "plain"},
    };
    for (const Case& c : cases) {
        char out[64];
        uint32_t n = expandTabs(out, c.in.data(), uint32_t(c.in.size()), c.width);
        EXPECT_EQ(std::string(out, n), c.out) << testing::PrintToString(c.in) << " " << c.width;
    }
}

TEST_F(Loading, TabsOnLoadFollowTheSettingAndTheName) {
    const std::string bytes = "\tx\nab\tc\n";
    Loaded byDefault = load(bytes, 0, "t.c");   // tabs are kept unless the setting says otherwise
    EXPECT_EQ(byDefault.lines, (Lines{"\tx", "ab\tc", ""}));
    settings.expandTabsOnLoad = 1;
    uint32_t width = tabWidthFor(path("t.c").c_str());
    ASSERT_GT(width, 2u);
    Loaded on = load(bytes, 0, "t.c");
    EXPECT_EQ(on.lines, (Lines{std::string(width, ' ') + "x", "ab" + std::string(width - 2, ' ') + "c", ""}));
    settings.expandTabsOnLoad = 0;
    Loaded off = load(bytes, 0, "t.c");
    EXPECT_EQ(off.lines, (Lines{"\tx", "ab\tc", ""}));
}

TEST_F(Loading, HugeTabWidthsExpandByTheBound) {
    std::strcpy(settings.tabSettings, ".=2000000000");
    settings.expandTabsOnLoad = 1;
    Loaded r = load("a\tb\tc\n", 0, "README");
    std::string spaces(kMaxTabWidth - 1, ' ');
    EXPECT_EQ(r.lines, (Lines{"a" + spaces + "b" + spaces + "c", ""}));
}

// make needs a real tab before each recipe line, so blanks written by the save would break the
// file. Both names are tried, and make itself judges the result.
TEST_F(Loading, MakefileKeepsItsRecipeTabsThroughAnEditAndASave) {
    const std::string rules = "# build\nall: x.o\n\t@echo linking\nx.o:\n\t@echo compiling\n";
    for (const char* name : {"Makefile", "rules.mk"}) {
        SCOPED_TRACE(name);
        writeFile(name, rules);
        EXPECT_EQ(start({name}), -1);
        EXPECT_EQ(lineText(3), "\t@echo linking");
        text("#");   // one character typed: the comment stays a comment
        keys({KeyCtlF1 + 0x100});   // Ctl-F2: QuickSave
        run();
        EXPECT_EQ(readFile(name), "#" + rules);
        // With -n make prints the recipes without running them. Error output goes to the same
        // file, so a failed check can show what make complained about.
        std::string make = "make -s -n -f '" + path(name) + "' >'" + path("out") + "' 2>&1";
        EXPECT_EQ(std::system(make.c_str()), 0) << readFile("out");
        // x.o is a prerequisite of all, so its recipe is printed first although it stands second
        // in the file.
        EXPECT_EQ(readFile("out"), "echo compiling\necho linking\n");
        // A fresh scenario for the next name, so that nothing typed or loaded for the first
        // carries over.
        TearDown();
        SetUp();
    }
}

TEST_F(Loading, BinaryRecords) {
    std::string bytes(160, 'b');
    bytes[0] = '\t';
    bytes[74] = '\r';
    bytes[75] = '\n';
    bytes[159] = '\t';
    struct Case {
        uint32_t setting;
        size_t fileBytes;
        std::vector<size_t> lengths;   // before the end line
    } cases[] = {
        {75, 160, {75, 75, 10}},
        {0, 160, {75, 75, 10}},        // 0 means the default 75
        {80, 160, {80, 80}},
        {100000, 250000, {100000, 100000, 50000}},
        {1000000, 1500000, {1000000, 500000}},   // above any read block
        {4000000000u, 160, {160}},               // no 4 GB buffer for a short file
        {75, 0, {}},
    };
    for (const Case& c : cases) {
        settings.binaryLineLength = c.setting;
        std::string file = bytes;
        file.resize(c.fileBytes, 'z');
        Loaded r = load(file, WinBinary | WinReadOnly);
        ASSERT_EQ(r.result, ReadStatus::Read);
        EXPECT_EQ(r.lineEnd, LineEndLF);
        ASSERT_EQ(r.lines.size(), c.lengths.size() + 1) << c.setting << " " << c.fileBytes;
        std::string joined;
        for (size_t i = 0; i < c.lengths.size(); i++) {
            EXPECT_EQ(r.lines[i].size(), c.lengths[i]);
            joined += r.lines[i];
        }
        EXPECT_EQ(joined, file) << "tabs, CR and LF are data";
    }
}

TEST_F(Loading, NewFilesAreOneLineAndTheResultCountsTheNodes) {
    ReadResult r = readLines(path("missing.c").c_str(), 1, 0, 5);
    ASSERT_EQ(r.status, ReadStatus::Read);
    EXPECT_EQ(r.lines, 1u);
    EXPECT_EQ(r.first, r.last);
    EXPECT_EQ(r.first->length, 0u);
    EXPECT_EQ(r.first->next, nullptr);
    EXPECT_EQ(r.lineEnd, LineEndLF);
    EXPECT_TRUE(r.disk.known);
    EXPECT_FALSE(r.disk.present);
    freeLine(r.first);

    writeFile("two.txt", "a\nb\n");
    r = readLines(path("two.txt").c_str(), 0, 0, 6);
    ASSERT_EQ(r.status, ReadStatus::Read);
    EXPECT_EQ(r.lines, 3u);
    EXPECT_TRUE(r.disk.present);
    EXPECT_EQ(r.disk.size, 4);
    freeLineList(r.first);
}

TEST_F(Loading, NextTextLineByItself) {
    writeFile("n.txt", "ab\r\n\ncd");
    int fd = open(path("n.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Lines got;
    uint32_t len = 99;
    // The first argument is 1 to begin a file and 0 to go on, so the reading position is kept
    // between calls. Each line is copied before the next call. Unlike readLines, this gives no end
    // line: "cd" comes last, then null.
    for (const char* p = nextTextLine(1, fd, &len); p; p = nextTextLine(0, fd, &len))
        got.emplace_back(p, len);
    EXPECT_EQ(got, (Lines{"ab", "", "cd"}));
    EXPECT_EQ(nextTextLine(0, fd, &len), nullptr);   // stays at the end
    close(fd);
}

TEST_F(Loading, LoadFileAnnouncesAndHangsTheListOnTheWindow) {
    openText({"x"});
    writeFile("crlf.c", "one\r\ntwo\r\n");
    struct Case {
        std::string name;
        int mode;
        const char* verb;
        Lines lines;
        LineEnd lineEnd;
    } cases[] = {
        {"crlf.c", 0, "Reading ", {"one", "two", ""}, LineEndCRLF},
        {"crlf.c", 1, "Reading ", {"one", "two", ""}, LineEndCRLF},
        {"none.c", 0, "New \xCD\xCD\xCD\xCD", {""}, LineEndLF},
        {"none.c", 1, "New \xCD\xCD\xCD\xCD", {""}, LineEndLF},
    };
    for (const Case& c : cases) {
        Window* w = namedWindow(c.name);
        w->file->lineEnd = LineEnd(9);
        size_t before = normalScreen().size();
        ASSERT_EQ(loadFile(w, c.mode, w->flags).result, ResultDone);
        std::string text = announcement(c.verb, w->file->name, c.mode == 1 ? "\r\n" : "");
        if (c.mode == 1) {
            EXPECT_EQ(normalScreen().substr(before), text);
        } else {
            EXPECT_EQ(normalScreen().size(), before);
            // On the message line a long name is cut from the left, so the line stays readable.
            std::string before = announcement(c.verb, "", "");
            before.pop_back();   // the blank after the name
            EXPECT_TRUE(messageWithName(before, w->file->name, " "));
        }
        EXPECT_FALSE(w->file->flags & FileNotLoaded);
        EXPECT_FALSE(w->flags & WinReadOnly);
        EXPECT_EQ(w->curLine, w->file->firstLine);
        EXPECT_EQ(w->file->lineCount, uint32_t(c.lines.size()));
        EXPECT_EQ(w->file->lineEnd, c.lineEnd);
        Lines got;
        for (LineNode* p = w->file->firstLine; p; p = p->next) got.emplace_back(p->text(), size_t(p->length));
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(w->file->lastLine->next, nullptr);
        EXPECT_EQ(w->file->lastLine->length, 0u);
        freeLineList(w->file->firstLine);
        freeWindow(w);
    }
}

TEST_F(Loading, StartUpLoadsTheFirstFile) {
    writeFile("a.c", "int x;\r\n");
    EXPECT_EQ(start({"a.c"}), -1);
    std::string text = announcement("Reading ", currentWindow->file->name, "\r\n");
    EXPECT_NE(normalScreen().find(text), std::string::npos) << testing::PrintToString(normalScreen());
    EXPECT_EQ(lines(), (Lines{"int x;", ""}));
    EXPECT_EQ(currentWindow->file->lineEnd, LineEndCRLF);
    expectInvariants();
}

TEST_F(Loading, NulBytesInTextModeOpenReadOnly) {
    const std::string bytes("\x7f" "ELF\x02\x01\x00\x00\tx\r\ny\n", 14);
    writeFile("true.copy", bytes);
    writeFile("plain.c", "text\n");
    // At start-up: read-only, and the notice on the message line once the screen is up.
    EXPECT_EQ(start({"true.copy", "plain.c"}), -1);
    EXPECT_TRUE(currentWindow->flags & WinReadOnly);
    EXPECT_EQ(row(24).substr(0, std::strlen(kLooksBinary)), kLooksBinary);
    // The writable question can still make it writable, and then it edits as text.
    keys({'z', 'y', 'Q'});
    run();
    EXPECT_FALSE(currentWindow->flags & WinReadOnly);
    EXPECT_EQ(lineText(1).substr(0, 3), "zQ\x7f");
    // With -B it is edited byte for byte, writable at once; a text file without NULs is as ever.
    TearDown();
    SetUp();
    writeFile("true.copy", bytes);
    EXPECT_EQ(start({"-B", "true.copy"}), -1);
    EXPECT_FALSE(currentWindow->flags & WinReadOnly);
    EXPECT_NE(row(24).substr(0, 12), std::string(kLooksBinary).substr(0, 12));
    Window* w = namedWindow("plain.c");
    writeFile("plain.c", "text\n");
    LoadResult load = loadFile(w, 0, w->flags);
    ASSERT_EQ(load.result, ResultDone);
    EXPECT_FALSE(w->flags & WinReadOnly);
    EXPECT_EQ(load.notice, LoadNotice::None);
    freeLineList(w->file->firstLine);
    freeWindow(w);
    // Opened later (a deferred screen), the notice stays over the status line.
    Window* later = namedWindow("true.copy");
    load = loadFile(later, 0, later->flags);
    ASSERT_EQ(load.result, ResultDone);
    EXPECT_TRUE(later->flags & WinReadOnly);
    char text[kNameMax + 160];
    EXPECT_STREQ(loadNoticeText(load, text, sizeof text), kLooksBinary);
    freeLineList(later->file->firstLine);
    freeWindow(later);
}

TEST_F(Loading, ControlBytesOfNamesReachTheNormalScreenAsGlyphs) {
    // CR, BEL and BS in a directory and a file name: on the normal screen (the shell prompt, the
    // "Reading" line, the exit question) they show as the editor's screen shows them.
    const std::string sub = "d\x07ir", file = "a\rb\x08.c";
    const std::string glyphs = "d\u2022ir/a\u266Ab\u25D8.c";   // the CP437 pictures
    ASSERT_EQ(mkdir(path(sub).c_str(), 0755), 0);
    writeFile(sub + "/" + file, "text\n");
    // The file is then opened by its bare name, while the expected texts below hold the full path,
    // so both the directory and the file name are shown as glyphs.
    ASSERT_EQ(chdir(path(sub).c_str()), 0);
    ASSERT_TRUE(buildDefaultBindings());
    EXPECT_EQ(start({file}), -1);
    // The 'x' changes the text, so leaving asks whether to save, and the final 'N' leads to the
    // "Not Saved" line checked below.
    keys({altLetterKey('T'), KeyEsc, 'x', altLetterKey('X'), 'Q', 'N'});
    // Leaving the editor gives 0, where tests that stay in it expect -1.
    EXPECT_EQ(run(), 0);
    std::string screen = normalScreen();
    EXPECT_NE(screen.find("(Vorla 2.6) " + dir + "/d\u2022ir> "), std::string::npos) << screen;
    EXPECT_NE(screen.find("Reading \xCD\xCD\xCD\xCD\x10 " + dir + "/" + glyphs + " \r\n"),
              std::string::npos) << screen;
    EXPECT_NE(screen.find("\r\n(OS) Save " + dir + "/" + glyphs + " (Y,N)"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("\r(OS) Not Saved \xCD\xCD\x10 " + dir + "/" + glyphs), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("\x07"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("\x08"), std::string::npos) << screen;
    // A CR cannot be searched for alone, since the screen's own line ends contain it. The letters
    // around it pick out the one from the file name.
    EXPECT_EQ(screen.find("a\rb"), std::string::npos) << screen;
}

TEST_F(Loading, UnreadableFilesAreReportedAndKeptSafe) {
    mkdir(path("dir").c_str(), 0755);
    mkfifo(path("fifo").c_str(), 0644);
    struct Case {
        std::string name;   // relative to the test directory, or absolute
        uint32_t flags;
        const char* reason;
    } cases[] = {
        {"dir", 0, "Is a directory"},
        {"fifo", 0, "Not a regular file"},
        {"/proc/self/mem", 0, "Input/output error"},   // a regular file whose read fails
        {"/proc/self/mem", WinBinary, "Input/output error"},
    };
    openText({"x"});
    for (const Case& c : cases) {
        Window* w = c.name[0] == '/' ? newWindow() : namedWindow(c.name);
        if (c.name[0] == '/') std::snprintf(w->file->name, kNameMax, "%s", c.name.c_str());
        w->flags |= c.flags;
        uint32_t bells = headlessBells();
        ASSERT_EQ(loadFile(w, 0, w->flags).result, ResultDone) << c.name;
        EXPECT_TRUE(messageWithName("Cannot read ", w->file->name, std::string(": ") + c.reason));
        EXPECT_GT(headlessBells(), bells);
        EXPECT_TRUE(w->flags & WinReadOnly);
        EXPECT_FALSE(w->file->flags & FileNotLoaded);
        EXPECT_EQ(w->file->lineCount, 1u);
        ASSERT_NE(w->file->firstLine, nullptr);
        EXPECT_EQ(w->file->firstLine, w->file->lastLine);
        EXPECT_EQ(w->file->firstLine->length, 0u);
        EXPECT_EQ(w->file->lineEnd, LineEndLF);
        freeLineList(w->file->firstLine);
        freeWindow(w);
    }
}

TEST_F(Loading, PermissionDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root may read any file";
    writeFile("secret.c", "text\n");
    chmod(path("secret.c").c_str(), 0);
    openText({"x"});
    Window* w = namedWindow("secret.c");
    ASSERT_EQ(loadFile(w, 0, w->flags).result, ResultDone);
    EXPECT_TRUE(messageWithName("Cannot read ", path("secret.c"), ": Permission denied"));
    EXPECT_TRUE(w->flags & WinReadOnly);
    EXPECT_EQ(w->file->lineCount, 1u);
    EXPECT_EQ(w->file->firstLine->length, 0u);
    freeLineList(w->file->firstLine);
    freeWindow(w);
}

TEST_F(Loading, UnreadableAtStartUpIsWrittenOnTheNormalScreen) {
    mkdir(path("d").c_str(), 0755);
    writeFile("d/x.c", "");
    // The picker and the name checks keep directories out; readLines is the last line of defence.
    openText({"x"});
    Window* w = newWindow();
    std::snprintf(w->file->name, kNameMax, "%s", path("d").c_str());
    ASSERT_EQ(loadFile(w, 1, w->flags).result, ResultDone);
    EXPECT_NE(normalScreen().find("Cannot read " + path("d") + ": Is a directory\r\n"),
              std::string::npos);
    freeLineList(w->file->firstLine);
    freeWindow(w);
}

TEST_F(Loading, OutOfMemoryAtEveryAllocation) {
    // Long lines for the heap path, enough bytes for several arena blocks, and a line that
    // makes the read buffer grow.
    std::string bytes;
    Lines want;
    for (int i = 0; i < 300; i++) {
        size_t len = i % 50 == 7 ? 70000 : size_t(i * 37 % 1500);
        want.push_back(std::string(len, char('a' + i % 26)));
    }
    want.push_back(std::string(600000, 'L'));
    for (const std::string& s : want) bytes += s + "\n";
    want.push_back("");
    writeFile("big.c", bytes);
    settings.expandTabsOnLoad = 0;
    openText({"x"});
    LineStoreStats base = lineStoreStats();
    int failures = 0;
    for (long n = 0;; n++) {
        Window* w = namedWindow("big.c");
        long before = memFailuresInjected();
        memFailAfter(n);
        int r = loadFile(w, 0, w->flags).result;
        bool injected = memFailuresInjected() > before;
        memFailNever();
        EXPECT_FALSE(w->file->flags & FileNotLoaded);
        if (r == ResultNoMemory) {
            ASSERT_TRUE(injected);
            failures++;
            EXPECT_EQ(w->file->lineCount, 0u) << n;
            EXPECT_EQ(w->file->firstLine, nullptr);
            EXPECT_EQ(w->curLine, nullptr);
            EXPECT_EQ(w->file->lastLine, nullptr);
            expectLive(lineStoreStats(), base);
            freeWindow(w);
            continue;
        }
        ASSERT_EQ(r, ResultDone);
        ASSERT_FALSE(injected) << "an allocation failed and the load went on: " << n;
        EXPECT_EQ(w->file->lineCount, uint32_t(want.size()));
        Lines got;
        for (LineNode* p = w->file->firstLine; p; p = p->next) got.emplace_back(p->text(), size_t(p->length));
        EXPECT_TRUE(got == want);
        freeLineList(w->file->firstLine);
        freeWindow(w);
        expectLive(lineStoreStats(), base);
        break;
    }
    EXPECT_GT(failures, 300);
}

TEST_F(Loading, DeferredFileThatCannotBeReadSaysWhyWhenShown) {
    writeFile("a.c", "a\n");
    ASSERT_EQ(start({"a.c", "/proc/self/mem"}), -1);
    Window* second = currentWindow->nextScreen;
    ASSERT_TRUE(second->file->flags & FileNotLoaded);
    keys({KeyF10});   // NextScreen: the file is read when its screen is first shown
    EXPECT_EQ(run(), -1);
    ASSERT_EQ(currentWindow, second);
    EXPECT_TRUE(second->flags & WinReadOnly);
    std::string why = std::string("Cannot read ") + second->file->name + ": Input/output error";
    EXPECT_EQ(row(24).substr(0, why.size()), why);
}
