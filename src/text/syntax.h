// Syntax colouring's languages: which language a file is written in, and the class (comment,
// string, keyword...) of every byte of a line, from the state the line starts in.
//
// Each language is a small table (its names, keywords, types, comment and string forms) and a
// scanner of one line. A scanner is told the state its line starts in (inside a comment that
// began lines above, inside a triple-quoted string...) and gives the state the next line starts
// in, so that a file is coloured right however far above the window a comment began, without
// looking at more than the lines between (text/syntaxstate.h keeps the states).
#pragma once
#include <cstdint>

#include "text/linestore.h"

enum class Language : uint8_t { Plain, C, Shell, Make, Python, Diff, CommitMessage };
constexpr uint32_t kLanguages = 7;

// What a byte is; ClassPlain is the window's text colour (console/syntaxcolours.h has the rest).
enum SyntaxClass : uint8_t {
    ClassPlain, ClassComment, ClassString, ClassKeyword, ClassType, ClassPreproc, ClassNumber,
    ClassAdded, ClassRemoved, ClassHeader,
};
constexpr uint32_t kSyntaxClasses = 10;

// The state a line starts in. 0 is the start of a file in every language; the top bit is never
// used (keepers of states may mark a known one with it).
using SyntaxState = uint64_t;
constexpr SyntaxState kStateBits = ~(uint64_t(1) << 63);

// The language by the file's own name (its last component), else by its first line (a "#!" line
// naming sh, bash, dash, zsh, python or make); Plain when neither tells.
Language languageOfName(const char* path);
Language languageOfFirstLine(const char* text, uint32_t n);

// Where a scan writes classes: classes[i - from] for the bytes i in [from, to) (bytes outside are
// not written). Bytes of no class are left as they are: the caller clears the span first.
//
// A line scanned before and changed since can be scanned again only around the change (C and
// Python, whose classes at a blank of plain text depend on nothing before it): from `begin`, a
// byte just past such a blank where the bytes before are as they were, to the first such point
// from `resyncFrom` on where the first scan was plain too (its class old[i - 1 - shift] of the
// byte before), after which the text is as it was, `shift` bytes further on. `stoppedAt` then
// says where the scan stopped (the rest is the first scan's), or stays UINT32_MAX when it went
// to the line's end and its state is the line's.
struct ClassSpan {
    uint8_t* classes;
    uint32_t from, to;
    uint32_t begin = 0, resyncFrom = UINT32_MAX;
    const uint8_t* old = nullptr;
    int64_t shift = 0;
    uint32_t stoppedAt = UINT32_MAX;
};
// Whether the language's scans can start again at a blank of plain text (as above).
bool scansFromBlanks(Language language);
// For those languages: the bytes of words (letters, digits, _ and those of UTF-8 characters), and
// the class a word or number of them gets in code.
constexpr bool isWordByte(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') || (u >= '0' && u <= '9') || u == '_' || u >= 0x80;
}
uint8_t wordClass(Language language, const char* word, uint32_t n);
// The blanks of the scanners (that start a line before its first word, and end words).
constexpr bool isBlankByte(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r'; }
// Whether the line starting in `start` holds a part of a raw string (C++: R"delimiter(...)"),
// whose delimiter may be made of letters and digits among other bytes.
bool holdsRawString(Language language, SyntaxState start, const char* text, uint32_t n);

// Scans a line of n bytes that starts in `state`; writes the classes of its bytes into `span`
// (when given) and returns the state the next line starts in. Without a span only the state is
// worked out, faster; it is always the same state.
SyntaxState scanLine(Language language, SyntaxState state, const char* text, uint32_t n,
                     ClassSpan* span);
inline SyntaxState scanLine(Language language, SyntaxState state, const LineNode* line,
                            ClassSpan* span = nullptr) {
    return scanLine(language, state, line->text(), line->length, span);
}
