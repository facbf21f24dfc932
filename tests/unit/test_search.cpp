// Search and replace through the commands: prompts, both engines, the cursor after a match,
// confirmation, replacing, the word picked up from the text, and the messages.
#include <random>
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/memory.h"
#include "core/settings.h"
#include "keys/bindings.h"
#include "platform/headless.h"
#include "platform/utf8.h"
#include "regex_reference.h"
#include "scenario.h"
#include "search/plain.h"
#include "text/textedit.h"

namespace {
// The arrows that messages open with: down for a forward search, up for a backward one.
constexpr char kDown = 0x19, kUp = 0x18;

std::string arrow(char a, const std::string& text) { return std::string(1, a) + text; }

// Drives the search commands as a user would: open() loads the lines and picks the engine, at()
// places the cursor, and run() queues the keys for the prompts and executes the command. Tests
// with a table of cases call TearDown() and SetUp() themselves, because the framework does so only
// once for a whole test and each case needs a fresh scenario.
class Search : public Scenario {
protected:
    // The settings are global, so they are written on each call; folded is the opposite of
    // caseSensitive, which makes an exact plain search the default.
    Window* open(const std::vector<std::string>& lines, bool regex = false, bool folded = false) {
        Window* w = openText(lines);
        EXPECT_TRUE(buildDefaultBindings());   // Enter and Esc end the fields
        settings.regexSearch = regex;
        settings.caseSensitive = !folded;
        return w;
    }
    // Puts the cursor on line `lineNo` at `column`, the line on the row it would have.
    void at(uint32_t lineNo, uint32_t column) {
        place(currentWindow, lineNo, column, lineNo - 1 < 10 ? lineNo - 1 : 10);
    }
    // Types `typed` into the command's prompts (and answers) and runs it.
    int run(uint32_t code, const std::string& typed = "") {
        // The keys must be queued first, since the command reads its prompts while it runs. When
        // they run out at a prompt, the command ends there and the prompt can still be read from
        // the message line.
        text(typed);
        return command(code);
    }
    ::testing::AssertionResult cursorAt(uint32_t lineNo, uint32_t column) const {
        // Returning an AssertionResult instead of a bool lets a failure print where the cursor
        // really was.
        const Window* w = currentWindow;
        if (w->lineNo == lineNo && w->column == column) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "cursor on line " << w->lineNo << " column "
                                             << w->column << ", not " << lineNo << " / " << column;
    }
};

}  // namespace

TEST_F(Search, FindsAndPlacesTheCursor) {
    // Lines and columns count from 1. A forward match leaves the cursor just after it, so foo in
    // column 1 gives column 4; a backward match leaves it on the first character. With no match
    // the cursor stays put. An empty message means that the text of the message is not checked.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        uint32_t line, column, code;
        std::string typed;
        bool regex, folded;
        uint32_t wantLine, wantColumn;
        std::string message;
    } cases[] = {
        // plain text
        {"from the first character of an occurrence: that one", {"foo foo"}, 1, 1, SearchFwd,
         "foo", false, false, 1, 4, arrow(kDown, " Match found")},
        {"from inside an occurrence: the next", {"foo foo"}, 1, 2, SearchFwd, "foo", false, false,
         1, 8, arrow(kDown, " Match found")},
        {"backwards the match under the cursor is never found", {"foo foo"}, 1, 5, SearchRev,
         "foo", false, false, 1, 1, arrow(kUp, " Match found")},
        {"backwards a match ends at or before the cursor", {"foo", "xfoo"}, 2, 3, SearchRev, "foo",
         false, false, 1, 1, arrow(kUp, " Match found")},
        {"backwards from the start of the file", {"foo"}, 1, 1, SearchRev, "foo", false, false,
         1, 1, arrow(kUp, " No match")},
        {"folded abc finds ABC", {"x ABC"}, 1, 1, SearchFwd, "abc", false, true, 1, 6, ""},
        {"folded abc finds aBc", {"aBc"}, 1, 1, SearchFwd, "abc", false, true, 1, 4, ""},
        {"folded, bytes from 128 up match only themselves", {"\xC1\xE1"}, 1, 1, SearchFwd, "\xE1",
         false, true, 1, 3, ""},
        {"exact abc does not find ABC", {"ABC"}, 1, 1, SearchFwd, "abc", false, false, 1, 1,
         arrow(kDown, " No match")},
        {"a string longer than a line", {"ab", "abc"}, 1, 1, SearchFwd, "abc", false, false, 2, 4,
         ""},
        {"beyond the end the line's last byte is looked at", {"ax", "x"}, 1, 9, SearchFwd, "x",
         false, false, 1, 3, ""},
        {"just past the end the next line", {"ax", "x"}, 1, 3, SearchFwd, "x", false, false, 2, 2,
         ""},
        {"no wrap-around", {"foo", "bar"}, 2, 1, SearchFwd, "foo", false, false, 2, 1,
         arrow(kDown, " No match")},
        // regular expressions
        {"^foo only at a line's start", {"a foo", "foo"}, 1, 1, SearchFwd, "^foo", true, false, 2,
         4, ""},
        {"^foo from the middle of a line skips its rest", {"xfoo", "foo"}, 1, 2, SearchFwd, "^foo",
         true, false, 2, 4, ""},
        {"foo$ only at the end", {"foo foo"}, 1, 1, SearchFwd, "foo$", true, false, 1, 8, ""},
        {"$ alone never matches", {"abc", ""}, 1, 1, SearchFwd, "$", true, false, 1, 1,
         arrow(kDown, " No match")},
        {"^$ never matches an empty line", {"", ""}, 1, 1, SearchFwd, "^$", true, false, 1, 1,
         arrow(kDown, " No match")},
        {"a*b takes aaab whole", {"xaaab"}, 1, 1, SearchFwd, "a*b", true, false, 1, 6, ""},
        {".* runs to the line's end", {"hello"}, 1, 1, SearchFwd, ".*", true, false, 1, 6, ""},
        {"[c-a] holds the dash", {"xx-b"}, 1, 1, SearchFwd, "[c-a]", true, false, 1, 4, ""},
        {"[]x] holds ]", {"a]"}, 1, 1, SearchFwd, "[]x]", true, false, 1, 3, ""},
        {"[^a] passes a over", {"aab"}, 1, 1, SearchFwd, "[^a]", true, false, 1, 4, ""},
        {"\\(ab\\)\\1 finds abab, not abcd", {"abcd abab"}, 1, 1, SearchFwd, "\\(ab\\)\\1", true,
         false, 1, 10, ""},
        {"x+ takes xx", {"a xx"}, 1, 1, SearchFwd, "x+", true, false, 1, 5, ""},
        {"a+ never matches the empty string", {"bbb"}, 1, 1, SearchFwd, "a+", true, false, 1, 1,
         arrow(kDown, " No match")},
        {"\\. is a full stop", {"a.b"}, 1, 1, SearchFwd, "\\.", true, false, 1, 3, ""},
        // (The tab reaches the stop at 4: b stands in column 5.)
        {"\\t is a tab", {"a\tb"}, 1, 1, SearchFwd, "\\t", true, false, 1, 5, ""},
        {"0xE1 is in [a] by its low 7 bits", {"x\xE1"}, 1, 1, SearchFwd, "[a]", true, false, 1, 3,
         ""},
        {"folded a*B finds aaab", {"aaab"}, 1, 1, SearchFwd, "a*B", true, true, 1, 5, ""},
        {"folded [a-z] still does not match A", {"A"}, 1, 1, SearchFwd, "[a-z]", true, true, 1, 1,
         arrow(kDown, " No match")},
        {"backwards, of two matches before the cursor the first", {"ab ab xx"}, 1, 7, SearchRev,
         "ab", true, false, 1, 1, arrow(kUp, " Match found")},
        {"backwards ^foo from the middle of its line", {"foo bar"}, 1, 5, SearchRev, "^foo", true,
         false, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        open(c.lines, c.regex, c.folded);
        at(c.line, c.column);
        // The Enter added here ends the search field; without it the command would still be
        // waiting at its prompt.
        run(c.code, c.typed + "\r");
        EXPECT_TRUE(cursorAt(c.wantLine, c.wantColumn));
        if (!c.message.empty()) {
            EXPECT_TRUE(messageIs(c.message)) << message();
        }
        expectInvariants();
    }
}

// A window showing UTF-8 text gives an expression's . and classes whole characters; plain text
// and the code-page display go by bytes.
TEST_F(Search, InUtf8TextAnExpressionTakesWholeCharacters) {
    // The two bytes 0xC3 0xA9 are one character in UTF-8 and two in the code page. The blank at
    // the end of each pattern fixes where the dots must stop: "caf. " covers five characters and
    // ends in column 6, while by bytes it takes "caf.. ", six bytes, ending in column 7.
    struct Case {
        const char* what;
        bool utf8, regex;
        uint32_t code;
        std::string typed;
        std::string line;         // after the command
        uint32_t wantColumn;      // 1: not found
    } cases[] = {
        {"caf. finds caf\u00e9", true, true, SearchFwd, "caf. \r", "caf\xC3\xA9 ok", 6},
        {"caf.. does not", true, true, SearchFwd, "caf.. \r", "caf\xC3\xA9 ok", 1},
        {"plain text: the dot is a dot", true, false, SearchFwd, "caf. \r", "caf\xC3\xA9 ok", 1},
        {"the code page: two bytes, two dots", false, true, SearchFwd, "caf.. \r", "caf\xC3\xA9 ok", 7},
        {"the code page: one dot is one byte", false, true, SearchFwd, "caf. \r", "caf\xC3\xA9 ok", 1},
        {"a class replaces the whole character", true, true, ReplaceFwd, "[^a-z ]\re\ry", "cafe ok", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        setTextDisplay(c.utf8 ? TextDisplay::Utf8 : TextDisplay::CodePage);
        open({"caf\xC3\xA9 ok"}, c.regex);
        at(1, 1);
        // The replacing case types the class, Enter, e, Enter and then y to the question. The
        // cursor ends after the new e, in column 5.
        run(c.code, c.typed);
        EXPECT_EQ(lineText(1), c.line);
        EXPECT_TRUE(cursorAt(1, c.wantColumn));
        expectInvariants();
    }
}

TEST_F(Search, NextAndPreviousMatchRepeatTheSearch) {
    Window* w = open({"one two", "two one", "one"});
    run(NextMatch);
    EXPECT_TRUE(messageIs("No search string set")) << message();
    // Counted only after the first command, so the checks below depend on the difference and not
    // on whether that command beeped.
    uint32_t bells = headlessBells();
    run(PrevMatch);
    EXPECT_EQ(headlessBells(), bells + 1);
    run(SearchFwd, "one\r");
    EXPECT_TRUE(cursorAt(1, 4));
    run(NextMatch);
    EXPECT_TRUE(cursorAt(2, 8));
    run(NextMatch);
    EXPECT_TRUE(cursorAt(3, 4));
    run(NextMatch);
    EXPECT_TRUE(cursorAt(3, 4));
    EXPECT_TRUE(messageIs(arrow(kDown, " No match")));
    // Two more beeps since the count was taken: one for the search without a string, one for the
    // search that ran out of matches.
    EXPECT_EQ(headlessBells(), bells + 2);
    run(PrevMatch);   // the one just before the cursor
    EXPECT_TRUE(cursorAt(3, 1));
    run(PrevMatch);
    EXPECT_TRUE(cursorAt(2, 5));
    // One search string serves every window.
    Window* other = sibling(w);
    currentWindow = other;
    place(other, 1, 1, 0);
    run(NextMatch);
    EXPECT_TRUE(cursorAt(1, 4));
}

TEST_F(Search, PromptsOfferTheStringsAndAbortKeepsThem) {
    open({"alpha beta", "beta"});
    run(SearchFwd);   // the script ends while the field waits
    // The prompt takes 10 characters including the arrow, so the field starts at offset 10. It is
    // blank because no string has been set yet.
    EXPECT_EQ(message().substr(0, 10), arrow(kDown, " Search :"));
    EXPECT_EQ(message().substr(10, 10), std::string(10, ' '));
    run(SearchFwd, "beta\r");
    run(SearchRev);
    EXPECT_EQ(message().substr(0, 14), arrow(kUp, " Search :beta"));
    // The first Enter stores beta, but the keys end before BETA is confirmed, so it is shown in
    // the field without becoming the replacement.
    run(ReplaceFwd, "beta\rBETA");
    EXPECT_EQ(message().substr(0, 14), arrow(kDown, " With   :BETA"));
    run(ReplaceRev, "x\x1b");   // Esc: the search string stays as it was
    EXPECT_TRUE(messageIs("Command aborted"));
    // Shows what the abort left behind: the x typed before Esc is gone and beta is on offer again.
    run(ReplaceFwd);
    EXPECT_EQ(message().substr(0, 14), arrow(kDown, " Replace:beta"));
    run(ReplaceFwd, "\rBETA\x1b");   // Esc at the second prompt: nor does the replacement
    EXPECT_TRUE(messageIs("Command aborted"));
    EXPECT_EQ(lines(), (std::vector<std::string>{"alpha beta", "beta"}));
    // Enter alone accepts the string on offer. The second field is still blank, because BETA was
    // typed twice above but never ended with Enter.
    run(ReplaceFwd, "\r");
    EXPECT_EQ(message().substr(0, 14), arrow(kDown, " With   :    "));
}

TEST_F(Search, RefusedExpressionsAreShownAndNothingIsSearched) {
    // One expression for each way of being refused: too many elements, a class that is not closed,
    // and a group that is not closed.
    struct Case {
        std::string expression, message;
    } cases[] = {
        {repeat("[a]", 15), "No expression space."},
        {"[ab", "Null value in C-class."},
        {"\\(a", "RE error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        TearDown();
        SetUp();
        open({"x", repeat("a", 15)}, true);
        uint32_t bells = headlessBells();
        run(SearchFwd, c.expression + "\r");
        EXPECT_TRUE(messageIs(c.message)) << message();
        EXPECT_TRUE(cursorAt(1, 1));
        EXPECT_EQ(headlessBells(), bells + 1);
        command(StartOfFile);
        run(NextMatch);   // the string stays: the error again
        EXPECT_TRUE(messageIs(c.message)) << message();
        // The first Enter keeps the refused expression and b is the replacement. The error has to
        // be the last message, not a total of 0.
        run(ReplaceFwd, "\rb\r");
        EXPECT_TRUE(messageIs(c.message)) << "no total hides the error";
    }
    TearDown();
    SetUp();
    open({"x", repeat("a", 15)}, true);
    // The other side of the limit: fourteen classes fit, and they match 14 of the 15 letters,
    // which puts the cursor in column 15.
    run(SearchFwd, repeat("[a]", 14) + "\r");
    EXPECT_TRUE(cursorAt(2, 15));
}

TEST_F(Search, AutomaticSearchPicksUpTheWord) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        uint32_t line, column, code;
        uint32_t wantLine, wantColumn;
        std::string message;
    } cases[] = {
        {"on the w of a word: the next one further down", {"x wordy word", "a word"}, 1, 9,
         AutoSearchFwd, 2, 7, arrow(kDown, " Match found")},
        {"at the last occurrence: back to the w", {"word", "x word"}, 2, 3, AutoSearchFwd, 2, 3,
         arrow(kDown, " Not found: \"word\"")},
        {"blanks before the word are passed over", {"  \tfoo_bar x", "foo_bar"}, 1, 1,
         AutoSearchFwd, 2, 8, ""},
        {"a blank line", {"   ", "word"}, 1, 1, AutoSearchFwd, 1, 1, "No search string set"},
        {"only punctuation ahead", {"word (); +", "word"}, 1, 5, AutoSearchFwd, 1, 5,
         "No search string set"},
        {"beyond the end of the line", {"word", "word"}, 1, 9, AutoSearchFwd, 1, 9,
         "No search string set"},
        {"backwards the cursor stays for the search", {"word", "x word"}, 2, 3, AutoSearchRev, 1, 1,
         arrow(kUp, " Match found")},
        {"backwards with no earlier one", {"word"}, 1, 1, AutoSearchRev, 1, 1,
         arrow(kUp, " Not found: \"word\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        open(c.lines);
        at(c.line, c.column);
        uint32_t bells = headlessBells();
        command(c.code);
        EXPECT_TRUE(cursorAt(c.wantLine, c.wantColumn));
        if (!c.message.empty()) {
            EXPECT_TRUE(messageIs(c.message)) << message();
        }
        // This differs from PrevMatch, which does beep when no search string is set.
        EXPECT_EQ(headlessBells(), bells) << "none of these beeps";
    }
    // The word becomes the search string, 260 bytes at most.
    TearDown();
    SetUp();
    open({repeat("w", 300), repeat("w", 260)});
    command(AutoSearchFwd);
    EXPECT_TRUE(cursorAt(2, 261));
    run(SearchFwd);
    EXPECT_EQ(message().substr(10, 20), std::string(20, ' ')) << "too long for the field";
}

TEST_F(Search, ReplaceAsksAndCounts) {
    // The answers follow the two fields without Enter. In "yq\xE9n\x05y" the y replaces the first
    // a, q and 0xE9 are ignored, n leaves the second, 0x05 is ignored and the last y replaces the
    // third: "b a b" with a total of 2. Esc leaves the cursor behind the match it was asked about,
    // so after one replacement in "a a a" it stands in column 4.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        uint32_t line, column, code;
        std::string typed;   // search string, replacement, answers
        std::vector<std::string> want;
        std::string message;
        uint32_t wantLine, wantColumn;
    } cases[] = {
        {"All replaces every further match; the replacement is not found again",
         {"a b a", "a"}, 1, 1, ReplaceFwd, "a\raa\ra", {"aa b aa", "aa"},
         "Total replacements: 3.", 2, 3},
        {"yes and no, other keys ask again", {"a a a"}, 1, 1, ReplaceFwd, "a\rb\ryq\xE9n\x05y",
         {"b a b"}, "Total replacements: 2.", 1, 6},
        {"backwards with a shorter replacement none is skipped", {"xx xx", "xx xx"}, 2, 6,
         ReplaceRev, "xx\ry\ra", {"y y", "y y"}, "Total replacements: 4.", 1, 1},
        {"no match at all", {"abc"}, 1, 1, ReplaceFwd, "z\ry\r", {"abc"},
         "Total replacements: 0.", 1, 1},
        {"Esc at the question keeps what was replaced and counts it", {"a a a"}, 1, 1, ReplaceFwd,
         "a\rb\ry\x1b", {"b a a"}, "Total replacements: 1.", 1, 4},
        {"Esc at the first question: nothing replaced", {"a a"}, 1, 1, ReplaceFwd,
         "a\rb\r\x1b", {"a a"}, "Total replacements: 0.", 1, 2},
        {"an empty search string", {"abc"}, 1, 1, ReplaceFwd, "\r\r", {"abc"},
         "Total replacements: 0.", 1, 1},
        {"a longer replacement leaves the cursor after it", {"x ab"}, 1, 1, ReplaceFwd,
         "ab\rwxyz\ry", {"x wxyz"}, "Total replacements: 1.", 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Window* w = open(c.lines);
        at(c.line, c.column);
        // Starts from 2 so that both outcomes can be told apart: a replacement must set it to 1,
        // and a run that replaces nothing must leave it alone.
        w->file->changeState = 2;
        run(c.code, c.typed);
        EXPECT_EQ(lines(), c.want);
        EXPECT_TRUE(messageIs(c.message)) << message();
        EXPECT_TRUE(cursorAt(c.wantLine, c.wantColumn));
        EXPECT_EQ(w->file->changeState, c.want == c.lines ? 2 : 1);
        // Whichever answer ended the loop, the flag has to be on again when the command returns.
        EXPECT_TRUE(displayFlags & DispLive);
        expectInvariants();
    }
}

TEST_F(Search, TheQuestionShowsOnTheMessageLineWithTheMatchOnScreen) {
    open({"one", "two beta", "three"});
    run(ReplaceFwd, "beta\rgamma\r");   // the script ends while the question waits
    EXPECT_TRUE(messageIs(arrow(kDown,
        " Replace? (Y)es/(N)o/(A)ll/(ESC)ape to abort."))) << message();
    EXPECT_EQ(row(1).substr(0, 8), "two beta");
    // The cursor already stands behind the match while the question waits: beta fills columns 5 to
    // 8.
    EXPECT_TRUE(cursorAt(2, 9));
    // The flags are looked at as they were when the keys ran out, that is, while the question was
    // still on the message line.
    EXPECT_TRUE(flagsAtScriptEnd() & DispMsgLock);
}

TEST_F(Search, AReplacedLineGrowsToExactlyItsLength) {
    open({"a", "ab a"});
    run(ReplaceFwd, "a\r" + repeat("z", 20) + "\ra");
    EXPECT_EQ(capacity(1), 20u);
    // Two of the four bytes of "ab a" are replaced by 20 each, and "b " stays: 2 + 40 = 42. The
    // capacity matches that length with nothing to spare, although the line is replaced in two
    // places.
    EXPECT_EQ(capacity(2), 42u);
    EXPECT_EQ(lineText(2), repeat("z", 20) + "b " + repeat("z", 20));
}

// Replacing moves lines in memory; the other windows on the file keep their own lines.
TEST_F(Search, OtherWindowsFollowLinesThatMoved) {
    Window* w = open({"a", "a", "b a a", "c"});
    Window* other = sibling(w);
    // The second window stands on a line that grows from 5 to 43 bytes, so its curLine has to
    // follow when the line gets new memory.
    place(other, 3, 1, 2);
    run(ReplaceFwd, "a\r" + repeat("long", 5) + "\ra");
    // Replacing adds and removes no lines, so the number stays while the text behind curLine is
    // the new one.
    EXPECT_EQ(other->lineNo, 3u);
    EXPECT_EQ(std::string(other->curLine->text(), other->curLine->length),
              "b " + repeat("long", 5) + " " + repeat("long", 5));
    EXPECT_EQ(other->file->firstLine, w->file->firstLine);
    expectInvariants();
}

TEST_F(Search, MemoryRunningOutWhileReplacingKeepsWhatWasDone) {
    // The first allocation that fails after the first line was replaced: the second line's.
    bool seen = false;
    // Which allocation belongs to the second line is not known beforehand, so each round lets a
    // later one fail until the wanted state turns up. A fresh scenario per round keeps the count
    // starting from the same point.
    for (long k = 0; k < 40 && !seen; k++) {
        TearDown();
        SetUp();
        open({"a", "a", "a"});
        memFailAfter(k, true);
        int result = run(ReplaceFwd, "a\r" + repeat("z", 30) + "\ra");
        // Switched off right away, as the next round has to open its text with allocation working.
        memFailNever();
        if (result != ResultNoMemory || lines() != std::vector<std::string>{repeat("z", 30), "a", "a"})
            continue;
        seen = true;
        EXPECT_TRUE(messageIs("*** Not Enough Memory ***")) << message();
        EXPECT_TRUE(displayFlags & DispLive);
        EXPECT_TRUE(currentWindow->flags & WinRedraw) << "lines replaced unseen are drawn";
        EXPECT_TRUE(cursorAt(2, 2));
        expectInvariants();
    }
    EXPECT_TRUE(seen) << "no allocation failed between the first line and the second";
}

// A replace loop over an expression that matches the empty string always gets on: no empty
// match is taken where the last match was dealt with.
TEST_F(Search, EmptyMatchesDoNotStopTheReplaceLoop) {
    // With x* on "ab", the empty match before a gives "-ab". The one found next, right behind the
    // new dash, is refused, so the search steps over a and replaces before b: "-a-b", two in all.
    // The end of the line is not taken as a third place. An empty replacement still counts, which
    // is why "ab" can stay as it is with a total of 2.
    struct Case {
        std::vector<std::string> lines;
        std::string typed;
        std::vector<std::string> want;
        int count;
    } cases[] = {
        {{"ab"}, "x*\r-\ra", {"-a-b"}, 2},
        {{"ab"}, "x*\r\ra", {"ab"}, 2},
        {{"a"}, "y*\ry\ra", {"ya"}, 1},   // not found again right after its replacement
        {{"aab", "b"}, "^a*\r\ra", {"b", "b"}, 2},
        {{"abb"}, "b*\r-\ra", {"-a-"}, 2},
        {{"ab"}, "x*\r-\rnn", {"ab"}, 0},   // No at an empty match moves on too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TearDown();
        SetUp();
        open(c.lines, true);
        run(ReplaceFwd, c.typed);
        EXPECT_EQ(lines(), c.want);
        EXPECT_TRUE(messageIs("Total replacements: " + std::to_string(c.count) + ".")) << message();
    }
}

namespace {
// What replacing every match in the line comes to, by the reference matcher and the loop's
// rule: each search starts where the last replacement ended, and an empty match there is not
// taken.
std::string replacedByReference(const reference::Expression& x, std::string line,
                                const std::string& replacement, int& count) {
    // from is the byte at which the next search begins. refuse is set from the first replacement
    // on, because an empty match at the very start of the line is allowed once.
    size_t from = 0;
    bool refuse = false;
    // An anchored expression can match only at the start of the line, so it is finished as soon as
    // from has moved. An empty replacement leaves from at 0, and the test inside the loop ends
    // that case.
    while (!(x.anchored && from != 0)) {
        // Searching only the rest keeps a replacement from being matched again, as when a is
        // replaced by "aa".
        std::string rest = line.substr(from);
        reference::Match m = reference::Matcher(x, rest, false).find(uint32_t(rest.size()));
        size_t start = from + m.start;
        // An empty match exactly where the last replacement ended would be found for ever. The
        // search starts again one byte further on, and start has to include that byte because
        // m.start counts from the shortened rest.
        if (m.start == 0 && m.length == 0 && refuse && !rest.empty()) {
            if (x.anchored) break;
            rest = line.substr(from + 1);
            m = reference::Matcher(x, rest, false).find(uint32_t(rest.size()));
            start = from + 1 + m.start;
        }
        // A start at the end of the rest means that there is no match. It also rules out an empty
        // match at the end of the line, so an empty line is never replaced.
        if (m.start >= rest.size()) break;
        line.replace(start, m.length, replacement);
        count++;
        // Counted in the changed line: after "bb" in "bba" becomes five dashes, from is 5 and the
        // rest is "a".
        from = start + replacement.size();
        refuse = true;
    }
    return line;
}
}  // namespace

TEST_F(Search, ReplacingEmptyMatchesOverManyLinesEnds) {
    // With b* these six come to 3, 0, 1, 1, 2 and 4 replacements, so the total is well above the
    // number of lines. They cover an empty line, runs of b, and matches at the start, in the
    // middle and at the end.
    const std::string kinds[] = {"abab", "", "bba", "a", "b b", "ccbcc"};
    std::vector<std::string> text, want;
    reference::Expression x = reference::parse("b*");
    int count = 0;
    for (int i = 0; i < 100000; i++) {
        text.push_back(kinds[i % 6]);
        want.push_back(replacedByReference(x, text.back(), "-----", count));
    }
    Window* w = open(text, true);
    Window* other = sibling(w);
    // Placed in the middle of the file to see that a window far from the command's own cursor
    // keeps its line. Its text is want[49999], as lines count from 1.
    place(other, 50000, 1, 10);
    run(ReplaceFwd, "b*\r-----\ra");
    EXPECT_TRUE(messageIs("Total replacements: " + std::to_string(count) + ".")) << message();
    EXPECT_GT(count, 100000);
    EXPECT_TRUE(lines() == want);
    EXPECT_EQ(other->lineNo, 50000u);
    EXPECT_EQ(std::string(other->curLine->text(), other->curLine->length), want[49999]);
    expectInvariants();
}

// Shown as UTF-8, a mark joins the character put in front of it, so the cursor's column after a
// replacement can map to a byte inside it: the loop still goes on just past the replacement,
// replacing each place once, and ends.
TEST_F(Search, EmptyMatchesBeforeAMarkAreReplacedOnce) {
    setTextDisplay(TextDisplay::Utf8);
    // No line holds an a, so every match of a* is empty. The replacement ends in q, which a
    // combining mark directly behind it joins on the screen, so the two no longer take separate
    // columns.
    const std::vector<std::string> text = {"e\xcc\x81 x  \xcc\x81", "\xe6\x97\xa5 e\xcc\x81"};
    reference::Expression x = reference::parse("a*");
    std::vector<std::string> want;
    int count = 0;
    for (const std::string& line : text) want.push_back(replacedByReference(x, line, "zz q", count));
    open(text, true);
    run(ReplaceFwd, "a*\rzz q\ra");
    EXPECT_TRUE(messageIs("Total replacements: " + std::to_string(count) + ".")) << message();
    EXPECT_EQ(lines(), want);
    expectInvariants();
}

// All within a long line is one edit of the line's bytes, built in one pass: it must come to what
// the one-at-a-time rule gives, with matches of every length against longer and shorter
// replacements (so the new text runs ahead of the old one and falls back).
TEST_F(Search, AllWithinALineComesToWhatReplacingOneByOneGives) {
    struct Case {
        const char *pattern, *replacement;
    } cases[] = {{"b+", "XYZ"}, {"b+", ""}, {"ab*", "QQQQQQQQ"}, {"b*", "-"}, {"ba", "ab"}, {"c", "CC"}};
    // A fixed seed gives the same lines in every run, so a failure can be repeated.
    std::mt19937 rng(30);
    for (const Case& c : cases) {
        for (uint32_t length : {0u, 1u, 7u, 300u, 6000u}) {
            SCOPED_TRACE(std::string(c.pattern) + " -> " + c.replacement + " in " + std::to_string(length));
            std::string line;
            // Mostly a and b, with a twice as likely. About one byte in 40 is raised by 2, which
            // makes c of a and d of b: c gives the last pattern its matches, and both break up the
            // runs.
            for (uint32_t i = 0; i < length; i++) line += "aab"[rng() % 3] + (rng() % 40 == 0 ? 2 : 0);
            reference::Expression x = reference::parse(c.pattern);
            int count = 0;
            // Worked out one replacement at a time, independently of the editor, before the same
            // text is opened.
            std::string want = replacedByReference(x, line, c.replacement, count);
            TearDown();
            SetUp();
            Window* w = open({line, "b"}, true);
            at(1, 1);
            run(ReplaceFwd, std::string(c.pattern) + "\r" + c.replacement + "\ra");
            ASSERT_EQ(lineText(1), want);
            // The second line gets a counter of its own but belongs to the same command, so the
            // message has to show the sum of both. It also shows that the loop goes on properly
            // after the long line.
            int second = 0;
            std::string nextLine = replacedByReference(x, "b", c.replacement, second);
            EXPECT_EQ(lineText(2), nextLine);
            EXPECT_TRUE(messageIs("Total replacements: " + std::to_string(count + second) + ".")) << message();
            (void)w;
            expectInvariants();
        }
    }
}

// The one edit a line's replace-all makes, as the hooks see it: the bytes from the first match
// on, old before and new after.
TEST_F(Search, AllWithinALineIsOneEditOfTheLine) {
    // The two hooks capture nothing and can reach only a static list. It outlives the test body,
    // so it is cleared before use.
    static std::vector<std::string> seen;
    seen.clear();
    open({"x a b a", "a"});
    // The first hook runs before the change, while the line still holds its old bytes, and the
    // second receives the new ones. In "x a b a" the edit starts at offset 2 and covers 5 bytes,
    // so the unchanged " b " between the two matches is part of it.
    setTextHooks(
        [](const TextEdit& e) {
            seen.push_back("before " + std::to_string(int(e.kind)) + " " + std::to_string(e.offset) + " " +
                           std::to_string(e.count) + " " + std::string(e.line->text() + e.offset, e.count));
        },
        [](const TextEdit& e) {
            seen.push_back("after " + std::string(e.bytes, e.byteCount));
        });
    at(1, 1);
    run(ReplaceFwd, "a\rAA\ra");
    // The hooks are global and would go on recording the edits of whatever runs next.
    setTextHooks(nullptr, nullptr);
    std::string replace = std::to_string(int(TextEditKind::ReplaceBytes));
    EXPECT_EQ(seen, (std::vector<std::string>{"before " + replace + " 2 5 a b a", "after AA b AA",
                                              "before " + replace + " 0 1 a", "after AA"}));
    EXPECT_TRUE(cursorAt(2, 3));
}

TEST_F(Search, BacktrackingWithoutEndGivesUpWithAMessage) {
    // Eight starred items can share out a run of a in a huge number of ways, and each way fails at
    // [b] because the line has none. The b on the last line would match, so "No match" would be a
    // wrong answer: the search must say that it gave up. One case has a single long line, the
    // other many short ones.
    std::vector<std::string> manyLines(3000, std::string(60, 'a'));
    manyLines.push_back("b");
    struct Case {
        std::vector<std::string> lines;
        std::string expression;
    } cases[] = {
        {{std::string(20000, 'a'), "b"}, "a*a*a*a*a*a*a*a*[b]"},
        {manyLines, "[a-z]*[a-z]*[a-z]*[a-z]*[a-z]*[a-z]*[a-z]*[a-z]*[b]"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        open(c.lines, true);
        uint32_t bells = headlessBells();
        run(SearchFwd, c.expression + "\r");
        EXPECT_TRUE(messageIs(arrow(kDown, " Expression too complex to search."))) << message();
        EXPECT_TRUE(cursorAt(1, 1));
        EXPECT_EQ(headlessBells(), bells + 1);
        // Enter keeps the expression. Here the total follows the error in one message, unlike with
        // a refused expression, where the error stands alone.
        run(ReplaceFwd, "\rx\ra");
        EXPECT_TRUE(messageIs("Expression too complex to search. Total replacements: 0."))
            << message();
        EXPECT_EQ(lineText(1), c.lines[0]);
    }
}

// The shift-table engine finds what a search byte by byte finds: the first match wholly in the
// text, the last one ending at or before the limit; folded, only a..z meet A..Z.
TEST(PlainSearch, AgreesWithAByteByByteSearch) {
    std::mt19937 random(5);
    // 0xE1 and 0xC1 differ by 0x20 just as a and A do, so folding that reached beyond the letters
    // would wrongly treat them as equal. Only these six bytes are drawn, not the closing zero.
    const char alphabet[] = "abAB\xE1\xC1";
    auto text = [&](size_t n) {
        std::string s;
        while (n-- > 0) s += alphabet[random() % 6];
        return s;
    };
    auto same = [](char a, char b, bool folded) {
        return a == b || (folded && foldByte(uint8_t(a)) == foldByte(uint8_t(b)));
    };
    // The caller must make sure that the pattern fits at i, as no bounds are checked here.
    auto at = [&](const std::string& t, size_t i, const std::string& p, bool folded) {
        for (size_t k = 0; k < p.size(); k++)
            if (!same(t[i + k], p[k], folded)) return false;
        return true;
    };
    for (int round = 0; round < 20000; round++) {
        // Short patterns over few letters make matches and near matches frequent. The text may be
        // empty or shorter than the pattern, and then nothing may be found.
        std::string p = text(1 + random() % 4), t = text(random() % 13);
        bool folded = random() % 2;
        uint32_t n = uint32_t(t.size()), limit = uint32_t(random() % (n + 1));
        // These are also the answers for no match: the text's length going forward, the limit
        // going backward.
        uint32_t first = n, last = limit;
        // The length is added on the left because n - p.size() would wrap round for a pattern
        // longer than the text.
        for (size_t i = 0; i + p.size() <= n; i++)
            if (at(t, i, p, folded)) {
                first = uint32_t(i);
                break;
            }
        // Runs on without a break, so the last match that ends at or before the limit is the one
        // kept.
        for (size_t i = 0; i + p.size() <= limit; i++)
            if (at(t, i, p, folded)) last = uint32_t(i);
        PlainPattern forward, backward;
        plainCompile(forward, p.data(), uint32_t(p.size()), true, folded);
        ASSERT_EQ(plainFindForward(forward, t.data(), n), first) << p << " in " << t;
        // Compiled again because a pattern is prepared for one direction, chosen by the fourth
        // argument.
        plainCompile(backward, p.data(), uint32_t(p.size()), false, folded);
        ASSERT_EQ(plainFindReverse(backward, t.data(), limit), last)
            << p << " in " << t << " to " << limit;
        EXPECT_EQ(backward.length, p.size());
    }
}

TEST_F(Search, TheMatchFoundIsHighlightedUntilTheNextKey) {
    open({"alpha beta gamma", "beta"});
    settle();
    uint8_t text = attr(0, 0);
    // If the two colours were equal, the checks below would pass without any highlight.
    ASSERT_NE(text, settings.blockColour);
    run(SearchFwd, "beta\r");
    EXPECT_TRUE(cursorAt(1, 11));
    // Screen columns count from 0 and cursor columns from 1: beta fills cells 6 to 9, and the
    // cursor behind it is in column 11. Checking all 16 cells shows that the colour does not spill
    // over to the neighbours.
    for (uint32_t x = 0; x < 16; x++)
        EXPECT_EQ(attr(x, 0), x >= 6 && x < 10 ? settings.blockColour : text) << "column " << x;
    runKeys({'x'});   // any key ends it
    for (uint32_t x = 0; x < 16; x++) EXPECT_EQ(attr(x, 0), text) << "column " << x;
}
