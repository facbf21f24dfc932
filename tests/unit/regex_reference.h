// A small reference for the search's regular expressions, written apart from the engine: the
// expression is read into a list of tokens and matched by plain recursion over them, to check
// the engine's compiler and matcher against. For UTF-8 text (characters) `.` and sets take one
// character: a valid UTF-8 sequence, else one byte; a character of several bytes before * or +
// is a set of that character.
#pragma once
#include <algorithm>
#include <bitset>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace reference {

// The length of the valid UTF-8 sequence at s[i] (2 to 4), or 1 for anything else; *value its
// code point, or 0x110000 + the byte for a byte that is no part of one.
inline size_t utf8At(const std::string& s, size_t i, uint32_t* value) {
    unsigned char b = s[i];
    *value = b < 0x80 ? b : 0x110000 + b;
    size_t len = b >= 0xF8 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (b < 0x80 || len == 1 || i + len > s.size()) return 1;
    uint32_t v = b & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; k++) {
        unsigned char c = s[i + k];
        if ((c & 0xC0) != 0x80) return 1;
        v = v << 6 | (c & 0x3F);
    }
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < least[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 1;
    *value = v;
    return len;
}

struct Token {
    enum Kind { Char, AnyChar, Set, LineEnd, Open, Close, Ref } kind;
    unsigned char c = 0;           // Char
    std::bitset<128> set{};        // Set: the members below 128 (all of them for bytes)
    // Set of characters: the other members as merged ranges, and whether they are negated.
    bool characters = false, negated = false;
    std::vector<std::pair<uint32_t, uint32_t>> ranges{};
    int group = 0;                 // Open, Close, Ref
    bool star = false;
    uint32_t bytes() const {
        switch (kind) {
        case AnyChar:
        case LineEnd: return 1;
        case Set: return characters ? uint32_t(18 + 6 * ranges.size()) : 17;
        default: return 2;
        }
    }
    bool holds(uint32_t v) const {
        if (!characters || v < 128) return set[v % 128];
        bool in = false;
        for (const auto& r : ranges) in = in || (v >= r.first && v <= r.second);
        return in != negated;
    }
};

// Members (lo, hi) into a set of characters: those below 128 in the bitset, the others merged.
inline void addMembers(Token& t, std::vector<std::pair<uint32_t, uint32_t>> members) {
    std::vector<std::pair<uint32_t, uint32_t>> high;
    for (auto [lo, hi] : members) {
        for (uint32_t v = lo; v <= hi && v < 128; v++) t.set.set(v);
        if (hi >= 128) high.push_back({std::max(lo, 128u), hi});
    }
    std::sort(high.begin(), high.end());
    for (const auto& r : high) {
        if (!t.ranges.empty() && r.first <= t.ranges.back().second + 1)
            t.ranges.back().second = std::max(t.ranges.back().second, r.second);
        else
            t.ranges.push_back(r);
    }
}

struct Expression {
    bool anchored = false;
    std::vector<Token> tokens;
    std::string error;             // the message, or empty
};

inline Expression parse(const std::string& e, bool characters = false) {
    Expression x;
    // The Char tokens of the last character of several bytes read (0: none), and its value.
    size_t wideBytes = 0;
    uint32_t wideValue = 0;
    size_t i = 0;
    if (!e.empty() && e[0] == '^') {
        x.anchored = true;
        i = 1;
    }
    std::vector<int> openGroups;
    std::vector<bool> closedGroups(9, false);
    int groups = 0;
    uint32_t size = 2;   // the anchor flag and the end marker
    auto push = [&](const Token& t) {
        size += t.bytes();
        x.tokens.push_back(t);
        if (size > 256) x.error = "No expression space.";
        return x.error.empty();
    };
    auto fail = [&](const char* message) {
        x.error = message;
        return x;
    };
    // A literal character at e[at]: its bytes as Char tokens; the index after it, or 0 when the
    // expression no longer fits.
    auto literal = [&](size_t at) -> size_t {
        uint32_t value;
        size_t len = characters ? utf8At(e, at, &value) : 1;
        for (size_t k = 0; k < len; k++)
            if (!push({Token::Char, (unsigned char)e[at + k]})) return 0;
        wideBytes = len > 1 ? len : 0;
        wideValue = value;
        return at + len;
    };
    while (i < e.size()) {
        unsigned char c = e[i++];
        bool afterGroup = !x.tokens.empty() && (x.tokens.back().kind == Token::Open ||
                                                x.tokens.back().kind == Token::Close);
        size_t wide = wideBytes;
        wideBytes = 0;
        if ((c == '*' || c == '+') && wide && !afterGroup) {
            if (c == '*') {
                for (size_t k = 0; k < wide; k++) {
                    size -= x.tokens.back().bytes();
                    x.tokens.pop_back();
                }
            }
            Token t{Token::Set};
            t.characters = true;
            t.star = true;
            addMembers(t, {{wideValue, wideValue}});
            if (!push(t)) return x;
            continue;
        }
        if (c == '*' || c == '+') {
            if (afterGroup) return fail("RE error.");
            if (x.tokens.empty()) {
                if (!push({Token::Char, c})) return x;
            } else if (c == '*') {
                x.tokens.back().star = true;
            } else {
                Token copy = x.tokens.back();
                copy.star = true;
                if (!push(copy)) return x;
            }
            continue;
        }
        if (c == '\\') {
            if (i == e.size()) return fail("RE error.");
            unsigned char d = e[i++];
            Token t{Token::Char, d};
            if (d == '(') {
                if (groups == 9) return fail("RE error.");
                t = {Token::Open};
                t.group = groups++;
                openGroups.push_back(t.group);
            } else if (d == ')') {
                if (openGroups.empty()) return fail("RE error.");
                t = {Token::Close};
                t.group = openGroups.back();
                openGroups.pop_back();
                closedGroups[t.group] = true;
            } else if (d >= '1' && d <= '9') {
                if (!closedGroups[d - '1']) return fail("RE error.");
                t = {Token::Ref};
                t.group = d - '1';
            } else if (d == 'n') {
                t.c = '\n';
            } else if (d == 't') {
                t.c = '\t';
            } else {
                i = literal(i - 1);
                if (!i) return x;
                continue;
            }
            if (!push(t)) return x;
            continue;
        }
        if (c == '[' && characters) {
            // As for bytes below, over characters; the members kept as ranges.
            Token t{Token::Set};
            t.characters = true;
            std::vector<std::pair<uint32_t, uint32_t>> members;
            auto next = [&](uint32_t* v) {
                size_t len = utf8At(e, i, v);
                i += len;
            };
            auto escape = [&](uint32_t* v) {
                if (e[i] == 'n' || e[i] == 't') *v = e[i++] == 'n' ? '\n' : '\t';
                else next(v);
            };
            t.negated = i < e.size() && e[i] == '^';
            if (t.negated) i++;
            size_t firstAt = i;
            bool closed = false;
            uint32_t previous = 0;
            while (i < e.size()) {
                if (e[i] == ']' && i != firstAt) {
                    i++;
                    closed = true;
                    break;
                }
                bool dash = e[i] == '-' && i != firstAt;
                uint32_t v;
                next(&v);
                if (v == '\\') {
                    if (i == e.size()) break;
                    escape(&v);
                } else if (dash && i < e.size() && e[i] != ']') {
                    uint32_t hi;
                    next(&hi);
                    if (hi == '\\') {
                        if (i == e.size()) break;
                        escape(&hi);
                    }
                    if (hi > previous) members.push_back({previous, hi});
                    else members.push_back({'-', '-'}), members.push_back({hi, hi});
                    previous = hi;
                    continue;
                }
                members.push_back({v, v});
                previous = v;
            }
            if (!closed) return fail("Null value in C-class.");
            addMembers(t, members);
            if (t.negated) t.set.flip();
            t.set.reset(0);
            if (!push(t)) return x;
            continue;
        }
        if (c == '[') {
            Token t{Token::Set};
            std::vector<unsigned> members;
            bool negate = i < e.size() && e[i] == '^';
            if (negate) i++;
            size_t firstAt = i;
            bool closed = false;
            while (i < e.size()) {
                unsigned char m = e[i];
                if (m == ']' && i != firstAt) {
                    i++;
                    closed = true;
                    break;
                }
                unsigned value = m;
                i++;
                if (m == '\\') {
                    if (i == e.size()) break;
                    value = e[i] == 'n' ? '\n' : e[i] == 't' ? '\t' : (unsigned char)e[i];
                    i++;
                } else if (m == '-' && !members.empty() && i < e.size() && e[i] != ']') {
                    unsigned lo = members.back();
                    unsigned hi = (unsigned char)e[i++];
                    if (hi == '\\') {
                        if (i == e.size()) break;
                        hi = e[i] == 'n' ? '\n' : e[i] == 't' ? '\t' : (unsigned char)e[i];
                        i++;
                    }
                    if (hi > lo) {
                        for (unsigned v = lo + 1; v <= hi; v++) members.push_back(v);
                    } else {
                        members.push_back('-');
                    }
                    members.push_back(hi);
                    continue;
                }
                members.push_back(value);
            }
            if (!closed) return fail("Null value in C-class.");
            for (unsigned m : members) t.set.set(m % 128);
            if (negate) t.set.flip();
            t.set.reset(0);
            if (!push(t)) return x;
            continue;
        }
        if (c == '.') {
            if (!push({Token::AnyChar})) return x;
        } else if (c == '$' && i == e.size()) {
            if (!push({Token::LineEnd})) return x;
        } else {
            i = literal(i - 1);
            if (!i) return x;
        }
    }
    if (!openGroups.empty()) return fail("RE error.");
    return x;
}

struct Match {
    uint32_t start, length;   // start == the bound: none
};

class Matcher {
public:
    Matcher(const Expression& x, const std::string& subject, bool folded, bool characters = false)
        : x_(x), s_(subject.substr(0, subject.find('\0'))), folded_(folded), characters_(characters) {}

    // The first start position below bound (and not past the subject; for characters, where one
    // starts) where the expression matches; the bound itself when none does.
    Match find(uint32_t bound) {
        for (uint32_t p = 0; p < bound && p <= s_.size(); p += p < s_.size() ? step(p) : 1) {
            if (from(0, p)) return {p, uint32_t(end_ - p)};
            if (x_.anchored) break;
        }
        return {bound, 0};
    }

private:
    // Bytes of the character at p, and the value a set looks up.
    size_t step(size_t p, uint32_t* value = nullptr) const {
        uint32_t v;
        size_t n = characters_ ? utf8At(s_, p, &v) : 1;
        if (!characters_) v = (unsigned char)s_[p];
        if (value) *value = v;
        return n;
    }

    bool equal(unsigned char a, unsigned char b) const {
        auto up = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
        return folded_ ? up(a) == up(b) : a == b;
    }

    // One repetition of token t at p: where it ends, or -1.
    long once(const Token& t, size_t p) const {
        switch (t.kind) {
        case Token::Char: return p < s_.size() && equal(s_[p], t.c) ? long(p + 1) : -1;
        case Token::AnyChar: return p < s_.size() ? long(p + step(p)) : -1;
        case Token::Set: {
            if (p >= s_.size()) return -1;
            uint32_t v;
            size_t n = step(p, &v);
            return t.holds(v) ? long(p + n) : -1;
        }
        case Token::Ref: {
            size_t n = stop_[t.group] - start_[t.group];
            if (p + n > s_.size()) return -1;
            for (size_t k = 0; k < n; k++)
                if (!equal(s_[p + k], s_[start_[t.group] + k])) return -1;
            return long(p + n);
        }
        default: return -1;
        }
    }

    // Matches tokens from ti on at p. end_ holds the end of the match only after this has returned
    // true.
    bool from(size_t ti, size_t p) {
        if (ti == x_.tokens.size()) {
            end_ = p;
            return true;
        }
        const Token& t = x_.tokens[ti];
        if (t.kind == Token::Open) {
            start_[t.group] = p;
            return from(ti + 1, p);
        }
        if (t.kind == Token::Close) {
            stop_[t.group] = p;
            return from(ti + 1, p);
        }
        if (t.kind == Token::LineEnd) return p == s_.size() && from(ti + 1, p);
        if (!t.star) {
            long q = once(t, p);
            return q >= 0 && from(ti + 1, size_t(q));
        }
        // Takes as many repetitions as it can, then tries the rest from the longest back to none.
        // For a*ab on "aab", reached is 0, 1, 2: the rest fails at 2 and matches at 1. The loop
        // stops when a repetition does not advance, or an empty group reference would repeat
        // forever.
        std::vector<size_t> reached{p};
        for (long q = once(t, p); q > long(reached.back()); q = once(t, size_t(q)))
            reached.push_back(size_t(q));
        for (size_t k = reached.size(); k-- > 0;)
            if (from(ti + 1, reached[k])) return true;
        return false;
    }

    const Expression& x_;
    std::string s_;
    bool folded_;
    bool characters_;
    size_t start_[9] = {}, stop_[9] = {};
    size_t end_ = 0;
};

}  // namespace reference
