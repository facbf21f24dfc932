// The plain-text engine.
#include "search/plain.h"

#include <cstring>

namespace {
template <bool Fold> inline uint8_t seen(uint8_t c) { return Fold ? foldByte(c) : c; }

template <bool Fold> uint32_t findForward(const PlainPattern& p, const uint8_t* t, uint32_t n) {
    const uint8_t* pattern = p.bytes;
    const int32_t* shift = p.shift;
    const uint32_t m = p.length;
    if (m == 0 || m > n) return n;
    const uint8_t last = pattern[m - 1];
    uint32_t end = m - 1;   // offset of the window's last byte
    for (;;) {
        if (seen<Fold>(t[end]) == last) {
            const uint8_t* w = t + end + 1 - m;
            uint32_t i = m - 1;
            while (i > 0 && seen<Fold>(w[i - 1]) == pattern[i - 1]) i--;
            if (i == 0) return end + 1 - m;
        }
        if (end + 1 >= n) return n;
        end += 1 + uint32_t(shift[t[end + 1]]);
        if (end >= n) return n;
    }
}

// How common a byte is in program text and prose, roughly: the exact scan looks for the
// pattern's rarest byte.
int commonness(uint8_t c) {
    if (c == ' ') return 9;
    if (c >= 'a' && c <= 'z') return std::strchr("etaoinsrlcdhu", c) ? 7 : 5;
    if (c == '_' || c == '(' || c == ')' || c == ';' || c == ',' || c == '*' || c == '=') return 4;
    if (c >= 'A' && c <= 'Z') return 2;
    return c >= 0x80 || c < ' ' ? 1 : 3;
}

// Exact comparison: the rarest byte's candidates come from memchr, which scans many bytes at a
// time; each is checked whole. The first candidate that matches is the first match.
uint32_t findForwardExact(const PlainPattern& compiled, const uint8_t* t, uint32_t n) {
    const uint8_t* pattern = compiled.bytes;
    const uint32_t m = compiled.length, rareAt = compiled.rareAt;
    if (m == 0 || m > n) return n;
    const uint8_t c = pattern[rareAt];
    const uint8_t* p = t + rareAt;
    const uint8_t* last = t + (n - m) + rareAt;   // the candidate of the last window
    while (p <= last) {
        const uint8_t* q = static_cast<const uint8_t*>(std::memchr(p, c, size_t(last - p) + 1));
        if (!q) return n;
        const uint8_t* w = q - rareAt;
        if (std::memcmp(w, pattern, m) == 0) return uint32_t(w - t);
        p = q + 1;
    }
    return n;
}

template <bool Fold>
uint32_t findReverse(const PlainPattern& p, const uint8_t* t, uint32_t limit) {
    const uint8_t* pattern = p.bytes;
    const int32_t* shift = p.shift;
    const uint32_t m = p.length;
    if (m == 0 || m > limit) return limit;
    uint32_t start = limit - m;
    for (;;) {
        uint32_t i = 0;
        while (i < m && seen<Fold>(t[start + i]) == pattern[i]) i++;
        if (i == m) return start;
        if (start == 0) return limit;
        int64_t next = int64_t(start) - 1 - shift[t[start - 1]];
        if (next < 0) return limit;
        start = uint32_t(next);
    }
}
}  // namespace

void plainCompile(PlainPattern& p, const char* text, uint32_t length, bool forward, bool fold) {
    const uint32_t m = length < kPlainPatternMax ? length : kPlainPatternMax;
    p.length = m;
    p.folded = fold;
    for (uint32_t i = 0; i < m; i++) {
        uint8_t c = uint8_t(text[i]);
        p.bytes[i] = fold ? foldByte(c) : c;
    }
    // By pattern byte: the rightmost occurrence decides forwards, the leftmost backwards.
    int32_t byPattern[256];
    for (int32_t& s : byPattern) s = int32_t(m);
    if (forward) {
        for (uint32_t k = 0; k < m; k++) byPattern[p.bytes[k]] = int32_t(m - 1 - k);
    } else {
        for (uint32_t k = m; k-- > 0;) byPattern[p.bytes[k]] = int32_t(k);
    }
    for (int c = 0; c < 256; c++) p.shift[c] = byPattern[fold ? foldByte(uint8_t(c)) : c];
    p.rareAt = 0;
    for (uint32_t k = 1; k < m; k++)
        if (commonness(p.bytes[k]) <= commonness(p.bytes[p.rareAt])) p.rareAt = k;
}

uint32_t plainFindForward(const PlainPattern& p, const char* text, uint32_t n) {
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
    return p.folded ? findForward<true>(p, t, n) : findForwardExact(p, t, n);
}

uint32_t plainFindReverse(const PlainPattern& p, const char* text, uint32_t limit) {
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
    return p.folded ? findReverse<true>(p, t, limit) : findReverse<false>(p, t, limit);
}
