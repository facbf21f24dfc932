// The C function list: what the scanner records, the sort, the first 200, and the jump.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/codes.h"
#include "core/memory.h"
#include "files/loading.h"
#include "scenario.h"
#include "scripted.h"
#include "tools/cfunctions.h"

namespace {
using Found = std::vector<std::pair<std::string, uint32_t>>;   // name, line value

// What the scanner records in the lines of w, in the order found.
Found scanned(Window* w) {
    // The list owns its records, so each name is copied into a std::string before freeCFunctions
    // releases them. What is returned stays valid after the list is gone.
    CFunctionList list{};
    EXPECT_TRUE(scanCFunctions(w->file->firstLine, &list));
    Found out;
    for (uint32_t i = 0; i < list.count; i++) out.emplace_back(list.records[i].name, list.records[i].line);
    freeCFunctions(&list);
    return out;
}

// The first line of text lands at zero-based index before, which is line before + 1 as the window
// counts. The 40 lines after it let a target near the end of the text still come to the top of the
// window.
std::vector<std::string> withFiller(int before, const std::vector<std::string>& text) {
    std::vector<std::string> out(size_t(before), "/* filler */");
    out.insert(out.end(), text.begin(), text.end());
    for (int i = 0; i < 40; i++) out.push_back("/* more */");
    return out;
}
}  // namespace

// A line value is the zero-based index of the line holding what follows the parameter list,
// usually the brace. So main gets 1 with its brace on the next line and 0 with it on the same one.
// The old-style f gets 1, the line of its parameter declarations, not 2 where the brace stands.
// What follows also decides whether a name is listed: f(1) before a comma and f(int) before a
// semicolon are dropped, while g(2) before a closing brace is kept.
TEST_F(Edit, CFunctionScannerRecordsDefinitionsAndDefines) {
    const std::string longName(200, 'a');
    struct Case {
        const char* what;
        std::vector<std::string> text;
        Found want;
    } cases[] = {
        {"brace on the next line", {"int main(void)", "{", "}"}, {{"main", 1}}},
        {"brace on the same line", {"int main(void) {", "}"}, {{"main", 0}}},
        {"#define, not #include", {"#include <stdio.h>", "", "#define MAX 10"}, {{"MAX", 2}}},
        {"an indented #define is no directive", {"  #define X 1"}, {}},
        {"#define after a line ending in a comment", {"int x; // note", "#define Y 2"}, {{"Y", 1}}},
        {"prototypes and calls are not listed",
         {"int f(int);", "void g(void)", "{", "  h(1);", "  k(2), m(3);", "}"},
         {{"g", 2}}},
        {"a call in an outer initializer is listed when no comma follows it",
         {"int t[] = { f(1), g(2) };"},
         {{"g", 0}}},
        {"old-style parameters", {"int f(a, b)", "int a, b;", "{", "}"}, {{"f", 1}}},
        {"strings, characters and comments are ignored",
         {"char *s = \"g(x) {\";", "char c = '(';", "/* h(y) { */", "int k(void)", "{", "}"},
         {{"k", 4}}},
        {"a macro continued on the next line",
         {"#define M(a) \\", "  do { f(a); } while (0)", "int z(void)", "{", "}"},
         {{"M", 0}, {"z", 3}}},
        {"nested parentheses and bodies", {"int f(int (*cb)(int)) { if (a) { b(); } }", "int q(){}"},
         {{"f", 0}, {"q", 1}}},
        {"a brace after an identifier is not skipped", {"struct s {", "  int m(void) {}", "};"},
         {{"m", 1}}},
        {"an identifier of 200 bytes is cut to 63",
         {"int " + longName + "(void)", "{", "}"},
         {{longName.substr(0, 63), 1}}},
        {"end of text after the parameter list", {"int f(void)"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one test, so the fixture is taken down and set up by hand to give each a
        // fresh editor.
        TearDown();
        SetUp();
        EXPECT_EQ(scanned(openText(c.text)), c.want);
    }
}

TEST_F(Edit, CFunctionListSortsWithoutCaseAndShowsTheFirst200) {
    Window* w = openText({"#define b 4", "#define ABD 2", "#define abc 1", "#define Abc 3"});
    CFunctionList list{};
    ASSERT_TRUE(scanCFunctions(w->file->firstLine, &list));
    sortCFunctions(&list);
    const char* shown[kFunctionsShown];
    uint32_t width;
    ASSERT_EQ(shownCFunctions(&list, shown, &width), 4u);
    // Without case these two names are equal and the sort may leave them in either order, so both
    // are accepted. ABD comes after them because d follows c.
    EXPECT_TRUE((std::string(shown[0]) == "abc" && std::string(shown[1]) == "Abc") ||
                (std::string(shown[0]) == "Abc" && std::string(shown[1]) == "abc"));
    EXPECT_STREQ(shown[2], "ABD");
    EXPECT_STREQ(shown[3], "b");
    EXPECT_EQ(width, 5u);   // "abc" sets it to 3 + 2; "ABD" is not longer than 5
    freeCFunctions(&list);

    TearDown();
    SetUp();
    std::vector<std::string> many;
    // The names go in from f1249 down to f1000, so taking the first 200 unsorted would give the
    // wrong ones. Starting at 1000 keeps every number at four digits, which makes text order the
    // same as numeric order: f1000 to f1199 must be shown.
    for (int i = 249; i >= 0; i--) many.push_back("#define f" + std::to_string(1000 + i) + " 1");
    w = openText(many);
    ASSERT_TRUE(scanCFunctions(w->file->firstLine, &list));
    sortCFunctions(&list);
    ASSERT_EQ(shownCFunctions(&list, shown, &width), kFunctionsShown);
    for (uint32_t i = 0; i < kFunctionsShown; i++)
        EXPECT_EQ(shown[i], "f" + std::to_string(1000 + i));
    freeCFunctions(&list);
}

TEST_F(Edit, ChoosingAFunctionPutsItsLineValueAtTheTop) {
    struct Case {
        const char* what;
        std::vector<std::string> text;
        uint32_t wantLine;
    } cases[] = {
        // main on line 10: the brace on line 11 decides, and line 10 comes to the top.
        {"brace on the next line", withFiller(9, {"int main(void)", "{", "}"}), 10},
        {"brace on the same line", withFiller(9, {"int main(void) {", "}"}), 9},
        {"a define on line 3", withFiller(2, {"#define MAX 10"}), 2},
        {"a function on the first line", {"int f(void) {", "}"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Window* w = openText(c.text);
        uint32_t last = uint32_t(c.text.size());
        // The cursor starts on the last line, so the jump goes upward, and in column 7, so the
        // return to column 1 shows. The screen row can't exceed the number of lines above the
        // cursor, hence the smaller of last - 1 and 12.
        place(w, last, 7, std::min(last - 1, 12u));
        // Each text yields a single name, so Enter alone chooses it.
        scriptCommands({NewLine});
        command(C_Function);
        EXPECT_EQ(w->lineNo, c.wantLine);
        EXPECT_EQ(w->column, 1u);
        EXPECT_EQ(w->cursorY, w->top);
        EXPECT_TRUE(displayFlags & DispLive);
        EXPECT_FALSE(displayFlags & DispMsgLock);
        settle();
        // Only the start of the row is compared, as the screen row is filled out beyond the end of
        // the text.
        EXPECT_EQ(row(0).substr(0, c.text[c.wantLine - 1].size()), c.text[c.wantLine - 1]);
        expectInvariants();
    }
}

// Far down a long file, and a few lines down within the window: the jump lands where CsrDn
// steps would have led (the line value: here the line before the function, as its brace is on
// the same line), in column 1 at the window's top, the last place recorded there.
TEST_F(Edit, ChoosingAFunctionBelowTheCursor) {
    for (uint32_t before : {29999u, 5u}) {
        SCOPED_TRACE(before);
        TearDown();
        SetUp();
        Window* w = openText(withFiller(int(before), {"int far(void) {", "}"}));
        place(w, 2, 9, 1);
        scriptCommands({NewLine});
        command(C_Function);
        EXPECT_EQ(w->lineNo, before);
        EXPECT_EQ(w->column, 1u);
        EXPECT_EQ(w->cursorY, w->top);
        EXPECT_EQ(w->places[1].lineNo, before);
        EXPECT_EQ(w->places[1].column, 1u);
        settle();
        // The function is on line before + 1, so it shows one row below the top.
        EXPECT_EQ(row(1).substr(0, 15), "int far(void) {");
        expectInvariants();
    }
}

TEST_F(Edit, CFunctionListWithoutAChoice) {
    struct Case {
        const char* what;
        std::vector<std::string> text;
        uint32_t code;
        uint32_t boxLeft;   // the box is centred: 3 columns wider than the names' width
    } cases[] = {
        {"Esc in the list", {"int f(void) {", "}", "", ""}, Abort, 36},
        {"Enter in an empty list", {"no functions here;", "", "", ""}, NewLine, 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Window* w = openText(c.text);
        place(w, 3, 2, 2);
        scriptCommands({c.code});
        command(C_Function);
        EXPECT_EQ(w->lineNo, 3u);
        EXPECT_EQ(w->column, 2u);
        // The screen is read before anything settles, while the box is still on it; the redraw is
        // only asked for by the flag checked below. An empty list gets a box too, but a narrower
        // one, so its left edge is further right.
        EXPECT_EQ(ch(c.boxLeft, 1), '\xC9');   // the box was shown
        EXPECT_TRUE(w->flags & WinRedraw);
        EXPECT_TRUE(displayFlags & DispLive);
        EXPECT_FALSE(displayFlags & DispMsgLock);
    }
}

TEST_F(Edit, CFunctionListOutOfMemory) {
    Window* w = openText({"int f(void) {", "}", "int g(void) {", "}"});
    place(w, 2, 1, 1);
    scriptCommands({NewLine});
    // Failing starts only after the text is loaded and ends before the checks, so that just the
    // command itself runs short of memory.
    memFailAfter(0, true);
    command(C_Function);
    memFailNever();
    EXPECT_TRUE(messageIs("Not enough memory to build function list")) << message();
    EXPECT_EQ(w->lineNo, 2u);
    EXPECT_EQ(scriptLeft(), 1u);   // no list was shown
    EXPECT_FALSE(displayFlags & DispMsgLock);
}

// Every header and source installed on the machine, through the editor's own loading: the
// scanner never reads past a line or a name buffer (the sanitizers watch), and the pick list
// never gets more than its 200 entries.
TEST_F(Edit, CFunctionListOverEveryInstalledHeader) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto start = std::chrono::steady_clock::now();
    uint64_t files = 0, records = 0;
    // With an error code the walk ends quietly instead of throwing.
    for (auto it = fs::recursive_directory_iterator("/usr/include",
                                                    fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // An error on one entry only skips it: the increment that follows sets ec afresh, so the
        // loop condition sees the increment's result.
        if (!it->is_regular_file(ec)) continue;
        std::string name = it->path().string();
        // The lines belong to no window here, so the test frees them itself at the end of each
        // round.
        ReadResult read = readLines(name.c_str(), 0, 0);
        ASSERT_NE(read.status, ReadStatus::NoMemory) << name;
        LineNode* first = read.first;
        uint32_t count = read.lines;
        CFunctionList list{};
        ASSERT_TRUE(scanCFunctions(first, &list)) << name;
        sortCFunctions(&list);
        const char* shown[kFunctionsShown];
        uint32_t width;
        uint32_t n = shownCFunctions(&list, shown, &width);
        EXPECT_LE(n, kFunctionsShown) << name;
        // A file with 350 records must give 200 names, one with 12 must give 12.
        EXPECT_EQ(n, std::min(list.count, kFunctionsShown)) << name;
        for (uint32_t i = 0; i < list.count; i++) {
            // Strictly less, as the terminating zero needs a byte of the buffer too.
            ASSERT_LT(std::strlen(list.records[i].name), kFunctionName) << name;
            // Line values count from 0, so a value equal to the line count would already be past
            // the last line.
            ASSERT_LT(list.records[i].line, count) << name;
        }
        records += list.count;
        files++;
        freeCFunctions(&list);
        freeLineList(first);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The casts match %llu where uint64_t is a different type, such as unsigned long. The time is
    // printed for information and not checked.
    std::printf("scanned %llu files under /usr/include, %llu names, %.2f s\n",
                static_cast<unsigned long long>(files), static_cast<unsigned long long>(records),
                seconds);
    // If the directory is missing the loop never runs, and this fails rather than letting the test
    // pass on nothing. The next check wants more than one name a file on average.
    EXPECT_GT(files, 0u);
    EXPECT_GT(records, files);
}
