// The regular-expression engine: a compiler into a 256-byte item buffer and a backtracking
// matcher over one line at a time.
//
// Buffer: byte 0 is the anchor flag (1 after a leading ^), then the items, each a code byte and
// its operand, closed by ReEnd. A closure (star) is its item's code + 1.
//
// Compiled for characters (UTF-8 text), `.` and the classes match one whole character: a valid
// UTF-8 sequence, else one byte. Literals still compare bytes, but a character of several bytes
// before * or + becomes a class of that one character, so the closure repeats it whole.
#pragma once
#include <cstdint>

enum RegexItem : uint8_t {
    ReLiteral = 2,      // 1 byte: the character
    ReLiteralStar = 3,
    ReAny = 4,          // no operand
    ReAnyStar = 5,
    ReClass = 6,        // 16 bytes: 128 bits, bit c for character c (bit 0 always clear)
    ReClassStar = 7,
    // Characters only: 16 bytes of the ASCII members as ReClass has them, a byte holding the
    // count n of ranges (bits 0-6) and whether the rest is negated (bit 7), then n ranges of
    // members from 0x80 up, each two 3-byte little-endian values, lo and hi, in ascending
    // order. A byte that is no part of a valid sequence is the member 0x110000 + the byte.
    ReCharClass = 8,
    ReCharClassStar = 9,
    ReEndOfLine = 10,   // no operand
    ReGroupStart = 12,  // 1 byte: group number 0..8
    ReGroupEnd = 14,    // 1 byte: group number
    ReBackRef = 16,     // 1 byte: group number
    ReBackRefStar = 17,
    ReEnd = 22,         // no operand: success
};

constexpr uint32_t kRegexBuffer = 256;

// A compiled expression; the caller holds it. required: the longest run of literals every match
// holds (no closure, class or any inside it), so that a subject without it is passed over at once.
struct RegexPattern {
    uint8_t program[kRegexBuffer] = {0, ReEnd};   // the buffer
    bool folded = false;
    bool characters = false;   // compiled for UTF-8 text
    uint8_t required[kRegexBuffer];
    uint32_t requiredLength = 0;
};

// Backtracking is bounded: one search (a command's run of finds) may take a fixed number of
// steps plus a number for every byte of text it was given. A find that runs out returns "no
// match" and the search is over: gaveUp says so for the rest of it. A new search starts from a
// fresh record.
constexpr int64_t kRegexBaseSteps = int64_t(1) << 22;
struct RegexSearch {
    int64_t stepsLeft = kRegexBaseSteps;
    bool gaveUp = false;
    uint32_t matchLength = 0;   // of the last match found
    // Where the last subject ended and its first NUL (null: none) from `nulFrom` on: searches
    // further along the same line (a replace-all's) find the subject's end without a scan.
    const void* end = nullptr;
    const void* nulFrom = nullptr;
    const void* nul = nullptr;
};

enum class RegexStatus : uint8_t { Ok, NoSpace, NullInClass, Error };
// Compiles into p's buffer. Literals and back-references compare with the ASCII letters folded
// when `folded`; classes always compare exactly. `characters`: for UTF-8 text (see above); else
// every byte is a character, and a class looks up a byte from 128 up by its low 7 bits.
RegexStatus regexCompile(RegexPattern& p, const char* expression, bool folded,
                         bool characters = false);
// "No expression space.", "Null value in C-class." or "RE error."; empty for Ok.
const char* regexErrorText(RegexStatus status);

// The subject of a find ends at its bound or at its first NUL byte, whichever comes first;
// nothing past that end is read. Compiled for characters, matches start only where a character
// starts (the subject's first byte is taken as one).
// First position in text[0, n) where the expression matches, or n (also for an empty match
// at n itself).
uint32_t regexFindForward(const RegexPattern& p, RegexSearch& s, const char* text, uint32_t n);
// The same over the whole line (its first `length` bytes), trying the positions before limit:
// the first match starting there, which may run on past limit; limit when there is none.
uint32_t regexFindReverse(const RegexPattern& p, RegexSearch& s, const char* text,
                          uint32_t length, uint32_t limit);
