// The regular-expression engine on its own: the compiled layout, the three errors, classes,
// the matcher against an independent reference, and the bound on backtracking.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "regex_reference.h"
#include "scenario.h"
#include "search/regex.h"

namespace {
std::vector<int> compiled(const std::string& e) {
    RegexPattern p;
    EXPECT_EQ(regexCompile(p, e.c_str(), false), RegexStatus::Ok) << e;
    const uint8_t* b = p.program;
    std::vector<int> out{b[0]};
    for (uint32_t i = 1; i < kRegexBuffer; i++) {
        out.push_back(b[i]);
        if (b[i] == ReEnd) break;
        if (b[i] == ReClass || b[i] == ReClassStar) i += 16;
        else if (b[i] != ReAny && b[i] != ReAnyStar && b[i] != ReEndOfLine) out.push_back(b[++i]);
    }
    return out;
}

// The members of the class that the expression (one class) compiles to.
std::string members(const std::string& e) {
    RegexPattern p;
    EXPECT_EQ(regexCompile(p, e.c_str(), false), RegexStatus::Ok) << e;
    const uint8_t* b = p.program;
    EXPECT_EQ(b[1], ReClass) << e;
    std::string out;
    for (int c = 0; c < 128; c++)
        if (b[2 + c / 8] & (1 << (c % 8))) out += char(c);
    return out;
}

}  // namespace

TEST(Regex, CompiledLayout) {
    struct Case {
        const char* expression;
        std::vector<int> bytes;   // anchor flag, items (code and operand), end marker
    } cases[] = {
        {"ab", {0, ReLiteral, 'a', ReLiteral, 'b', ReEnd}},
        {"^a*", {1, ReLiteralStar, 'a', ReEnd}},
        {"*a", {0, ReLiteral, '*', ReLiteral, 'a', ReEnd}},      // a leading star is a literal
        {"^*", {1, ReLiteral, '*', ReEnd}},
        {"a**", {0, ReLiteralStar, 'a', ReEnd}},                 // a second star changes nothing
        {"x+", {0, ReLiteral, 'x', ReLiteralStar, 'x', ReEnd}},
        {"+x", {0, ReLiteral, '+', ReLiteral, 'x', ReEnd}},
        {".*", {0, ReAnyStar, ReEnd}},
        {".+", {0, ReAny, ReAnyStar, ReEnd}},
        {"a$", {0, ReLiteral, 'a', ReEndOfLine, ReEnd}},
        {"$a", {0, ReLiteral, '$', ReLiteral, 'a', ReEnd}},
        {"a^", {0, ReLiteral, 'a', ReLiteral, '^', ReEnd}},
        {"\\(a\\)\\1*",
         {0, ReGroupStart, 0, ReLiteral, 'a', ReGroupEnd, 0, ReBackRefStar, 0, ReEnd}},
        {"\\(\\(a\\)\\)\\2+",
         {0, ReGroupStart, 0, ReGroupStart, 1, ReLiteral, 'a', ReGroupEnd, 1, ReGroupEnd, 0,
          ReBackRef, 1, ReBackRefStar, 1, ReEnd}},
        {"\\n\\t\\.\\*\\\\\\$",
         {0, ReLiteral, '\n', ReLiteral, '\t', ReLiteral, '.', ReLiteral, '*', ReLiteral, '\\',
          ReLiteral, '$', ReEnd}},
        {"[a]*", {0, ReClassStar, ReEnd}},
    };
    for (const Case& c : cases) EXPECT_EQ(compiled(c.expression), c.bytes) << c.expression;
}

TEST(Regex, ClassMembers) {
    auto allBut = [](const std::string& out) {
        std::string s;
        for (int c = 1; c < 128; c++)
            if (out.find(char(c)) == std::string::npos) s += char(c);
        return s;
    };
    struct Case {
        const char* expression;
        std::string members;
    } cases[] = {
        {"[a-c]", "abc"},
        {"[c-a]", "-ac"},              // hi not above lo: the dash and hi
        {"[a-a]", "-a"},
        {"[]x]", "]x"},                // the first character is always a member
        {"[-a]", "-a"},
        {"[a-]", "-a"},
        {"[a-c-e]", "abcde"},
        {"[^a]", allBut("a")},         // NUL is never a member
        {"[^]a]", allBut("]a")},
        {"[\\]]", "]"},
        {"[\\n\\t]", "\t\n"},
        {"[\\-a]", "-a"},              // an escaped dash is a member, not a range
        {"[\xE1]", "a"},               // from 128 up: the low 7 bits
        {"[\x80-\x82]", "\x01\x02"},   // bit 0 stays clear
    };
    for (const Case& c : cases) EXPECT_EQ(members(c.expression), c.members) << c.expression;
}

TEST(Regex, RefusedExpressions) {
    struct Case {
        std::string expression;
        RegexStatus status;
    } cases[] = {
        {repeat("[a]", 15), RegexStatus::NoSpace},
        {repeat("[a]", 14), RegexStatus::Ok},
        {repeat("a", 127), RegexStatus::Ok},   // 1 + 254 + 1 bytes
        {repeat("a", 128), RegexStatus::NoSpace},
        {repeat(".", 254), RegexStatus::Ok},
        {repeat(".", 255), RegexStatus::NoSpace},
        {"[abc", RegexStatus::NullInClass},
        {"a[", RegexStatus::NullInClass},
        {"[]", RegexStatus::NullInClass},
        {"[a\\", RegexStatus::NullInClass},
        {"\\(a", RegexStatus::Error},
        {"a\\)", RegexStatus::Error},
        {"\\(a\\)*", RegexStatus::Error},
        {"\\(a\\)+", RegexStatus::Error},
        {"\\(*a\\)", RegexStatus::Error},
        {"\\1", RegexStatus::Error},
        {"\\(a\\1\\)", RegexStatus::Error},   // its group is not closed yet
        {"a\\", RegexStatus::Error},
        {repeat("\\(\\)", 9), RegexStatus::Ok},
        {repeat("\\(\\)", 10), RegexStatus::Error},
    };
    RegexPattern p;
    for (const Case& c : cases)
        EXPECT_EQ(regexCompile(p, c.expression.c_str(), false), c.status) << c.expression;
    EXPECT_STREQ(regexErrorText(RegexStatus::NoSpace), "No expression space.");
    EXPECT_STREQ(regexErrorText(RegexStatus::NullInClass), "Null value in C-class.");
    EXPECT_STREQ(regexErrorText(RegexStatus::Error), "RE error.");
}

// Thousands of random expressions of the dialect on random subjects, matched by the engine and
// by the reference: the same verdict on the expression, the same start and length.
TEST(Regex, AgreesWithTheReference) {
    const std::vector<std::string> pieces = {
        "a", "b", "c", "A", ".", "*", "+", "*", "[ab]", "[^a]", "[a-c]", "[]a]", "[c-a]", "\\(",
        "\\)", "\\(", "\\)", "\\1", "\\2", "\\3", "$", "^", "\\.", "[", "\\",
    };
    std::mt19937 random(11);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    int compared = 0, refusedAlike = 0;
    for (int round = 0; round < 6000; round++) {
        std::string e = pick(4) == 0 ? "^" : "";
        for (size_t k = 1 + pick(7); k > 0; k--) e += pieces[pick(pieces.size())];
        if (pick(4) == 0) e += "$";
        bool folded = pick(3) == 0;
        reference::Expression x = reference::parse(e);
        RegexPattern p;
        RegexStatus status = regexCompile(p, e.c_str(), folded);
        ASSERT_EQ(regexErrorText(status), x.error) << e;
        if (!x.error.empty()) {
            refusedAlike++;
            continue;
        }
        for (int s = 0; s < 8; s++) {
            std::string subject;
            static const char alphabet[] = "abcAB.\xE1\0";   // NUL only in some subjects
            for (size_t n = pick(9); n > 0; n--) subject += alphabet[pick(s == 0 ? 8 : 7)];
            uint32_t n = uint32_t(subject.size());
            reference::Matcher m(x, subject, folded);
            RegexSearch search;
            reference::Match want = m.find(n);
            uint32_t got = regexFindForward(p, search, subject.data(), n);
            ASSERT_EQ(got, want.start) << "expression " << e << " on \"" << subject << "\"";
            if (got < n) {
                ASSERT_EQ(search.matchLength, want.length) << e << " on " << subject;
            }
            uint32_t limit = uint32_t(pick(n + 1));
            reference::Matcher r(x, subject, folded);
            want = r.find(limit);
            got = regexFindReverse(p, search, subject.data(), n, limit);
            ASSERT_EQ(got, want.start)
                << "reverse " << e << " on \"" << subject << "\" limit " << limit;
            if (got < limit) {
                ASSERT_EQ(search.matchLength, want.length) << e << " on " << subject;
            }
            compared++;
        }
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(refusedAlike, 500);
}

// For UTF-8 text: random expressions with characters of several bytes, broken sequences and
// lone bytes among the dialect's pieces, on subjects of such characters.
TEST(Regex, CharactersAgreeWithTheReference) {
    const std::vector<std::string> pieces = {
        "a", "b", ".", "*", "+", "*", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3",
        "\xA9", "[\xC3\xA9]", "[^\xC3\xA9]", "[^a]", "[a\xE2\x82\xAC]", "[\xC3\xA0-\xC3\xBC]",
        "[\xFF]", "[^\xA9-\xC3\xA9]", "[~-\xC3\xA9]", "\\(", "\\)", "\\1", "$", "^", "\\\xC3\xA9",
        "[", "\\",
    };
    const std::vector<std::string> alphabet = {
        "a", "b", "\xC3\xA9", "\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xA9",
        "\xFF", "\xE2\x82",
        // Not characters: past U+10FFFF, a surrogate, overlong, a lead byte no sequence has.
        "\xF4\x90\x80\x80", "\xED\xA0\x80", "\xE0\x80\xAF", "\xF8\xBF\xBF\xBF",
    };
    std::mt19937 random(29);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    int compared = 0, found = 0;
    for (int round = 0; round < 4000; round++) {
        std::string e = pick(4) == 0 ? "^" : "";
        for (size_t k = 1 + pick(6); k > 0; k--) e += pieces[pick(pieces.size())];
        bool folded = pick(3) == 0;
        reference::Expression x = reference::parse(e, true);
        RegexPattern p;
        RegexStatus status = regexCompile(p, e.c_str(), folded, true);
        ASSERT_EQ(regexErrorText(status), x.error) << e;
        if (!x.error.empty()) continue;
        for (int s = 0; s < 8; s++) {
            std::string subject;
            for (size_t n = pick(7); n > 0; n--) subject += alphabet[pick(alphabet.size())];
            uint32_t n = uint32_t(subject.size());
            reference::Matcher m(x, subject, folded, true);
            RegexSearch search;
            reference::Match want = m.find(n);
            uint32_t got = regexFindForward(p, search, subject.data(), n);
            ASSERT_EQ(got, want.start) << "expression " << e << " on \"" << subject << "\"";
            if (got < n) {
                ASSERT_EQ(search.matchLength, want.length) << e << " on " << subject;
                found++;
            }
            uint32_t limit = uint32_t(pick(n + 1));
            reference::Matcher r(x, subject, folded, true);
            want = r.find(limit);
            got = regexFindReverse(p, search, subject.data(), n, limit);
            ASSERT_EQ(got, want.start) << "reverse " << e << " on \"" << subject << "\" limit " << limit;
            if (got < limit) {
                ASSERT_EQ(search.matchLength, want.length) << e << " on " << subject;
            }
            compared++;
        }
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(found, 2000);
}

// What compiling for characters changes, beside compiling for bytes.
TEST(Regex, InUtf8TextDotAndClassesTakeWholeCharacters) {
    struct Case {
        const char *expression, *subject;
        int characters, bytes;   // where the match starts (-1: none)
        uint32_t length;         // of the match for characters
    } cases[] = {
        {"caf. ", "caf\xC3\xA9 ", 0, -1, 6},
        {"caf.. ", "caf\xC3\xA9 ", -1, 0, 0},
        {"[\xC3\xA9]", "caf\xC3\xA9", 3, 3, 2},             // bytes: the low 7 bits of either byte
        {"[^a]", "\xC3\xA9", 0, 0, 2},
        {"[^a]$", "x\xE2\x82\xAC", 1, 3, 3},               // a match starts where a character does
        {".$", "a\xF0\x9F\x98\x80", 1, 4, 4},
        {"[\xC3\xA0-\xC3\xAF]+", "x\xC3\xA8\xC3\xA9y", 1, 1, 4},
        {"\xC3\xA9*x", "\xC3\xA9\xC3\xA9x", 0, 2, 5},       // the closure repeats the character
        {"a\xC3\xA9+", "a\xC3\xA9\xC3\xA9", 0, 0, 5},
        {".", "\xFF", 0, 0, 1},                             // a byte that is no character is one
        {"[^x]", "\xC3x", 0, 0, 1},
        {"[\xFF]", "a\xFF", 1, 1, 1},
        {"\\(.\\)\\1", "\xC3\xA9\xC3\xA9", 0, -1, 4},
        {"[a-z]*", "\xC3\xA9", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        uint32_t n = uint32_t(std::strlen(c.subject));
        for (bool characters : {true, false}) {
            RegexPattern p;
            RegexSearch s;
            ASSERT_EQ(regexCompile(p, c.expression, false, characters), RegexStatus::Ok);
            int want = characters ? c.characters : c.bytes;
            uint32_t got = regexFindForward(p, s, c.subject, n);
            EXPECT_EQ(got, want < 0 ? n : uint32_t(want)) << (characters ? "characters" : "bytes");
            if (characters && want >= 0) {
                EXPECT_EQ(s.matchLength, c.length);
            }
        }
    }
    // A class takes its ASCII bitmap and its ranges (18 bytes and 6 a range): 14 fit, 15 not.
    RegexPattern p;
    EXPECT_EQ(regexCompile(p, repeat("[a]", 14).c_str(), false, true), RegexStatus::Ok);
    EXPECT_EQ(regexCompile(p, repeat("[a]", 15).c_str(), false, true), RegexStatus::NoSpace);
    EXPECT_EQ(regexCompile(p, repeat("[\xC3\xA9]", 10).c_str(), false, true), RegexStatus::Ok);
    EXPECT_EQ(regexCompile(p, repeat("[\xC3\xA9]", 11).c_str(), false, true), RegexStatus::NoSpace);
    EXPECT_EQ(regexCompile(p, "[\xC3\xA9", false, true), RegexStatus::NullInClass);
}

TEST(Regex, TheSubjectEndsAtANul) {
    RegexPattern p;
    RegexSearch s;
    ASSERT_EQ(regexCompile(p, "b", false), RegexStatus::Ok);
    const char text[] = "a\0b";
    EXPECT_EQ(regexFindForward(p, s, text, 3), 3u);
    ASSERT_EQ(regexCompile(p, "[^a]", false), RegexStatus::Ok);
    EXPECT_EQ(regexFindForward(p, s, text, 3), 3u);
}

// Backtracking without end gives up after a bounded number of steps, with a recursion no
// deeper than the expression's closures, even over a long line.
TEST(Regex, BacktrackingIsBounded) {
    struct Case {
        std::string expression, subject;
    } cases[] = {
        {repeat("a*", 8) + "[b]", std::string(20000, 'a')},
        {repeat(".*", 237) + "[b]", std::string(3000, 'a')},   // the deepest a buffer holds
        {"\\(a*\\)\\1*\\1*\\1*[b]", std::string(5000, 'a')},
    };
    for (const Case& c : cases) {
        RegexPattern p;
        ASSERT_EQ(regexCompile(p, c.expression.c_str(), false), RegexStatus::Ok) << c.expression;
        RegexSearch s;
        uint32_t n = uint32_t(c.subject.size());
        EXPECT_EQ(regexFindForward(p, s, c.subject.data(), n), n);
        EXPECT_TRUE(s.gaveUp) << c.expression;
        EXPECT_EQ(regexFindForward(p, s, "b", 1), 1u) << "a search given up stays given up";
        s = RegexSearch{};
        EXPECT_EQ(regexFindForward(p, s, "ab", 2), 0u);
        EXPECT_FALSE(s.gaveUp);
    }
}

// Work that grows with the text is not mistaken for backtracking without end.
TEST(Regex, LongSearchesOfPlainWorkFinish) {
    std::string line = std::string(200, 'b') + "buffer, " + std::string(200, 'x');
    RegexPattern p;
    RegexSearch s;
    ASSERT_EQ(regexCompile(p, "b.*NOSUCH", false), RegexStatus::Ok);
    for (int i = 0; i < 100000; i++) regexFindForward(p, s, line.data(), uint32_t(line.size()));
    EXPECT_FALSE(s.gaveUp);
    ASSERT_EQ(regexCompile(p, "[a-z]*,", false), RegexStatus::Ok);
    for (int i = 0; i < 100000; i++)
        ASSERT_EQ(regexFindForward(p, s, line.data(), uint32_t(line.size())), 0u);
    EXPECT_EQ(s.matchLength, 207u);
    EXPECT_FALSE(s.gaveUp);
}
