// The plain-text engine: a quick search with one shift table, forwards or backwards, comparing
// bytes exactly or with the ASCII letters folded to upper case.
#pragma once
#include <cstdint>

// The byte as folded comparison sees it: a..z become A..Z, every other byte stays.
inline constexpr uint8_t foldByte(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

constexpr uint32_t kPlainPatternMax = 261;

// A compiled pattern, for one direction; the caller holds it. Every match is `length` bytes.
struct PlainPattern {
    uint8_t bytes[kPlainPatternMax];   // folded when the comparison is
    uint32_t length = 0;
    bool folded = false;
    uint32_t rareAt = 0;               // position of its rarest byte, where the exact scan looks
    // The shift of each text byte, the folding already applied to the index, so the scan looks a
    // byte up once.
    int32_t shift[256];
};

// Compiles the pattern (m bytes, cut to kPlainPatternMax) and its shift table for the direction.
void plainCompile(PlainPattern& p, const char* pattern, uint32_t m, bool forward, bool folded);
// Offset of the first match lying wholly in text[0, n), or n.
uint32_t plainFindForward(const PlainPattern& p, const char* text, uint32_t n);
// Offset of the last match ending at or before limit, or limit.
uint32_t plainFindReverse(const PlainPattern& p, const char* text, uint32_t limit);
