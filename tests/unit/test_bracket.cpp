// Bracket matching: the partner found by counting characters, the highlight, and the way back.
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/settings.h"
#include "scenario.h"
#include "scripted.h"

namespace {
constexpr const char* kNotABracket = "Can only match these {<[( )]>}";
}

TEST_F(Edit, BracketMatchFindsThePartnerOrSaysWhy) {
    struct Case {
        const char* what;
        std::vector<std::string> text;
        uint32_t line, column;           // the cursor
        uint32_t wantLine, wantColumn;   // the match (0: none)
        const char* message;             // when there is none
    } cases[] = {
        {"outer opener", {"f(a(b)c)"}, 1, 2, 1, 8, nullptr},
        {"inner opener", {"f(a(b)c)"}, 1, 4, 1, 6, nullptr},
        {"closer, opener three lines up past empty lines", {"x = (1 +", "", "", "2)"}, 4, 2, 1, 5,
         nullptr},
        {"brackets in strings and comments count", {"{ \"{\" /* { */", "} } }"}, 1, 1, 2, 5,
         nullptr},
        {"square and angle", {"a[<b>]"}, 1, 2, 1, 6, nullptr},
        {"angle closer backward", {"a[<b>]"}, 1, 5, 1, 3, nullptr},
        {"a less-than sign with no partner", {"if (a < b)", "{", "}"}, 1, 7, 0, 0, "No match"},
        {"unbalanced closer", {"a)"}, 1, 2, 0, 0, "No match"},
        {"past the end of the line", {"f(x)"}, 1, 5, 0, 0, kNotABracket},
        {"on a letter", {"f(x)"}, 1, 1, 0, 0, kNotABracket},
        {"on an empty line", {"", "()"}, 1, 1, 0, 0, kNotABracket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Window* w = openText(c.text);
        place(w, c.line, c.column, c.line - 1);
        scriptCommands({Abort});   // Esc keeps the cursor on the match
        command(BracketMatch);
        if (c.wantLine) {
            EXPECT_EQ(w->lineNo, c.wantLine);
            EXPECT_EQ(w->column, c.wantColumn);
            EXPECT_EQ(w->places[1].lineNo, c.line);   // the way back is the last place
            EXPECT_EQ(w->places[1].column, c.column);
        } else {
            EXPECT_TRUE(messageIs(c.message)) << message();
            EXPECT_EQ(w->lineNo, c.line);
            EXPECT_EQ(w->column, c.column);
            EXPECT_EQ(scriptLeft(), 1u);   // no key was waited for
        }
        EXPECT_TRUE(w->flags & WinRedraw);   // the highlight goes at the next redraw
        expectInvariants();
    }
}

TEST_F(Edit, BracketMatchHighlightsTheMatchWhileItWaits) {
    Window* w = openText({"int f(int a)", "{", "", "  return a;", "}"});
    place(w, 5, 1, 4);
    settle();
    scriptCommands({});   // the script ends while the key is awaited
    command(BracketMatch);
    EXPECT_EQ(w->lineNo, 2u);
    EXPECT_EQ(w->cursorY, 1u);
    EXPECT_EQ(attr(w->cursorX, w->cursorY), settings.blockColour);
    EXPECT_EQ(ch(w->cursorX, w->cursorY), '{');
    EXPECT_TRUE(messageIs("ESC to put cursor on matching brace")) << message();
}

TEST_F(Edit, AnyKeyButEscIsConsumedAndTakesTheCursorBack) {
    Window* w = openText({"(a", "b)"});
    place(w, 2, 2, 1);
    scriptCommands({'x', 'y'});
    command(BracketMatch);
    EXPECT_EQ(w->lineNo, 2u);
    EXPECT_EQ(w->column, 2u);
    EXPECT_EQ(lines(), (std::vector<std::string>{"(a", "b)"}));   // nothing typed
    EXPECT_EQ(scriptLeft(), 1u);                                   // one key taken
}

TEST_F(Edit, BracketMatchSearchesAFileToItsEnd) {
    std::vector<std::string> text(5000, "(((( x ))))");
    text.front() = "[";
    text.back() = "]";
    Window* w = openText(text);
    scriptCommands({Abort});
    command(BracketMatch);
    EXPECT_EQ(w->lineNo, 5000u);
    EXPECT_EQ(w->column, 1u);
    EXPECT_EQ(w->cursorY, 0u);   // a long move keeps the cursor's row
    EXPECT_TRUE(w->flags & WinRedraw);
    expectInvariants();
}
