// The terminal's capabilities read from terminfo entries: entries compiled here with tic into a
// directory of the test's own (TERMINFO), and the system's own entries for the terminals the
// editor meets most; their output is the xterm set's, byte for byte.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/termcaps.h"

namespace {

struct Entries : testing::Test {
    std::string dir;
    std::string oldTerminfo;
    bool hadTerminfo = false;

    void SetUp() override {
        char tmpl[] = "/tmp/vorla-terminfo.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Each entry takes what it names of the xterm set; the name says what is missing.
        const char* source =
            "full|every capability the editor asks about,\n"
            "\tsmcup=\\E[?1049h, rmcup=\\E[?1049l, colors#256, bold=\\E[1m,\n"
            "\tich=\\E[%p1%d@, dch=\\E[%p1%dP, civis=\\E[?25l, cnorm=\\E[?25h,\n"
            "enteronly|smcup without rmcup,\n"
            "\tsmcup=\\E[?1049h, colors#16, bold=\\E[1m,\n"
            "\tich=\\E[%p1%d@, dch=\\E[%p1%dP, civis=\\E[?25l, cnorm=\\E[?25h,\n"
            "padded|an old pair with padding,\n"
            "\tsmcup=\\E7\\E[?47h$<5>, rmcup=\\E[2J\\E[?47l\\E8$<2*/>, colors#16,\n"
            "\tich=\\E[%p1%d@, dch=\\E[%p1%dP, civis=\\E[?25l, cnorm=\\E[?25h,\n"
            "eight|8 colours with bold,\n"
            "\tcolors#8, bold=\\E[1m,\n"
            "\tich=\\E[%p1%d@, dch=\\E[%p1%dP, civis=\\E[?25l, cnorm=\\E[?25h,\n"
            "plain|8 colours without bold, one-cell insert only, no cursor hiding,\n"
            "\tcolors#8, ich1=\\E[@, dch=\\E[%p1%dP, civis=\\E[?25l,\n"
            "rows-all|every way to move rows,\n"
            "\tcsr=\\E[%i%p1%d;%p2%dr, indn=\\E[%p1%dS, rin=\\E[%p1%dT,\n"
            "\til=\\E[%p1%dL, dl=\\E[%p1%dM, ind=\\n, ri=\\EM,\n"
            "rows-index|a region, LF and RI only (a VT100),\n"
            "\tcsr=\\E[%i%p1%d;%p2%dr, ind=\\n, ri=\\EM$<5>,\n"
            "rows-halves|SU without SD, one-line IL and DL, no region,\n"
            "\tindn=\\E[%p1%dS, il1=\\E[L, dl1=\\E[M, il=\\E[%p1%dL, ind=\\n,\n";
        std::string src = dir + "/entries.src";
        FILE* f = std::fopen(src.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(source, f);
        std::fclose(f);
        std::string tic = "tic -x -o '" + dir + "' '" + src + "' 2>/dev/null";
        ASSERT_EQ(std::system(tic.c_str()), 0) << "tic (ncurses-bin) compiles the entries";
        const char* old = getenv("TERMINFO");
        hadTerminfo = old != nullptr;
        if (old) oldTerminfo = old;
        setenv("TERMINFO", dir.c_str(), 1);
    }
    void TearDown() override {
        if (hadTerminfo) setenv("TERMINFO", oldTerminfo.c_str(), 1);
        else unsetenv("TERMINFO");
        std::system(("rm -rf '" + dir + "'").c_str());
    }
};

struct Expected {
    const char *enter, *leave;
    bool colours16, bold, shiftCells, hideCursor;
};

void expectCaps(const TermCaps& c, const Expected& e) {
    EXPECT_STREQ(c.enterAlt, e.enter);
    EXPECT_STREQ(c.leaveAlt, e.leave);
    EXPECT_EQ(c.colours16, e.colours16);
    EXPECT_EQ(c.bold, e.bold);
    EXPECT_EQ(c.shiftCells, e.shiftCells);
    EXPECT_EQ(c.hideCursor, e.hideCursor);
}

}  // namespace

TEST_F(Entries, EachDecisionFollowsTheEntry) {
    struct Case {
        const char* term;
        Expected want;
    } cases[] = {
        {"full", {"\x1b[?1049h", "\x1b[?1049l", true, true, true, true}},
        // Half a pair is no alternate screen: never entered without the way out.
        {"enteronly", {"", "", true, true, true, true}},
        {"padded", {"\x1b" "7\x1b[?47h", "\x1b[2J\x1b[?47l\x1b" "8", true, false, true, true}},
        {"eight", {"", "", false, true, true, true}},
        {"plain", {"", "", false, false, false, false}},
        // No such entry, or no name: the xterm set.
        {"no-such-terminal", {"\x1b[?1049h", "\x1b[?1049l", true, true, true, true}},
        {"", {"\x1b[?1049h", "\x1b[?1049l", true, true, true, true}},
        {nullptr, {"\x1b[?1049h", "\x1b[?1049l", true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term ? c.term : "(null)");
        expectCaps(termCapsFor(c.term), c.want);
    }
}

struct RowWays {
    bool region, scroll, lines, index;
};

void expectRowWays(const TermCaps& c, const RowWays& w) {
    EXPECT_EQ(c.scrollRegion, w.region);
    EXPECT_EQ(c.scrollLines, w.scroll);
    EXPECT_EQ(c.insertLines, w.lines);
    EXPECT_EQ(c.indexLines, w.index);
}

// The ways to move rows come in pairs (up and down): half a pair is none.
TEST_F(Entries, TheWaysToMoveRowsFollowTheEntry) {
    struct Case {
        const char* term;
        RowWays want;
    } cases[] = {
        {"rows-all", {true, true, true, true}},
        {"rows-index", {true, false, false, true}},
        {"rows-halves", {false, false, false, false}},
        {"full", {false, false, false, false}},
        {"no-such-terminal", {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        expectRowWays(termCapsFor(c.term), c.want);
    }
}

// The entries every Debian system has (ncurses-base): the Linux console has no alternate screen
// and 8 colours; xterm's and tmux's 256-colour entries have all the editor asks about.
TEST(SystemEntries, TheTerminalsMetMost) {
    TermCaps console = termCapsFor("linux");
    expectCaps(console, {"", "", false, true, true, true});
    for (const char* term : {"xterm-256color", "tmux-256color", "screen-256color"}) {
        SCOPED_TRACE(term);
        TermCaps c = termCapsFor(term);
        EXPECT_EQ(std::strncmp(c.enterAlt, "\x1b[?1049h", 8), 0);
        EXPECT_EQ(std::strncmp(c.leaveAlt, "\x1b[?1049l", 8), 0);
        EXPECT_TRUE(c.colours16 && c.bold && c.shiftCells && c.hideCursor);
    }
    // Plain xterm says 8 colours: bright ones become bold there.
    EXPECT_FALSE(termCapsFor("xterm").colours16);
    // Rows move by SU and SD in a region on all but the Linux console (IL and DL there) and the
    // VT100 (LF and RI).
    for (const char* term : {"xterm-256color", "tmux-256color", "screen-256color"}) {
        SCOPED_TRACE(term);
        expectRowWays(termCapsFor(term), {true, true, true, true});
    }
    expectRowWays(console, {true, false, true, true});
    expectRowWays(termCapsFor("vt100"), {true, false, false, true});
    // REP and ECH: xterm has both, the Linux console ECH alone, tmux's entry neither.
    struct Runs {
        const char* term;
        bool repeat, erase;
    } runs[] = {{"xterm-256color", true, true}, {"linux", false, true}, {"tmux-256color", false, false}};
    for (const Runs& r : runs) {
        SCOPED_TRACE(r.term);
        TermCaps c = termCapsFor(r.term);
        EXPECT_EQ(c.repeatChar, r.repeat);
        EXPECT_EQ(c.eraseChars, r.erase);
    }
}

// Inside tmux or GNU screen REP is kept to ASCII whatever TERM names: they repeat nothing else.
TEST(SystemEntries, InsideTmuxOrScreenRepIsForAsciiOnly) {
    struct Env {
        const char* name;
        const char* value;
    } envs[] = {{"TMUX", "/tmp/tmux-1000/default,1,0"}, {"STY", "1234.pts-0.host"}, {"TERM", nullptr}};
    const char* saved[3];
    for (int i = 0; i < 3; i++) {
        const char* v = getenv(envs[i].name);
        saved[i] = v ? strdup(v) : nullptr;
        unsetenv(envs[i].name);
    }
    setenv("TERM", "xterm-256color", 1);
    EXPECT_FALSE(termCapsOfEnvironment().repeatAscii);
    EXPECT_TRUE(termCapsOfEnvironment().repeatChar);
    for (const Env& e : envs) {
        if (!e.value) continue;
        SCOPED_TRACE(e.name);
        setenv(e.name, e.value, 1);
        TermCaps c = termCapsOfEnvironment();
        EXPECT_TRUE(c.repeatChar && c.repeatAscii);
        unsetenv(e.name);
    }
    unsetenv("TERM");
    for (int i = 0; i < 3; i++)
        if (saved[i]) {
            setenv(envs[i].name, saved[i], 1);
            free(const_cast<char*>(saved[i]));
        }
}
