// A small reference for the search's regular expressions, written apart from the engine: the
// expression is read into a list of tokens and matched by plain recursion over them, to check
// the engine's compiler and matcher against.
#pragma once
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace reference {

// Turns an expression into a flat token list and matches it by recursion, one token per step.
// parse() fills an Expression or sets its error, which the caller must check before using the
// tokens. A Matcher then tries start positions from the left, and from() carries the match through
// the list, recording group bounds as it passes Open and Close so that a later Ref can compare
// against them. The star is a mark on its token, not a token of its own.
struct Token {
    enum Kind { Char, AnyChar, Set, LineEnd, Open, Close, Ref } kind;
    unsigned char c = 0;           // Char
    std::bitset<128> set{};        // Set
    int group = 0;                 // Open, Close, Ref
    bool star = false;
    // Room the token is charged for in parse(), which allows 256 in all. A star costs nothing
    // extra.
    uint32_t bytes() const {
        switch (kind) {
        case AnyChar:
        case LineEnd: return 1;
        case Set: return 17;
        default: return 2;
        }
    }
};

struct Expression {
    bool anchored = false;
    std::vector<Token> tokens;
    std::string error;             // the message, or empty
};

// Reads the expression once from left to right. On an error the tokens read so far stay in the
// result, so a filled list does not mean a valid expression.
inline Expression parse(const std::string& e) {
    Expression x;
    size_t i = 0;
    if (!e.empty() && e[0] == '^') {
        x.anchored = true;
        i = 1;
    }
    std::vector<int> openGroups;
    std::vector<bool> closedGroups(9, false);
    int groups = 0;
    uint32_t size = 2;   // the anchor flag and the end marker
    // The token is added before the limit is checked. With 2 bytes taken at the start and 2 per
    // Char, 127 plain characters come to exactly 256 and pass; the 128th fails.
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
    while (i < e.size()) {
        unsigned char c = e[i++];
        bool afterGroup = !x.tokens.empty() && (x.tokens.back().kind == Token::Open ||
                                                x.tokens.back().kind == Token::Close);
        if (c == '*' || c == '+') {
            if (afterGroup) return fail("RE error.");
            if (x.tokens.empty()) {
                // With nothing before it to repeat, * or + stands for itself, also right after a
                // leading ^.
                if (!push({Token::Char, c})) return x;
            } else if (c == '*') {
                x.tokens.back().star = true;
            } else {
                // x+ becomes x followed by x*, so it is charged twice: a+ takes 4 bytes where a*
                // takes 2.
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
                // Groups are numbered from 0 in the order they open, so \1 refers to group 0. The
                // stack makes \) close the innermost open one.
                t.group = groups++;
                openGroups.push_back(t.group);
            } else if (d == ')') {
                if (openGroups.empty()) return fail("RE error.");
                t = {Token::Close};
                t.group = openGroups.back();
                openGroups.pop_back();
                closedGroups[t.group] = true;
            } else if (d >= '1' && d <= '9') {
                // Only a group already closed may be referred to, so \1 inside the first group is
                // an error and the matcher has both bounds by the time it reaches a Ref.
                if (!closedGroups[d - '1']) return fail("RE error.");
                t = {Token::Ref};
                t.group = d - '1';
            } else if (d == 'n') {
                t.c = '\n';
            } else if (d == 't') {
                t.c = '\t';
            }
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
                // A ] in first place, also after ^, is a member: []a] holds ] and a.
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
                    // A range starts from the last member pushed: in [a-e], lo is a and b to e are
                    // added. When hi is not above lo, as in [e-a], the dash and hi become plain
                    // members. A dash in first or last place never gets here and is a member
                    // itself.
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
            // Members are folded to 7 bits, as once() does with the subject, so byte 233 and byte
            // 105 count as the same. Bit 0 is cleared after the flip, so even a negated set does
            // not match a byte that folds to 0.
            for (unsigned m : members) t.set.set(m % 128);
            if (negate) t.set.flip();
            t.set.reset(0);
            if (!push(t)) return x;
            continue;
        }
        if (c == '.') {
            if (!push({Token::AnyChar})) return x;
        } else if (c == '$' && i == e.size()) {
            // Only a $ in last place means the line end; elsewhere it falls through to a plain
            // character.
            if (!push({Token::LineEnd})) return x;
        } else if (!push({Token::Char, c})) {
            return x;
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
    // The subject ends at its first NUL byte, or is taken whole without one. The expression is
    // kept by reference and must outlive the matcher.
    Matcher(const Expression& x, const std::string& subject, bool folded)
        : x_(x), s_(subject.substr(0, subject.find('\0'))), folded_(folded) {}

    // The first start position below bound (and not past the subject) where the expression
    // matches; the bound itself when none does.
    Match find(uint32_t bound) {
        // The position just past the last character is tried too, so $ on "ab" matches at 2 with
        // length 0 when bound is above 2. An anchored expression gets position 0 only.
        for (uint32_t p = 0; p < bound && p <= s_.size(); p++) {
            if (from(0, p)) return {p, uint32_t(end_ - p)};
            if (x_.anchored) break;
        }
        return {bound, 0};
    }

private:
    bool equal(unsigned char a, unsigned char b) const {
        auto up = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
        return folded_ ? up(a) == up(b) : a == b;
    }

    // One repetition of token t at p: where it ends, or -1.
    long once(const Token& t, size_t p) const {
        switch (t.kind) {
        case Token::Char: return p < s_.size() && equal(s_[p], t.c) ? long(p + 1) : -1;
        case Token::AnyChar: return p < s_.size() ? long(p + 1) : -1;
        case Token::Set:
            // Case folding is not applied to sets: [a-c] does not match B even in a folded search.
            return p < s_.size() && t.set[(unsigned char)s_[p] % 128] ? long(p + 1) : -1;
        case Token::Ref: {
            // A group that matched nothing gives n = 0, so the reference succeeds without moving.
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
    size_t start_[9] = {}, stop_[9] = {};
    size_t end_ = 0;
};

}  // namespace reference
