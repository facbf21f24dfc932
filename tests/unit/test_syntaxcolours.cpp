// Syntax colours in windows: each class in its colour, states kept right through every kind of
// change however far above the window it was made, and what is never coloured.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/render.h"
#include "console/screen.h"
#include "console/syntaxcolours.h"
#include "core/codes.h"
#include "core/memory.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/utf8.h"
#include "keys/bindings.h"
#include "scenario.h"
#include "scripted.h"
#include "text/lineclasses.h"
#include "text/lineindex.h"
#include "text/syntaxstate.h"
#include "text/textedit.h"

namespace {
using Lines = std::vector<std::string>;

uint8_t colourOf(uint8_t cls) {
    uint8_t attrs[kSyntaxClasses];
    syntaxAttributes(settings.textColour, attrs);
    return attrs[cls];
}

// The attributes of a screen row, as letters of the classes whose colours they are ('?' for
// another colour); trailing plain cells left out.
std::string rowClasses(uint32_t r, uint32_t from = 0, uint32_t to = 80) {
    uint8_t attrs[kSyntaxClasses];
    syntaxAttributes(settings.textColour, attrs);
    std::string out;
    for (uint32_t c = from; c < to; c++) {
        uint8_t a = displayRow(r)[c].attr;
        char letter = '?';
        for (uint32_t k = 0; k < kSyntaxClasses && letter == '?'; k++)   // (diffs share colours)
            if (attrs[k] == a) letter = " csktpn+-h"[k];
        out += letter;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The window rows' attributes (the last row, the status line's, apart).
std::vector<uint8_t> screenAttrs() {
    std::vector<uint8_t> out;
    for (uint32_t r = 0; r + 1 < displayRows(); r++)
        for (uint32_t c = 0; c < displayCols(); c++) out.push_back(displayRow(r)[c].attr);
    return out;
}

// The characters on the screen; of the status line only the fields after the file's name.
std::string screenText() {
    std::string out;
    for (uint32_t r = 0; r < displayRows(); r++)
        for (uint32_t c = r + 1 < displayRows() ? 0 : 40; c < displayCols(); c++) out += char(displayRow(r)[c].ch);
    return out;
}

std::string joined(const Lines& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

class SyntaxColours : public Scenario {
protected:
    // A window on the lines as a file of that name, prepared as a read file is, drawn.
    Window* openColoured(const Lines& lines, const std::string& name = "x.c") {
        Window* w = openText(lines, name);
        EXPECT_TRUE(syntaxPrepare(w->file));
        settle();
        return w;
    }
    // The state line k starts in, scanned from the top of the file.
    static SyntaxState stateFromTheTop(const Window* w, Language language, uint32_t k) {
        SyntaxState s = 0;
        const LineNode* p = w->file->firstLine;
        for (uint32_t i = 1; i < k && p; i++, p = p->next) s = scanLine(language, s, p);
        return s;
    }
};
}  // namespace

TEST_F(SyntaxColours, EachClassShowsInItsColour) {
    openColoured({
        "#include <stdio.h>",
        "/* A comment",
        "   over three",
        "   rows */",
        "int main(void) {",
        "    return printf(\"hi %d\\n\", 42); // done",
        "}",
    });
    EXPECT_EQ(rowClasses(0), "pppppppppsssssssss");
    EXPECT_EQ(rowClasses(1), "cccccccccccc");
    EXPECT_EQ(rowClasses(2), "ccccccccccccc");   // a comment's rows, their indent too
    EXPECT_EQ(rowClasses(3), "cccccccccc");
    EXPECT_EQ(rowClasses(4), "ttt      tttt");
    EXPECT_EQ(rowClasses(5), "    kkkkkk        sssssssss  nn   ccccccc");
    EXPECT_EQ(attr(0, 6), settings.textColour);
    EXPECT_EQ(attr(0, 10), settings.textColour);   // rows past the end
    displayFlags |= DispStatusDirty;
    drawStatusLine();
    for (uint32_t c = 0; c < 80; c++) EXPECT_EQ(attr(c, 24), settings.statusColour) << c;
    // The colours are the text colour's background with a foreground each.
    EXPECT_EQ(colourOf(ClassComment) >> 4, settings.textColour >> 4);
}

// "/*" typed on line 1 makes the rows below a comment and deleting it gives them back; the text,
// the cursor and the status line are what they are without colours.
TEST_F(SyntaxColours, OpeningACommentAtLineOneRecoloursTheRowsBelow) {
    Lines text = {"int a = 1;", "char *s = \"x\";", "  return a; // r", "#define N 2", "}"};
    auto typeAndDelete = [&](bool colours, std::vector<std::string>* shots) {
        TearDown();
        SetUp();
        Window* w = openColoured(text);
        moreSettings.syntaxColours = colours;
        settle();
        shots->push_back(screenText());
        for (uint32_t code : {uint32_t('/'), uint32_t('*')}) {
            command(code);
            redrawPendingWindows();   // what the typing asked to be drawn again, no more
        }
        shots->push_back(screenText());
        for (uint32_t r = 0; colours && r < 5; r++)
            EXPECT_EQ(rowClasses(r), std::string(text[r].size() + (r ? 0 : 2), 'c')) << r;
        command(DelLastChar);
        command(DelLastChar);
        redrawPendingWindows();
        displayFlags |= DispStatusDirty;
        drawStatusLine();
        shots->push_back(screenText());
        shots->push_back(std::to_string(w->cursorX) + "," + std::to_string(w->cursorY));
    };
    std::vector<std::string> plain, coloured;
    typeAndDelete(false, &plain);
    typeAndDelete(true, &coloured);
    EXPECT_EQ(coloured, plain);
    EXPECT_EQ(rowClasses(0), "ttt     n");
    EXPECT_EQ(rowClasses(1), "tttt      sss");
    EXPECT_EQ(rowClasses(3), "ppppppppppp");
    for (uint32_t c = 0; c < 80; c++) EXPECT_EQ(attr(c, 24), settings.statusColour) << c;
}

TEST_F(SyntaxColours, ACommentBegunFarAboveTheWindowIsOneThere) {
    Lines text;
    for (int i = 1; i <= 3000; i++) text.push_back("int v" + std::to_string(i) + " = " + std::to_string(i) + ";");
    text[9] = "/* from line 10";
    text[2499] = "   to line 2500 */";
    writeFile("big.c", joined(text));
    ASSERT_EQ(start({"big.c"}), -1);
    Window* w = currentWindow;
    auto showLine = [&](uint32_t lineNo) {
        w->curLine = lineAt(w, lineNo);
        w->lineNo = lineNo;
        w->cursorY = w->top;
        settle();
    };
    showLine(2000);
    EXPECT_EQ(rowClasses(0), std::string(17, 'c'));
    showLine(2490);
    EXPECT_EQ(rowClasses(10), std::string(18, 'c'));   // "   to line 2500 */"
    EXPECT_EQ(rowClasses(11), "ttt         nnnn");
    // The comment's opening goes: the rows far below are code again.
    LineNode* ten = lineAt(w, 10);
    textDelete(w, ten, 10, 0, 2);
    showLine(2000);
    EXPECT_EQ(rowClasses(0), "ttt         nnnn");
    EXPECT_EQ(lineIndexAnchors(w->file->firstLine) > 0, true);
}

TEST_F(SyntaxColours, AnotherWindowOnTheFileFollowsAChangeAboveIt) {
    Lines text(60, "int x = 0;");
    Window* a = openColoured(text);
    Window* b = sibling(a);
    place(b, 40, 1, 0);
    currentWindow = b;
    settle();
    EXPECT_EQ(rowClasses(0), "ttt     n");
    currentWindow = a;
    command('/');
    command('*');
    currentWindow = b;
    redrawPendingWindows();
    EXPECT_EQ(rowClasses(0), "cccccccccc");
}

TEST_F(SyntaxColours, BinaryWindowsTheHelpTextAndPlainFilesShowNoColours) {
    writeFile("x.c", "int x; /* c */\n");
    ASSERT_EQ(start({"-B", "x.c"}), -1);
    settle();
    EXPECT_EQ(rowClasses(0), "");
    // A help file whose name says C, seen while the viewer waits for a key.
    TearDown();
    SetUp();
    Window* w = openColoured({"int y;"});
    std::snprintf(settings.helpFile, kSettingText, "%s",
                  writeFile("help.c", repeat("int x; /* help */ \"s\"\n", 40)).c_str());
    scriptCommands({});
    command(HelpToggle);
    ASSERT_NE(currentWindow, w);
    settle();
    EXPECT_EQ(row(0).substr(0, 6), "int x;");
    EXPECT_EQ(rowClasses(0), "");
    // A file of no language.
    TearDown();
    SetUp();
    openColoured({"int y; /* no */"}, "notes.txt");
    EXPECT_EQ(rowClasses(0), "");
}

TEST_F(SyntaxColours, AFirstLineTypedIntoANewFileChoosesItsLanguage) {
    openColoured({"", "# a comment", "echo hi"}, "script");
    EXPECT_EQ(rowClasses(1), "");
    for (char c : std::string("#!/bin/sh")) command(uint32_t(c));
    settle();
    EXPECT_EQ(rowClasses(0), "ccccccccc");
    EXPECT_EQ(rowClasses(1), "ccccccccccc");
    EXPECT_EQ(rowClasses(2), "kkkk");
}

TEST_F(SyntaxColours, ToggleSyntaxSwitchesThemAndSaysSo) {
    openColoured({"int x;"});
    EXPECT_EQ(rowClasses(0), "ttt");
    command(ToggleSyntax);
    EXPECT_TRUE(messageIs("Syntax colours OFF ")) << message();
    EXPECT_EQ(moreSettings.syntaxColours, 0);
    redrawPendingWindows();
    EXPECT_EQ(rowClasses(0), "");
    // A change made meanwhile is seen when they come back.
    command('/');
    command('*');
    command(ToggleSyntax);
    EXPECT_TRUE(messageIs("Syntax colours ON  ")) << message();
    redrawPendingWindows();
    EXPECT_EQ(rowClasses(0), "cccccccc");
}

TEST_F(SyntaxColours, TheColoursFollowTheTextColour) {
    openColoured({"int x; // c"});
    for (uint8_t text : {uint8_t(0x70), uint8_t(0x07), uint8_t(0x1F), uint8_t(0xE0)}) {
        settings.textColour = text;
        settle();
        EXPECT_EQ(attr(0, 0), colourOf(ClassType));
        EXPECT_EQ(attr(7, 0), colourOf(ClassComment));
        EXPECT_EQ(attr(3, 0), text);
        EXPECT_EQ(attr(0, 0) >> 4, text >> 4);
    }
}

// Marking a block paints it in the block colour over the syntax colours; the rows it leaves get
// theirs back, and so does the whole window when marking ends. A matched bracket is shown in the
// block colour and given back too.
TEST_F(SyntaxColours, TheBlockAndBracketHighlightsStayAsTheyAre) {
    buildDefaultBindings();
    Window* w = openColoured({"int a; // one", "int b; // two", "int c; // three", "f(x);"});
    std::vector<uint8_t> plain = screenAttrs();
    scriptCommands({CsrDn, CsrDn, CsrUp});
    command(BlockingLine);   // the script ends while the marking waits for a key
    for (uint32_t c = 0; c < 80; c++) EXPECT_EQ(attr(c, 0), settings.blockColour) << c;
    for (uint32_t c = 0; c < 80; c++) EXPECT_EQ(attr(c, 1), settings.blockColour) << c;
    EXPECT_EQ(rowClasses(2), "ttt    cccccccc");   // left by the block as it shrank
    TearDown();
    SetUp();
    buildDefaultBindings();
    w = openColoured({"int a; // one", "f(x);"});
    plain = screenAttrs();
    place(w, 2, 2, 1);
    scriptCommands({});
    command(BracketMatch);   // waits with the partner shown
    EXPECT_EQ(attr(3, 1), settings.blockColour);
    w->flags |= WinRedraw;
    redrawPendingWindows();
    EXPECT_EQ(screenAttrs(), plain);
}

TEST_F(SyntaxColours, DrawingAColouredFileNeedsNoAllocation) {
    Window* w = openColoured({"int a = 1; /* c", "d */ char *s = \"x\";"});
    long before = memFailuresInjected();
    memFailAfter(0, true);
    w->flags |= WinRedraw;
    redrawPendingWindows();
    drawWindowRow(w, 1);
    memFailNever();
    EXPECT_EQ(memFailuresInjected(), before);
    EXPECT_EQ(rowClasses(1), "cccc tttt      sss");
}

TEST_F(SyntaxColours, CharactersScrolledAndLongLinesAreColouredByTheirCells) {
    setTextDisplay(TextDisplay::Utf8);
    std::string longLine = "int x = 1; /* " + std::string(300, 'y') + " */ int z;";
    Window* w = openColoured({"/* \xc3\xa9\xe6\x97\xa5 */ int x;", longLine});
    // é takes one cell and 日 two: the cells after them keep their classes.
    EXPECT_EQ(rowClasses(0), "ccccccccc ttt");
    // Scrolled 300 columns to the right, the long line's end.
    place(w, 2, 301, 1, 300);
    settle();
    EXPECT_EQ(rowClasses(1), "ccccccccccccccccc ttt");
}

// States and classes are checked against a scan of the whole file from its top after every one
// of many random changes, made through the text-edit API as commands make them, with lines
// drawn here and there in between as windows draw them.
TEST_F(SyntaxColours, StatesStayRightThroughRandomChanges) {
    const Lines pool = {"int a = 1;", "/* open", "close */", "x = \"s\";", "// c", "s = \"a\\",
                        "plain", "  y++;", "#define X \\", "  1", "char c = '\\'';", "R\"(raw",
                        ")\";", "", "/* one */ b = 2;"};
    std::mt19937 random(2028);
    Lines text;
    for (int i = 0; i < 2500; i++) text.push_back(pool[random() % pool.size()]);
    writeFile("r.c", joined(text));
    ASSERT_EQ(start({"r.c"}), -1);
    Window* w = currentWindow;
    const std::string bytes = "/*\"'\\ ab\nR()xy1";
    auto randomLine = [&] { return 1 + uint32_t(random() % w->file->lineCount); };
    // Most changes are made where lines were drawn last, as typing is.
    uint32_t drawn = 1;
    auto nearDrawn = [&] {
        uint32_t k = drawn + uint32_t(random() % 24);
        return k <= w->file->lineCount && random() % 4 ? k : randomLine();
    };
    auto newRun = [&](uint32_t n, LineNode** last) {
        LineNode* first = nullptr;
        *last = nullptr;
        for (uint32_t i = 0; i < n; i++) {
            const std::string& s = pool[random() % pool.size()];
            LineNode* l = allocLine(uint32_t(s.size()));
            l->length = uint32_t(s.size());
            s.copy(l->text(), s.size());
            linkAfter(*last, l);
            if (!first) first = l;
            *last = l;
        }
        return first;
    };
    for (int step = 0; step < 1500; step++) {
        uint32_t k = nearDrawn();
        LineNode* line = lineAt(w, k);
        switch (random() % 8) {
        case 0:
        case 1: {
            char c = bytes[random() % bytes.size()];
            textInsert(w, line, k, uint32_t(random() % (line->length + 1)), &c, 1, line->length + 10);
            break;
        }
        case 2:
            if (line->length) textDelete(w, line, k, uint32_t(random() % line->length), 1 + uint32_t(random() % 3));
            break;
        case 3: textSplit(w, line, k, uint32_t(random() % (line->length + 1)), 0); break;
        case 4:
            if (k < w->file->lineCount) textJoin(w, line, k);
            break;
        case 5: {
            LineNode* last;
            uint32_t n = 1 + uint32_t(random() % 3);
            LineNode* first = newRun(n, &last);
            textInsertLines(w, line, k, first, last, n);
            break;
        }
        case 6: {
            uint32_t n = std::min<uint32_t>(1 + uint32_t(random() % 3), w->file->lineCount - k + 1);
            if (n < w->file->lineCount) textRemoveLines(w, line, k, n);
            break;
        }
        case 7: {
            LineNode* last;
            uint32_t m = 1 + uint32_t(random() % 3);
            LineNode* first = newRun(m, &last);
            uint32_t n = std::min<uint32_t>(1 + uint32_t(random() % 2), w->file->lineCount - k + 1);
            textReplaceLines(w, line, k, n, first, last, m);
            break;
        }
        }
        // A line below the change asked for first now and then (before the change's own line
        // is drawn again), then a window's worth of rows drawn (where the last were, from the
        // change, or from a random line), and a line asked for alone.
        if (uint32_t below = k + 1 + uint32_t(random() % 300); random() % 2 && below <= w->file->lineCount) {
            ASSERT_EQ(syntaxStateAt(w, lineAt(w, below), below), stateFromTheTop(w, Language::C, below))
                << "step " << step << ", below the change at " << k;
        }
        uint32_t top = random() % 3 == 0 ? randomLine() : random() % 2 ? drawn : (k > 3 ? k - 3 : 1);
        if (top > w->file->lineCount) top = w->file->lineCount;
        drawn = top;
        const LineNode* p = lineAt(w, top);
        SyntaxState s = syntaxStateAt(w, p, top);
        for (uint32_t r = 0; r < 24 && p; r++, p = p->next) {
            ASSERT_EQ(s, stateFromTheTop(w, Language::C, top + r)) << "step " << step << ", line " << top + r;
            LineClasses known;
            SyntaxState next;
            if (lineClasses(Language::C, s, p, &known)) {
                std::vector<uint8_t> whole(p->length, 0);
                ClassSpan span{whole.data(), 0, p->length};
                next = scanLine(Language::C, s, p->text(), p->length, &span);
                ASSERT_EQ(known.next, next) << "step " << step;
                for (uint32_t i = 0; i < p->length; i++) ASSERT_EQ(known.classes[i], whole[i]) << step;
            } else {
                next = scanLine(Language::C, s, p);
            }
            syntaxLineScanned(w, top + r, next);
            s = next;
        }
        uint32_t alone = randomLine();
        ASSERT_EQ(syntaxStateAt(w, lineAt(w, alone), alone), stateFromTheTop(w, Language::C, alone))
            << "step " << step;
        if (step % 100 == 0) {
            ASSERT_EQ(checkLineIndex(w), "");
        }
    }
}
