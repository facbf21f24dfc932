// The regular-expression engine.
#include "search/regex.h"

#include <cstring>

#include "search/plain.h"

namespace {
// Steps: what each byte of text given to a find adds to the search's first allowance
// (kRegexBaseSteps). A search that needs more backtracks more than any line-by-line search of
// its text could, and is given up.
constexpr int64_t kStepsPerByte = 16;

constexpr uint32_t itemSize(uint8_t code) {
    switch (code) {
    case ReAny:
    case ReAnyStar:
    case ReEndOfLine:
    case ReEnd: return 1;
    case ReClass:
    case ReClassStar: return 17;
    default: return 2;
    }
}

constexpr bool isSingleCharStar(uint8_t code) {
    return code == ReLiteralStar || code == ReAnyStar || code == ReClassStar;
}

// --- the compiler -------------------------------------------------------------------------

// Reads a class after its '[' into the 16-byte bitmap; false when the expression ended first.
// Characters from 128 up are entered by their low 7 bits, as text characters are looked up.
bool readClass(const uint8_t*& p, uint8_t* bits) {
    std::memset(bits, 0, 16);
    auto add = [&](unsigned c) { bits[(c & 0x7F) >> 3] |= uint8_t(1u << (c & 7)); };
    // An escaped member: \n and \t, else the character itself; false at the end.
    auto escaped = [&](unsigned& c) {
        if (!*p) return false;
        c = *p == 'n' ? '\n' : *p == 't' ? '\t' : *p;
        p++;
        return true;
    };
    bool negated = *p == '^';
    if (negated) p++;
    bool first = true;
    unsigned previous = 0;
    for (;;) {
        if (!*p) return false;
        unsigned c = *p++;
        if (c == ']' && !first) break;
        if (c == '\\') {
            if (!escaped(c)) return false;
        } else if (c == '-' && !first && *p && *p != ']') {
            unsigned hi = *p++;
            if (hi == '\\' && !escaped(hi)) return false;
            if (hi > previous) {
                for (unsigned v = previous; v <= hi; v++) add(v);
            } else {
                add('-');
                add(hi);
            }
            previous = hi;
            first = false;
            continue;
        }
        add(c);
        previous = c;
        first = false;
    }
    if (negated)
        for (int i = 0; i < 16; i++) bits[i] = uint8_t(~bits[i]);
    bits[0] &= 0xFE;   // NUL is never a member
    return true;
}

void findRequiredRun(RegexPattern& pattern) {
    uint32_t& requiredLength = pattern.requiredLength;
    requiredLength = 0;
    uint32_t length = 0;
    uint8_t run[kRegexBuffer];   // the run being read
    for (const uint8_t* ip = pattern.program + 1; *ip != ReEnd; ip += itemSize(*ip)) {
        if (*ip == ReLiteral) {
            run[length++] = ip[1];
        } else if (*ip != ReGroupStart && *ip != ReGroupEnd) {
            length = 0;   // it takes text of its own: the run ends here
        }
        if (length > requiredLength) {
            requiredLength = length;
            std::memcpy(pattern.required, run, length);
        }
    }
}
}  // namespace

RegexStatus regexCompile(RegexPattern& pattern, const char* expression, bool fold) {
    pattern.folded = fold;
    uint8_t* b = pattern.program;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(expression);
    uint32_t out = 1;
    b[0] = 0;
    if (*p == '^') {
        b[0] = 1;
        p++;
    }
    int32_t last = -1;         // offset of the item a closure would take; -1 at the start
    bool afterGroup = false;   // the last thing read was \( or \)
    uint8_t groups = 0, openCount = 0;
    uint8_t open[9];
    bool closed[9] = {};
    // An item of `size` bytes goes in only with room left for the end marker.
    auto room = [&](uint32_t size) { return out + size + 1 <= kRegexBuffer; };
    auto literal = [&](uint8_t c) {
        if (!room(2)) return false;
        last = int32_t(out);
        b[out++] = ReLiteral;
        b[out++] = c;
        afterGroup = false;
        return true;
    };
    while (*p) {
        uint8_t c = *p++;
        if (c == '*' || c == '+') {
            if (afterGroup) return RegexStatus::Error;
            if (last < 0) {
                if (!literal(c)) return RegexStatus::NoSpace;
            } else if (c == '*') {
                b[last] |= 1;   // a second star changes nothing
            } else {
                uint32_t size = itemSize(b[last]);
                if (!room(size)) return RegexStatus::NoSpace;
                std::memcpy(b + out, b + last, size);
                b[out] |= 1;
                last = int32_t(out);
                out += size;
            }
            continue;
        }
        if (c == '\\') {
            if (!*p) return RegexStatus::Error;
            uint8_t d = *p++;
            if (d == '(') {
                if (groups == 9) return RegexStatus::Error;
                if (!room(2)) return RegexStatus::NoSpace;
                b[out++] = ReGroupStart;
                b[out++] = groups;
                open[openCount++] = groups++;
                afterGroup = true;
            } else if (d == ')') {
                if (openCount == 0) return RegexStatus::Error;
                if (!room(2)) return RegexStatus::NoSpace;
                uint8_t n = open[--openCount];
                b[out++] = ReGroupEnd;
                b[out++] = n;
                closed[n] = true;
                afterGroup = true;
            } else if (d >= '1' && d <= '9') {
                uint8_t n = uint8_t(d - '1');
                if (!closed[n]) return RegexStatus::Error;
                if (!room(2)) return RegexStatus::NoSpace;
                last = int32_t(out);
                b[out++] = ReBackRef;
                b[out++] = n;
                afterGroup = false;
            } else if (!literal(d == 'n' ? '\n' : d == 't' ? '\t' : d)) {
                return RegexStatus::NoSpace;
            }
            continue;
        }
        if (c == '[') {
            uint8_t bits[16];
            if (!readClass(p, bits)) return RegexStatus::NullInClass;
            if (!room(17)) return RegexStatus::NoSpace;
            last = int32_t(out);
            b[out++] = ReClass;
            std::memcpy(b + out, bits, 16);
            out += 16;
            afterGroup = false;
            continue;
        }
        if (c == '.' || (c == '$' && !*p)) {
            if (!room(1)) return RegexStatus::NoSpace;
            last = c == '.' ? int32_t(out) : -1;
            b[out++] = c == '.' ? ReAny : ReEndOfLine;
            afterGroup = false;
            continue;
        }
        if (!literal(c)) return RegexStatus::NoSpace;
    }
    if (openCount) return RegexStatus::Error;
    b[out] = ReEnd;
    findRequiredRun(pattern);
    return RegexStatus::Ok;
}

const char* regexErrorText(RegexStatus status) {
    switch (status) {
    case RegexStatus::NoSpace: return "No expression space.";
    case RegexStatus::NullInClass: return "Null value in C-class.";
    case RegexStatus::Error: return "RE error.";
    default: return "";
    }
}

// --- the matcher --------------------------------------------------------------------------

namespace {
// One find: the pattern, the search it belongs to, the subject and the groups' bounds.
struct Matcher {
    const RegexPattern& pattern;
    RegexSearch& search;
    const uint8_t* subject;
    uint32_t subjectEnd;
    uint32_t groupStart[9], groupEnd[9];
    uint32_t matchEnd;
};

inline bool same(bool folded, uint8_t a, uint8_t b) {
    return a == b || (folded && foldByte(a) == foldByte(b));
}

inline bool inClass(const uint8_t* bits, uint8_t c) {
    c &= 0x7F;
    return (bits[c >> 3] >> (c & 7)) & 1;
}

bool sameText(bool folded, const uint8_t* a, const uint8_t* b, uint32_t n) {
    if (!folded) return std::memcmp(a, b, n) == 0;
    for (uint32_t i = 0; i < n; i++)
        if (!same(folded, a[i], b[i])) return false;
    return true;
}

// How many characters from p the single-character closure at ip takes at most.
uint32_t runLength(const Matcher& m, const uint8_t* ip, uint32_t p) {
    const uint8_t* subject = m.subject;
    const uint32_t subjectEnd = m.subjectEnd;
    const bool folded = m.pattern.folded;
    uint32_t k = 0;
    switch (*ip) {
    case ReLiteralStar:
        while (p + k < subjectEnd && same(folded, subject[p + k], ip[1])) k++;
        break;
    case ReAnyStar: k = subjectEnd - p; break;
    case ReClassStar:
        while (p + k < subjectEnd && inClass(ip + 1, subject[p + k])) k++;
        break;
    default: break;
    }
    return k;
}

bool spend(RegexSearch& s, int64_t steps) {
    s.stepsLeft -= steps;
    if (s.stepsLeft >= 0) return true;
    s.gaveUp = true;
    return false;
}

// Matches the items from ip at position p. Recursion happens only at closures, one level per
// closure item, so its depth is bounded by the buffer (at most 254 closures).
bool match(Matcher& m, const uint8_t* ip, uint32_t p) {
    const uint8_t* subject = m.subject;
    const uint32_t subjectEnd = m.subjectEnd;
    const bool folded = m.pattern.folded;
    RegexSearch& s = m.search;
    for (;;) {
        if (!spend(s, 1)) return false;
        switch (*ip) {
        case ReLiteral:
            if (p >= subjectEnd || !same(folded, subject[p], ip[1])) return false;
            p++;
            break;
        case ReAny:
            if (p >= subjectEnd) return false;
            p++;
            break;
        case ReClass:
            if (p >= subjectEnd || !inClass(ip + 1, subject[p])) return false;
            p++;
            break;
        case ReEndOfLine:
            if (p != subjectEnd) return false;
            break;
        case ReGroupStart: m.groupStart[ip[1]] = p; break;
        case ReGroupEnd: m.groupEnd[ip[1]] = p; break;
        case ReBackRef: {
            uint32_t n = m.groupEnd[ip[1]] - m.groupStart[ip[1]];
            if (n > subjectEnd - p ||
                !sameText(folded, subject + p, subject + m.groupStart[ip[1]], n))
                return false;
            if (!spend(s, n)) return false;
            p += n;
            break;
        }
        case ReEnd: m.matchEnd = p; return true;
        case ReLiteralStar:
        case ReAnyStar:
        case ReClassStar:
        case ReBackRefStar: {
            // Greedy: the longest run first, then shorter ones, down to none.
            uint32_t unit = 1, k;
            if (*ip == ReBackRefStar) {
                unit = m.groupEnd[ip[1]] - m.groupStart[ip[1]];
                const uint8_t* copy = subject + m.groupStart[ip[1]];
                k = 0;
                // An empty group text matches the empty string once.
                while (unit && unit <= subjectEnd - p - k * unit &&
                       sameText(folded, subject + p + k * unit, copy, unit))
                    k++;
                if (!spend(s, int64_t(k) * unit)) return false;
            } else {
                k = runLength(m, ip, p);
                if (!spend(s, k)) return false;
            }
            const uint8_t* rest = ip + itemSize(*ip);
            for (uint32_t j = k + 1; j-- > 0;) {
                uint32_t at = p + j * unit;
                // A literal next can follow only where its character stands.
                if (*rest == ReLiteral &&
                    (at >= subjectEnd || !same(folded, subject[at], rest[1]))) {
                    if (!spend(s, 1)) return false;
                    continue;
                }
                if (match(m, rest, at)) return true;
                if (s.gaveUp) return false;
            }
            return false;
        }
        default: return false;
        }
        ip += itemSize(*ip);
    }
}

bool isLetter(uint8_t c) { return foldByte(c) != c || (c >= 'A' && c <= 'Z'); }

// The next position from p up to last (inclusive) where the literal c stands, or last + 1.
uint32_t nextLiteral(const Matcher& m, uint8_t c, uint32_t p, uint32_t last) {
    const uint8_t* subject = m.subject;
    if (p > last) return last + 1;
    if (!m.pattern.folded || !isLetter(c)) {
        const void* q = std::memchr(subject + p, c, last + 1 - p);
        return q ? uint32_t(static_cast<const uint8_t*>(q) - subject) : last + 1;
    }
    while (p <= last && !same(true, subject[p], c)) p++;
    return p;
}

// Whether the subject holds the literal run that every match contains.
bool holdsRequired(const Matcher& m) {
    const RegexPattern& pattern = m.pattern;
    const uint32_t requiredLength = pattern.requiredLength;
    if (requiredLength == 0) return true;
    if (requiredLength > m.subjectEnd) return false;
    uint32_t last = m.subjectEnd - requiredLength;
    for (uint32_t p = nextLiteral(m, pattern.required[0], 0, last); p <= last;
         p = nextLiteral(m, pattern.required[0], p + 1, last)) {
        if (sameText(pattern.folded, m.subject + p, pattern.required, requiredLength)) return true;
    }
    return false;
}

// Tries the start positions below bound (none past the subject's end); the first that
// matches, or bound.
uint32_t search(const RegexPattern& pattern, RegexSearch& s, const uint8_t* text, uint32_t length,
                uint32_t bound) {
    if (s.gaveUp || bound == 0) return bound;
    const void* nul = std::memchr(text, 0, length);
    Matcher m{pattern, s, text, nul ? uint32_t(static_cast<const uint8_t*>(nul) - text) : length,
              {}, {}, 0};
    const uint32_t subjectEnd = m.subjectEnd;
    if (!holdsRequired(m)) return bound;
    int64_t allowance = kStepsPerByte * (int64_t(subjectEnd) + 1);
    if (s.stepsLeft < INT64_MAX / 2) s.stepsLeft += allowance;
    const uint8_t* first = pattern.program + 1;
    uint32_t last = bound - 1 < subjectEnd ? bound - 1 : subjectEnd;
    if (pattern.program[0]) last = 0;   // anchored: the subject's start only
    uint32_t p = 0;
    while (p <= last) {
        if (*first == ReLiteral) {
            if (p >= subjectEnd) return bound;
            p = nextLiteral(m, first[1], p, last < subjectEnd ? last : subjectEnd - 1);
            if (p > last) return bound;
        }
        if (match(m, first, p)) {
            s.matchLength = m.matchEnd - p;
            return p;
        }
        if (s.gaveUp) return bound;
        // A leading closure failed with every run from p: it fails from every position that run
        // covers too (their runs are shorter, their tries a subset), and just past it.
        p += isSingleCharStar(*first) ? runLength(m, first, p) + 1 : 1;
    }
    return bound;
}
}  // namespace

uint32_t regexFindForward(const RegexPattern& p, RegexSearch& s, const char* text, uint32_t n) {
    return search(p, s, reinterpret_cast<const uint8_t*>(text), n, n);
}

uint32_t regexFindReverse(const RegexPattern& p, RegexSearch& s, const char* text,
                          uint32_t length, uint32_t limit) {
    return search(p, s, reinterpret_cast<const uint8_t*>(text), length, limit);
}
