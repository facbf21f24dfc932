// DOS wildcard matching of names.
#include <gtest/gtest.h>

#include "files/names.h"

// Runs a table of pattern and name pairs through wildcardMatch, printing the pair when a result
// differs from the expected one.
TEST(Wildcard, DosRules) {
    struct {
        const char* pattern;
        const char* name;
        // By these rows "*." takes only names without a dot, "*.*" needs no dot, a leading dot
        // defeats a star, and case counts.
        bool match;
    } cases[] = {
        {"*.*", "makefile", true},   {"*.*", "a.c", true},      {"*.c", "a.c", true},
        {"*.c", "a.cc", false},      {"*.c", "x.tar.c", true},  {"*.", "makefile", true},
        {"*.", "a.c", false},        {"a?c", "abc", true},      {"a?c", "ac", false},
        {"*", "README", true},       {"*.*", ".profile", false}, {"*", "..", false},
        {"Main.C", "main.c", false}, {"*a*b*", "xaxxbx", true},  {"*a*b", "xaxxbx", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}
