// The plain-text engine: a quick search with one shift table, forwards or backwards, comparing
// bytes exactly or with the ASCII letters folded to upper case.
#pragma once
#include <cstdint>

// The byte as folded comparison sees it: a..z become A..Z, every other byte stays.
inline constexpr uint8_t foldByte(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

// Makes the pattern (m bytes, m <= 261) and the shift table for the direction.
void plainCompile(const char* pattern, uint32_t m, bool forward, bool folded);
// Offset of the first match lying wholly in text[0, n), or n.
uint32_t plainFindForward(const char* text, uint32_t n);
// Offset of the last match ending at or before limit, or limit.
uint32_t plainFindReverse(const char* text, uint32_t limit);
uint32_t plainMatchLength();   // m
void resetPlain();
