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
struct ClassSpan {
    uint8_t* classes;
    uint32_t from, to;
};

// Scans a line of n bytes that starts in `state`; writes the classes of its bytes into `span`
// (when given) and returns the state the next line starts in. Without a span only the state is
// worked out, faster; it is always the same state.
SyntaxState scanLine(Language language, SyntaxState state, const char* text, uint32_t n,
                     const ClassSpan* span);
inline SyntaxState scanLine(Language language, SyntaxState state, const LineNode* line,
                            const ClassSpan* span = nullptr) {
    return scanLine(language, state, line->text(), line->length, span);
}
