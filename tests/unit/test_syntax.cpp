// The languages' line scanners: the class of every byte of lines scanned in order, the quick
// pass that only follows the states agreeing with them, the languages chosen by name and first
// line, and the colours the classes get on every background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "console/syntaxcolours.h"
#include "text/lineclasses.h"
#include "text/linestore.h"
#include "text/syntax.h"

namespace {
// A class as one letter: plain ' ', comment c, string s, keyword k, type t, preprocessor p,
// number n, added +, removed -, header h.
constexpr char kLetters[] = " csktpn+-h";

std::string letters(const std::vector<uint8_t>& classes) {
    std::string out;
    for (uint8_t c : classes) out += c < sizeof kLetters - 1 ? kLetters[c] : '?';
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

struct Scanned {
    std::vector<std::string> classes;   // the letters of each line
    SyntaxState end;                    // the state after the last line
};

// The lines scanned one after another from the start of a file, with classes.
Scanned scan(Language language, const std::vector<std::string>& lines) {
    Scanned out{{}, 0};
    for (const std::string& line : lines) {
        std::vector<uint8_t> classes(line.size(), 0);
        ClassSpan span{classes.data(), 0, uint32_t(line.size())};
        out.end = scanLine(language, out.end, line.data(), uint32_t(line.size()), &span);
        out.classes.push_back(letters(classes));
    }
    return out;
}

struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> want;   // per line, the letters of its bytes (trailing plain left out)
};

void expectCases(Language language, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Scanned got = scan(language, c.lines);
        for (size_t i = 0; i < c.lines.size(); i++)
            EXPECT_EQ(got.classes[i], c.want[i]) << "line " << i + 1 << " of:\n" << c.lines[0];
    }
}
}  // namespace

TEST(SyntaxScan, CAndCpp) {
    expectCases(Language::C, {
        {{"#include <stdio.h>"}, {"pppppppppsssssssss"}},
        {{"#include \"local.h\" // why"}, {"pppppppppssssssssspcccccc"}},
        {{"  #  define MAX 10 /* ten */"}, {"  pppppppppppppppppccccccccc"}},
        {{"int main(void) {"}, {"ttt      tttt"}},
        {{"char *s = \"a\\\"b\";"}, {"tttt      ssssss"}},
        {{"char c = '\\'';"}, {"tttt     ssss"}},
        {{"s = \"// not a comment\"; x = 1; // real"},
         {"    ssssssssssssssssss      n  ccccccc"}},
        {{"s = \"/* nor this */\"; int y;"}, {"    ssssssssssssssss  ttt"}},
        {{"return x / 2 * y; /* c */ size_t n = 0x1F'FF + 1.5e-3f;"},
         {"kkkkkk     n      ccccccc tttttt     nnnnnnn   nnnnnnn"}},
        {{"x = 1'000'000; c = u8'x'; w = L\"wide\";"}, {"    nnnnnnnnn      sssss      sssssss"}},
        {{"auto r = R\"d(a \"quoted\" )\" )d\" + 1;"}, {"kkkk     sssssssssssssssssssss   n"}},
        {{"template <typename T> class V : public B { bool ok = true; void* p = nullptr; };"},
         {"kkkkkkkk  kkkkkkkk    kkkkk     kkkkkk     tttt      nnnn  tttt      nnnnnnn"}},
        // Over lines: a block comment, a line comment and a string going on after a backslash,
        // a directive going on, a raw string.
        {{"a = 1; /* one", "two", "three */ b = 2;"}, {"    n  cccccc", "ccc", "cccccccc     n"}},
        {{"// a \\", "still comment", "int x;"}, {"cccccc", "ccccccccccccc", "ttt"}},
        {{"s = \"abc\\", "def\"; int y;"}, {"    sssss", "ssss  ttt"}},
        {{"#define F(x) \\", "  ((x) + 1)", "int y;"}, {"pppppppppppppp", "ppppppppppp", "ttt"}},
        {{"#define G /* over", "   lines */ 2", "int z;"}, {"ppppppppppccccccc", "cccccccccccpp", "ttt"}},
        {{"p = R\"x(a", "b)\" c", ")x\"; int q;"}, {"    sssss", "sssss", "sss  ttt"}},
        // A quote in a comment or a comment's opener in a string starts nothing.
        {{"/* it's */ int a; // \"x", "int b;"}, {"cccccccccc ttt    ccccc", "ttt"}},
    });
}

TEST(SyntaxScan, Python) {
    expectCases(Language::Python, {
        {{"def f(self, x: int = 0x1F) -> str:"}, {"kkk            ttt   nnnn     ttt"}},
        {{"@app.route('/x')", "class A(object):"}, {"pppppppppp ssss", "kkkkk   tttttt"}},
        {{"x = r'\\d+' if True else None  # done"}, {"    ssssss kk nnnn kkkk nnnn  cccccc"}},
        {{"s = 'it\\'s' + \"a # b\""}, {"    sssssss   sssssss"}},
        // A triple-quoted string over five lines, holding quotes and a #.
        {{"doc = \"\"\"one", "two 'x' and \"y\"", "# not a comment", "four", "five\"\"\" + b'''z'''"},
         {"      ssssss", "sssssssssssssss", "sssssssssssssss", "ssss", "sssssss   ssssssss"}},
        {{"t = '''a''' 'b' \"c\" f\"{x}\""}, {"    sssssss sss sss ssssss"}},
        {{"v = 'abc\\", "def'", "n = 1_000.5e-3j"}, {"    sssss", "ssss", "    nnnnnnnnnnn"}},
    });
}

TEST(SyntaxScan, Shell) {
    expectCases(Language::Shell, {
        {{"#!/bin/sh", "# a comment"}, {"ccccccccc", "ccccccccccc"}},
        // Quotes inside a substitution inside quotes.
        {{"echo \"a $(basename \"$f\" .c) b\" 'single $x'"},
         {"kkkk ssstt         stts   tsss sssssssssss"}},
        {{"for f in *.c \"$d\"; do cat $f | wc -l; done"},
         {"kkk   kk     stts  kk     tt          kkkk"}},
        {{"if [ -n \"$x\" ]; then X=1 run --in=in; fi"}, {"kk      stts    kkkk t                kk"}},
        {{"v=$(ls | wc -l) # count ${HOME} $1 2>&1"}, {"t tt          t ccccccccccccccccccccccc"}},
        {{"echo ${x:-def} $? done#not"}, {"kkkk ttttttttt tt"}},
        {{"echo \"multi", "line $(date) end\" tail"}, {"kkkk ssssss", "ssssstt    tsssss"}},
        {{"cat <<-EOF | grep x", "\tbody $x 'q'", "\tEOF", "echo done"},
         {"    ssssss", "ssssssssssss", "ssss", "kkkk"}},
        {{"y=$(( 1 << 2 )); case \"$y\" in 4) echo four;; esac"},
         {"t ttt n    n tt  kkkk stts kk n  kkkk        kkkk"}},
        {{"echo 'open", "still' after"}, {"kkkk sssss", "ssssss"}},
    });
}

TEST(SyntaxScan, MakeFiles) {
    expectCases(Language::Make, {
        {{"CC ?= gcc", "OBJS := $(patsubst %.c,%.o,$(SRCS)) main.o"},
         {"tt", "tttt    ttttttttttttttttttttttttttt"}},
        {{"all: $(OBJS) lib.a  # the default"}, {"kkk  ttttttt        ccccccccccccc"}},
        {{"\t$(CC) -o $@ $^ \"quoted # not\" # comment"}, {" ttttt    tt tt ssssssssssssss ccccccccc"}},
        {{"ifeq ($(CC),gcc)", "endif"}, {"pppp  ttttt", "ppppp"}},
        {{"# a comment \\", "  going on", "x:: y"}, {"ccccccccccccc", "cccccccccc", "k"}},
        {{"define BODY", "text $(X) here", "endef", "-include deps.mk"},
         {"pppppp", "     tttt", "ppppp", "pppppppp"}},
        {{"\techo one \\", "  two", "V = 1"}, {"", "", "t"}},
    });
}

TEST(SyntaxScan, DiffsAndCommitMessages) {
    expectCases(Language::Diff, {
        {{"diff --git a/x b/x", "index 1..2", "--- a/x", "+++ b/x", "@@ -1 +1 @@", " same", "-old", "+new"},
         {"hhhhhhhhhhhhhhhhhh", "hhhhhhhhhh", "hhhhhhh", "hhhhhhh", "hhhhhhhhhhh", "", "----", "++++"}},
    });
    expectCases(Language::CommitMessage, {
        {{"Subject", "# Please enter the message", "+ not a diff here",
          "# ------------------------ >8 ------------------------", "# Do not modify", "diff --git a/x b/x",
          "+added"},
         {"", "cccccccccccccccccccccccccc", "", "cccccccccccccccccccccccccccccccccccccccccccccccccccccc",
          "ccccccccccccccc", "hhhhhhhhhhhhhhhhhh", "++++++"}},
    });
}

// The quick pass over lines (no classes) gives the state the colouring pass gives, on texts made
// of the bytes the scanners look at; and colouring a part of a line colours it as the whole does.
TEST(SyntaxScan, TheQuickPassAndPartsAgreeWithTheWhole) {
    const std::string alphabet = "/*\"'\\#$()`<-@ \taRu8Lx0.1e+{}=;:\t\nE_O F";
    std::mt19937 random(28);
    for (Language language : {Language::C, Language::Shell, Language::Make, Language::Python,
                              Language::Diff, Language::CommitMessage}) {
        SCOPED_TRACE(int(language));
        for (int file = 0; file < 300; file++) {
            SyntaxState quick = 0, full = 0;
            for (int l = 0; l < 12; l++) {
                std::string line;
                for (int n = int(random() % 24); n > 0; n--) line += alphabet[random() % alphabet.size()];
                if (random() % 4 == 0) line += "EOF";   // a here-document's end, now and then
                std::vector<uint8_t> whole(line.size(), 0);
                ClassSpan span{whole.data(), 0, uint32_t(line.size())};
                SyntaxState next = scanLine(language, full, line.data(), uint32_t(line.size()), &span);
                ASSERT_EQ(scanLine(language, quick, line.data(), uint32_t(line.size()), nullptr), next)
                    << "line: " << line;
                uint32_t a = uint32_t(random() % (line.size() + 1)), b = uint32_t(random() % (line.size() + 1));
                if (a > b) std::swap(a, b);
                std::vector<uint8_t> part(b - a + 1, 0);
                ClassSpan piece{part.data(), a, b};
                scanLine(language, full, line.data(), uint32_t(line.size()), &piece);
                for (uint32_t i = a; i < b; i++) ASSERT_EQ(part[i - a], whole[i]) << line << " at " << i;
                EXPECT_EQ(part[b - a], 0) << "written past the part";
                quick = full = next;
            }
        }
    }
}

// A line drawn again after a small change (its classes kept, and only the part around the
// change scanned again) has the classes and the end state a scan of the whole line gives.
TEST(SyntaxScan, ALineChangedAtOnePlaceIsColouredAsAWholeScanColoursIt) {
    const std::string alphabet = "/*/*\"\"'\\#@ \r\tabxz019_.+-()(R=";
    const std::string words = "abxz019_";
    std::mt19937 random(2604);
    struct {
        Language language;
        const char* opener;   // a line whose end leaves the next inside something
    } languages[] = {{Language::C, "/*"}, {Language::Python, "\"\"\""}, {Language::Shell, "\""}};
    for (auto& l : languages) {
        resetLineClasses();
        LineNode* line = allocLine(kClassedBytes);
        for (int round = 0; round < 3000; round++) {
            std::string text;
            for (int n = int(random() % 24); n > 0; n--) text += alphabet[random() % alphabet.size()];
            SyntaxState start = random() % 4 ? 0 : scanLine(l.language, 0, l.opener, uint32_t(std::strlen(l.opener)), nullptr);
            std::string was = "(none)";   // the text the line held before, for a failure's message
            for (int change = 0; change < 20; change++) {
                line->length = uint32_t(text.size());
                text.copy(line->text(), text.size());
                LineClasses got;
                ASSERT_TRUE(lineClasses(l.language, start, line, &got));
                std::vector<uint8_t> whole(text.size(), 0);
                ClassSpan span{whole.data(), 0, uint32_t(text.size())};
                SyntaxState next = scanLine(l.language, start, text.data(), uint32_t(text.size()), &span);
                ASSERT_EQ(got.next, next) << text << " (was " << was << ")";
                for (size_t i = 0; i < text.size(); i++)
                    ASSERT_EQ(got.classes[i], whole[i]) << text << " at " << i << " (was " << was << ")";
                was = text;
                // Mostly letters and digits typed or taken out, as typing does.
                size_t at = random() % (text.size() + 1);
                const std::string& from = random() % 3 ? words : alphabet;
                if (random() % 3 == 0 && at < text.size()) text.erase(at, 1 + random() % 2);
                else text.insert(at, 1, from[random() % from.size()]);
                if (text.size() > kClassedBytes) text.resize(kClassedBytes);
            }
        }
        freeLine(line);
    }
    // Changes next to what starts or ends something: the line is scanned as it now is.
    const std::pair<const char*, const char*> edges[] = {
        {"p = R\"a@b(x)a@b\" + y;", "p = R\"a@bc(x)a@b\" + y;"},   // a raw string's delimiter
        {"p = R\"a@b(x)a@b\" + y;", "p = R\"a@b(x)a@cb\" + y;"},
        {"/* a *x/ b", "/* a */ b"},         // a comment's end made
        {"/* a */ b", "/* a *x/ b"},         // and unmade
        {"x = a/b/y;", "x = a//y;"},         // a word taken out between two slashes
        {" #z 1", "_ #z 1"},                 // a directive no more
        {"#include <a>", "#includes <a>"},
        {"s = 'a''b';", "s = 'a'x'b';"},     // between two character literals
        {"x = 1'000;", "x = 1'0a00;"},
    };
    LineNode* line = allocLine(kClassedBytes);
    for (auto& [before, after] : edges) {
        for (const char* text : {before, after}) {
            line->length = uint32_t(std::strlen(text));
            std::memcpy(line->text(), text, line->length);
            LineClasses got;
            ASSERT_TRUE(lineClasses(Language::C, 0, line, &got));
            std::vector<uint8_t> whole(line->length, 0);
            ClassSpan span{whole.data(), 0, line->length};
            EXPECT_EQ(got.next, scanLine(Language::C, 0, text, line->length, &span)) << text;
            EXPECT_EQ(letters(std::vector<uint8_t>(got.classes, got.classes + line->length)), letters(whole))
                << before << " -> " << after;
        }
    }
    freeLine(line);
}

TEST(SyntaxLanguage, ByNameThenByFirstLine) {
    struct {
        const char* name;
        const char* firstLine;
        Language want;
    } cases[] = {
        {"/src/main.c", "", Language::C},         {"x.H", "", Language::C},
        {"a.cpp", "", Language::C},               {"a.cxx", "", Language::C},
        {"a.hpp", "", Language::C},               {"a.hh", "", Language::C},
        {"a.cc", "", Language::C},                {"sketch.ino", "", Language::C},
        {"run.sh", "", Language::Shell},          {"run.bash", "", Language::Shell},
        {"/p/Makefile", "", Language::Make},      {"makefile", "", Language::Make},
        {"GNUmakefile", "", Language::Make},      {"rules.mk", "", Language::Make},
        {"old.mak", "", Language::Make},          {"tool.py", "", Language::Python},
        {"fix.patch", "", Language::Diff},        {"x.diff", "", Language::Diff},
        {"/r/.git/COMMIT_EDITMSG", "", Language::CommitMessage},
        {"script", "#!/bin/sh", Language::Shell}, {"script", "#!/usr/bin/env bash", Language::Shell},
        {"s", "#!/bin/dash -e", Language::Shell}, {"s", "#! /usr/bin/zsh", Language::Shell},
        {"s", "#!/usr/bin/python3.11", Language::Python},
        {"s", "#!/usr/bin/env -S python3 -u", Language::Python},
        {"notes.txt", "#!/bin/sh", Language::Shell},   // the name tells nothing, the line does
        {"x.c", "#!/usr/bin/python", Language::C},     // the name first
        {"s", "#!/usr/bin/make -f", Language::Make},
        {"README", "hello", Language::Plain},     {"x.pyc", "", Language::Plain},
        {"makefile.bak", "", Language::Plain},    {"s", "#!/bin/ksh", Language::Plain},
        {".c", "", Language::Plain},              {"dir.c/readme", "", Language::Plain},
        {"s", "# !/bin/sh", Language::Plain},
    };
    for (auto& c : cases) {
        Language got = languageOfName(c.name);
        if (got == Language::Plain) got = languageOfFirstLine(c.firstLine, uint32_t(std::strlen(c.firstLine)));
        EXPECT_EQ(int(got), int(c.want)) << c.name << " / " << c.firstLine;
    }
}

// Every class is legible on every background: WCAG contrast of at least 3 against it with the
// PC palette, a foreground of another hue (an 8-colour terminal drops the brightness), never the
// text's own foreground, and the text's background kept.
TEST(SyntaxPalette, EveryClassIsLegibleOnEveryBackground) {
    const uint32_t rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    auto luminance = [&](int colour) {
        auto channel = [](uint32_t v) {
            double c = double(v) / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        uint32_t v = rgb[colour];
        return 0.2126 * channel(v >> 16) + 0.7152 * channel(v >> 8 & 0xFF) + 0.0722 * channel(v & 0xFF);
    };
    auto contrast = [&](int a, int b) {
        double x = luminance(a), y = luminance(b);
        return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
    };
    for (int text = 0; text < 256; text++) {
        uint8_t attrs[kSyntaxClasses];
        syntaxAttributes(uint8_t(text), attrs);
        EXPECT_EQ(attrs[ClassPlain], text);
        int bg = text >> 4;
        for (uint32_t c = 1; c < kSyntaxClasses; c++) {
            int fg = attrs[c] & 0xF;
            SCOPED_TRACE(::testing::Message() << "text colour 0x" << std::hex << text << ", class " << c);
            EXPECT_EQ(attrs[c] >> 4, bg);
            EXPECT_NE(fg, text & 0xF);
            EXPECT_NE(fg & 7, bg & 7);
            EXPECT_GE(contrast(fg, bg), 3.0);
        }
    }
    // The default, white on blue: comment, string, keyword, type and directive each its own.
    uint8_t attrs[kSyntaxClasses];
    syntaxAttributes(0x17, attrs);
    std::vector<uint8_t> seen = {attrs[ClassPlain]};
    for (uint8_t c : {ClassComment, ClassString, ClassKeyword, ClassType, ClassPreproc, ClassNumber}) {
        for (uint8_t s : seen) EXPECT_NE(attrs[c], s) << int(c);
        seen.push_back(attrs[c]);
    }
}

// A scanner reads only the line's own bytes: each line held in a block of exactly its size, so
// the sanitizer sees a read past its end (a make line of blanks once read one byte too far).
TEST(Syntax, ScannersReadNoByteBeyondTheLine) {
    const char* const lines[] = {"", " ", "   ", "\t", "x", "a=", "#", "\"", "'", "/*", "$(", "\\",
                                 "define", "endef ", "@@", "+", "-", "if", "  # c", "x \\"};
    for (Language language : {Language::C, Language::Shell, Language::Make, Language::Python,
                              Language::Diff, Language::CommitMessage}) {
        for (const char* text : lines) {
            for (SyntaxState state : {SyntaxState(0), SyntaxState(1), SyntaxState(~SyntaxState(0))}) {
                size_t n = std::strlen(text);
                std::unique_ptr<char[]> exact(new char[n ? n : 1]);
                std::memcpy(exact.get(), text, n);
                std::vector<uint8_t> classes(n + 1, 0);
                ClassSpan span{classes.data(), 0, uint32_t(n)};
                scanLine(language, state, exact.get(), uint32_t(n), &span);
                scanLine(language, state, exact.get(), uint32_t(n), nullptr);
            }
        }
    }
}
