// The regular-expression compiler and matcher: any expression on any line, folded or not, for
// bytes or for the characters of UTF-8 text. No crash, no read past the subject, matches inside
// it; where the expression is small enough for the plain reference to try every way, the same
// verdict, start and length as the reference.
#include <cstring>
#include <string>
#include <vector>

#include "regex_reference.h"
#include "harness.h"
#include "search/regex.h"

namespace {
// Expressions made of the dialect's pieces, or of any bytes.
std::string expression(FuzzInput& in) {
    static const char* const kPieces[] = {"a", "b", "A", ".", "*", "+", "[ab]", "[^a]", "[a-c]",
                                          "[]a]", "\\(", "\\)", "\\1", "\\2", "$", "^", "\\.",
                                          "[", "\\", "\\t", "[\\t-z]", "x", "\xE1",
                                          "\xC3\xA9", "[\xC3\xA9]", "[^\xE2\x82\xAC]",
                                          "[\xC3\xA0-\xF0\x9F\x98\x80]", "\xA9", "\\\xC3\xA9"};
    std::string e;
    if (in.below(4) == 0) return in.text(300);
    for (uint32_t n = in.below(24); n > 0; n--) e += kPieces[in.below(std::size(kPieces))];
    return e;
}

bool smallEnough(const std::string& e, const std::string& subject) {
    size_t closures = 0;
    for (char c : e) closures += c == '*' || c == '+';
    return closures <= 4 && subject.size() <= 24;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    bool folded = in.below(2);
    bool characters = in.below(2);
    std::string e = expression(in);
    e = e.substr(0, e.find('\0'));
    RegexPattern pattern;
    RegexStatus status = regexCompile(pattern, e.c_str(), folded, characters);
    FUZZ_CHECK(pattern.program[0] <= 1, "anchor flag");
    while (in.more()) {
        std::string subject = in.text(in.below(8) == 0 ? 255 : 24);
        uint32_t n = uint32_t(subject.size());
        // The subject on the heap, exactly its size, so a read past it is caught.
        std::vector<char> line(subject.begin(), subject.end());
        const char* text = line.empty() ? "" : line.data();
        if (status != RegexStatus::Ok) continue;
        RegexSearch search;
        uint32_t got = regexFindForward(pattern, search, text, n);
        FUZZ_CHECK(got <= n, "forward match past the end");
        if (got < n) FUZZ_CHECK(got + search.matchLength <= n, "match runs past the line");
        uint32_t limit = in.below(n + 1);
        uint32_t back = regexFindReverse(pattern, search, text, n, limit);
        FUZZ_CHECK(back <= limit, "reverse match past the limit");
        if (back < limit) FUZZ_CHECK(back + search.matchLength <= n, "reverse match past the line");
        if (search.gaveUp || !smallEnough(e, subject)) continue;
        reference::Expression x = reference::parse(e, characters);
        FUZZ_CHECK(x.error == regexErrorText(status), "verdict differs from the reference: " + e);
        reference::Matcher forward(x, subject, folded, characters);
        reference::Match want = forward.find(n);
        FUZZ_CHECK(got == want.start, "forward start differs from the reference: " + e);
        search = RegexSearch{};
        regexFindForward(pattern, search, text, n);
        if (got < n) FUZZ_CHECK(search.matchLength == want.length, "forward length differs: " + e);
        reference::Matcher reverse(x, subject, folded, characters);
        want = reverse.find(limit);
        back = regexFindReverse(pattern, search, text, n, limit);
        FUZZ_CHECK(back == want.start, "reverse start differs from the reference: " + e);
        if (back < limit)
            FUZZ_CHECK(search.matchLength == want.length, "reverse length differs: " + e);
    }
    return 0;
}
