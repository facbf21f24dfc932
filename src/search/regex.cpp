// The regular-expression engine.
#include "search/regex.h"

#include <algorithm>
#include <cstring>

#include "platform/utf8.h"
#include "search/plain.h"

namespace {
// Steps: what each byte of text given to a find adds to the search's first allowance
// (kRegexBaseSteps). A search that needs more backtracks more than any line-by-line search of
// its text could, and is given up.
constexpr int64_t kStepsPerByte = 16;

// A class of characters: its code, the ASCII bitmap, the count byte, then the ranges.
constexpr uint32_t kCharClassHead = 1 + 16 + 1;
constexpr uint32_t kRangeBytes = 6;
constexpr uint32_t kNotUtf8 = 0x110000;   // + the byte: a byte that is no part of a character

uint32_t itemSize(const uint8_t* ip) {
    switch (*ip) {
    case ReAny:
    case ReAnyStar:
    case ReEndOfLine:
    case ReEnd: return 1;
    case ReClass:
    case ReClassStar: return 17;
    case ReCharClass:
    case ReCharClassStar: return kCharClassHead + kRangeBytes * (ip[17] & 0x7Fu);
    default: return 2;
    }
}

constexpr bool isSingleCharStar(uint8_t code) {
    return code == ReLiteralStar || code == ReAnyStar || code == ReClassStar ||
           code == ReCharClassStar;
}

// One character of UTF-8 text at p (n > 0 bytes there): the value a class looks up (its code
// point, or kNotUtf8 + the byte) and its bytes.
struct Unit {
    uint32_t value, bytes;
};
Unit unitAt(const uint8_t* p, size_t n) {
    uint32_t cp = 0;
    uint32_t len = p[0] < 0x80 ? 0 : decodeUtf8(reinterpret_cast<const char*>(p), n, &cp);
    if (len) return {cp, len};
    return {p[0] < 0x80 ? p[0] : kNotUtf8 + p[0], 1};
}

uint32_t rangeValue(const uint8_t* r) { return r[0] | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16; }

// Whether the character of that value is a member of the class of characters at ip.
bool inCharClass(const uint8_t* ip, uint32_t v) {
    if (v < 0x80) return (ip[1 + (v >> 3)] >> (v & 7)) & 1;
    uint32_t n = ip[17] & 0x7Fu;
    bool in = false;
    for (const uint8_t* r = ip + kCharClassHead; n > 0 && !in; n--, r += kRangeBytes) {
        if (v < rangeValue(r)) break;
        in = v <= rangeValue(r + 3);
    }
    return in != bool(ip[17] & 0x80);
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

// A class of characters being read: the ASCII members in the bitmap, the others as ranges.
// More ranges than the buffer could hold even merged make it too big.
constexpr uint32_t kMaxRanges = 64;
struct CharClass {
    struct Range {
        uint32_t lo, hi;
    };
    uint8_t bits[16] = {};
    bool negated = false;
    Range ranges[kMaxRanges];
    uint32_t count = 0;
    bool tooMany = false;

    void merge() {
        std::sort(ranges, ranges + count, [](const Range& a, const Range& b) { return a.lo < b.lo; });
        uint32_t kept = 0;
        for (uint32_t i = 0; i < count; i++) {
            if (kept && ranges[i].lo <= ranges[kept - 1].hi + 1)
                ranges[kept - 1].hi = std::max(ranges[kept - 1].hi, ranges[i].hi);
            else
                ranges[kept++] = ranges[i];
        }
        count = kept;
    }
    void add(uint32_t lo, uint32_t hi) {
        for (uint32_t c = lo; c <= hi && c < 0x80; c++) bits[c >> 3] |= uint8_t(1u << (c & 7));
        if (hi < 0x80) return;
        if (count == kMaxRanges) merge();
        if (count == kMaxRanges) {
            tooMany = true;
            return;
        }
        ranges[count++] = {std::max(lo, 0x80u), hi};
    }
};

// readClass for characters: the members are characters of the expression (a valid sequence, else
// a byte), ranges run over their values.
bool readCharClass(const uint8_t*& p, const uint8_t* end, CharClass& k) {
    auto next = [&](uint32_t& v) {
        if (p >= end) return false;
        Unit u = unitAt(p, size_t(end - p));
        v = u.value;
        p += u.bytes;
        return true;
    };
    auto escaped = [&](uint32_t& v) {
        if (p < end && (*p == 'n' || *p == 't')) {
            v = *p++ == 'n' ? '\n' : '\t';
            return true;
        }
        return next(v);
    };
    k.negated = p < end && *p == '^';
    if (k.negated) p++;
    bool first = true;
    uint32_t previous = 0;
    for (;;) {
        uint32_t c;
        if (!next(c)) return false;
        if (c == ']' && !first) break;
        if (c == '\\') {
            if (!escaped(c)) return false;
        } else if (c == '-' && !first && p < end && *p != ']') {
            uint32_t hi;
            next(hi);
            if (hi == '\\' && !escaped(hi)) return false;
            if (hi > previous) {
                k.add(previous, hi);
            } else {
                k.add('-', '-');
                k.add(hi, hi);
            }
            previous = hi;
            first = false;
            continue;
        }
        k.add(c, c);
        previous = c;
        first = false;
    }
    k.merge();
    if (k.negated)
        for (int i = 0; i < 16; i++) k.bits[i] = uint8_t(~k.bits[i]);
    k.bits[0] &= 0xFE;   // NUL is never a member
    return true;
}

// The item of a class of characters at b (room bytes left there); 0 when it does not fit.
uint32_t putCharClass(uint8_t* b, uint32_t room, const CharClass& k) {
    uint32_t size = kCharClassHead + kRangeBytes * k.count;
    if (k.tooMany || k.count > 0x7F || size > room) return 0;
    b[0] = ReCharClass;
    std::memcpy(b + 1, k.bits, 16);
    b[17] = uint8_t(k.count | (k.negated ? 0x80 : 0));
    uint8_t* r = b + kCharClassHead;
    for (uint32_t i = 0; i < k.count; i++, r += kRangeBytes)
        for (int j = 0; j < 3; j++) {
            r[j] = uint8_t(k.ranges[i].lo >> (8 * j));
            r[3 + j] = uint8_t(k.ranges[i].hi >> (8 * j));
        }
    return size;
}

void findRequiredRun(RegexPattern& pattern) {
    uint32_t& requiredLength = pattern.requiredLength;
    requiredLength = 0;
    uint32_t length = 0;
    uint8_t run[kRegexBuffer];   // the run being read
    for (const uint8_t* ip = pattern.program + 1; *ip != ReEnd; ip += itemSize(ip)) {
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

RegexStatus regexCompile(RegexPattern& pattern, const char* expression, bool fold,
                         bool characters) {
    pattern.folded = fold;
    pattern.characters = characters;
    uint8_t* b = pattern.program;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(expression);
    const uint8_t* end = p + std::strlen(expression);
    uint32_t out = 1;
    b[0] = 0;
    if (*p == '^') {
        b[0] = 1;
        p++;
    }
    int32_t last = -1;         // offset of the item a closure would take; -1 at the start
    bool afterGroup = false;   // the last thing read was \( or \)
    // Characters: where the literals of the last character of several bytes begin (-1: the
    // last item is none of them), and its value; a closure after it takes the whole character.
    int32_t wideAt = -1;
    uint32_t wideValue = 0;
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
        wideAt = -1;
        return true;
    };
    // The character at `at` as literals: a character of several bytes keeps its place for a
    // closure. Its bytes, or 0 when there is no room.
    auto literalChar = [&](const uint8_t* at) -> uint32_t {
        Unit u = characters ? unitAt(at, size_t(end - at)) : Unit{at[0], 1};
        int32_t start = int32_t(out);
        for (uint32_t i = 0; i < u.bytes; i++)
            if (!literal(at[i])) return 0;
        if (u.bytes > 1) {
            wideAt = start;
            wideValue = u.value;
        }
        return u.bytes;
    };
    // The class of the one character wideValue at offset `at` (a closure of it).
    auto wideClosure = [&](uint32_t at) {
        CharClass k;
        k.add(wideValue, wideValue);
        uint32_t size = at + kCharClassHead + kRangeBytes + 1 <= kRegexBuffer
                            ? putCharClass(b + at, kRegexBuffer - 1 - at, k)
                            : 0;
        if (!size) return false;
        b[at] = ReCharClassStar;
        last = int32_t(at);
        out = at + size;
        wideAt = -1;
        return true;
    };
    while (*p) {
        uint8_t c = *p++;
        if (c == '*' || c == '+') {
            if (afterGroup) return RegexStatus::Error;
            if (last < 0) {
                if (!literal(c)) return RegexStatus::NoSpace;
            } else if (wideAt >= 0) {
                // The whole character again: in place of its literals, or after them.
                if (!wideClosure(c == '*' ? uint32_t(wideAt) : out)) return RegexStatus::NoSpace;
            } else if (c == '*') {
                b[last] |= 1;   // a second star changes nothing
            } else {
                uint32_t size = itemSize(b + last);
                if (!room(size)) return RegexStatus::NoSpace;
                std::memmove(b + out, b + last, size);
                b[out] |= 1;
                last = int32_t(out);
                out += size;
            }
            continue;
        }
        wideAt = -1;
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
            } else if (d == 'n' || d == 't') {
                if (!literal(d == 'n' ? '\n' : '\t')) return RegexStatus::NoSpace;
            } else {
                uint32_t n = literalChar(p - 1);
                if (!n) return RegexStatus::NoSpace;
                p += n - 1;
            }
            continue;
        }
        if (c == '[') {
            if (characters) {
                CharClass k;
                if (!readCharClass(p, end, k)) return RegexStatus::NullInClass;
                uint32_t size = room(kCharClassHead) ? putCharClass(b + out, kRegexBuffer - 1 - out, k) : 0;
                if (!size) return RegexStatus::NoSpace;
                last = int32_t(out);
                out += size;
                afterGroup = false;
                continue;
            }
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
        uint32_t n = literalChar(p - 1);
        if (!n) return RegexStatus::NoSpace;
        p += n - 1;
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

// --- characters of UTF-8 text: p is always where one starts

Unit unitOf(const Matcher& m, uint32_t p) { return unitAt(m.subject + p, m.subjectEnd - p); }

// Bytes of the character at p (p below the subject's end): one byte each, but for characters.
inline uint32_t stepAt(const Matcher& m, uint32_t p) {
    return m.pattern.characters && m.subject[p] >= 0x80 ? unitOf(m, p).bytes : 1;
}

// Where the character that ends at q starts; floor (below q) is where one starts. A valid
// sequence ending at q is that character (its lead byte can be inside no other), else the byte
// before q is one of its own.
uint32_t charBefore(const Matcher& m, uint32_t q, uint32_t floor) {
    for (uint32_t len = 2; len <= 4 && q - floor >= len; len++) {
        uint32_t cp;
        const char* at = reinterpret_cast<const char*>(m.subject) + q - len;
        if (decodeUtf8(at, m.subjectEnd - (q - len), &cp) == len) return q - len;
    }
    return q - 1;
}

// Whether a character starts at q: not inside a valid sequence that starts before it.
bool startsChar(const Matcher& m, uint32_t q) {
    if (q == 0 || q >= m.subjectEnd || (m.subject[q] & 0xC0) != 0x80) return true;
    for (uint32_t back = 1; back <= 3 && back <= q; back++) {
        uint32_t cp;
        const char* at = reinterpret_cast<const char*>(m.subject) + q - back;
        if (decodeUtf8(at, m.subjectEnd - (q - back), &cp) > back) return false;
    }
    return true;
}

// Whether the single-character closure at ip takes characters of several bytes.
bool takesCharacters(const Matcher& m, const uint8_t* ip) {
    return *ip == ReCharClassStar || (*ip == ReAnyStar && m.pattern.characters);
}

// Where the longest run of the single-character closure at ip from p ends; *count receives the
// characters in it.
uint32_t runEnd(const Matcher& m, const uint8_t* ip, uint32_t p, uint32_t* count) {
    const uint8_t* subject = m.subject;
    const uint32_t subjectEnd = m.subjectEnd;
    const bool folded = m.pattern.folded;
    uint32_t q = p, k = 0;
    switch (*ip) {
    case ReLiteralStar:
        while (q < subjectEnd && same(folded, subject[q], ip[1])) q++;
        k = q - p;
        break;
    case ReAnyStar:
        if (!m.pattern.characters) {
            q = subjectEnd;
            k = q - p;
            break;
        }
        for (; q < subjectEnd; k++) q += stepAt(m, q);
        break;
    case ReClassStar:
        while (q < subjectEnd && inClass(ip + 1, subject[q])) q++;
        k = q - p;
        break;
    case ReCharClassStar:
        for (; q < subjectEnd; k++) {
            Unit u = unitOf(m, q);
            if (!inCharClass(ip, u.value)) break;
            q += u.bytes;
        }
        break;
    default: break;
    }
    *count = k;
    return q;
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
            p += stepAt(m, p);
            break;
        case ReClass:
            if (p >= subjectEnd || !inClass(ip + 1, subject[p])) return false;
            p++;
            break;
        case ReCharClass: {
            if (p >= subjectEnd) return false;
            Unit u = unitOf(m, p);
            if (!inCharClass(ip, u.value)) return false;
            p += u.bytes;
            break;
        }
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
        case ReCharClassStar:
        case ReBackRefStar: {
            // Greedy: the longest run first, then shorter ones, down to none.
            const uint8_t* rest = ip + itemSize(ip);
            // A literal next can follow only where its character stands.
            auto hopeless = [&](uint32_t at) {
                return *rest == ReLiteral && (at >= subjectEnd || !same(folded, subject[at], rest[1]));
            };
            if (takesCharacters(m, ip)) {
                // Characters differ in length: back from the run's end one character at a time.
                uint32_t k;
                uint32_t at = runEnd(m, ip, p, &k);
                if (!spend(s, k)) return false;
                for (;;) {
                    if (hopeless(at)) {
                        if (!spend(s, 1)) return false;
                    } else {
                        if (match(m, rest, at)) return true;
                        if (s.gaveUp) return false;
                    }
                    if (at == p) return false;
                    at = charBefore(m, at, p);
                }
            }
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
                uint32_t count;
                k = runEnd(m, ip, p, &count) - p;
                if (!spend(s, k)) return false;
            }
            for (uint32_t j = k + 1; j-- > 0;) {
                uint32_t at = p + j * unit;
                if (hopeless(at)) {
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
        ip += itemSize(ip);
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

// Tries the start positions below bound (none past the subject's end; compiled for characters,
// only where one starts); the first that matches, or bound.
uint32_t search(const RegexPattern& pattern, RegexSearch& s, const uint8_t* text, uint32_t length,
                uint32_t bound) {
    if (s.gaveUp || bound == 0) return bound;
    // The subject ends at its first NUL: known from the last search when this one starts further
    // along the same text, and no NUL was found between.
    const void* nul;
    if (s.end == text + length && s.nulFrom && s.nulFrom <= text && (!s.nul || s.nul >= text)) {
        nul = s.nul;
    } else {
        nul = std::memchr(text, 0, length);
        s.end = text + length;
        s.nulFrom = text;
        s.nul = nul;
    }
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
            if (pattern.characters && !startsChar(m, p)) {
                p++;
                continue;
            }
        }
        if (match(m, first, p)) {
            s.matchLength = m.matchEnd - p;
            return p;
        }
        if (s.gaveUp) return bound;
        // A leading closure failed with every run from p: it fails from every position that run
        // covers too (their runs are shorter, their tries a subset), and just past it.
        if (isSingleCharStar(*first)) {
            uint32_t k;
            p = runEnd(m, first, p, &k);
        }
        p += p < subjectEnd ? stepAt(m, p) : 1;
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
