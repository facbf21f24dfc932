// UTF-8 text: when text windows show it, how its bytes group into characters, and how wide the
// terminal draws each character.
//
// A character is a valid UTF-8 sequence of a printable code point, together with the zero-width
// marks that follow it (combining accents, joiners, variation selectors). Every other byte (a
// broken or overlong sequence, a lone continuation byte, an unprintable code point, a C1 control
// or a bidirectional control) stands for itself: one cell showing its code-page glyph, as every
// byte does in the code-page display.
#pragma once
#include <cstddef>
#include <cstdint>

// How text windows show their bytes: as UTF-8 characters, or a byte a cell (code page 437).
enum class TextDisplay : uint8_t { Auto, Utf8, CodePage };
// Decided at start-up: Auto follows the locale's character set (setlocale(LC_CTYPE, ""), then
// nl_langinfo(CODESET)) on a terminal, and is the code page on the headless console. Utf8 makes
// sure the width rules are loaded even under a locale that is not UTF-8 (C.UTF-8).
void setTextDisplay(TextDisplay how);
namespace utf8State {
extern bool shown;
}
inline bool utf8Display() { return utf8State::shown; }   // text windows show UTF-8 characters

// A valid sequence at p (n bytes there): its length 2..4 and *cp, or 0 for anything else (ASCII
// included: a byte below 0x80 is a character of its own, never part of a sequence).
uint32_t decodeUtf8(const char* p, size_t n, uint32_t* cp);
uint32_t encodeUtf8(uint32_t cp, char out[4]);   // bytes written, 1..4
// A code point UTF-8 can carry (not a surrogate, not past U+10FFFF).
inline bool validCodePoint(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// Cells the terminal draws a code point in: 1 or 2; 0 for a mark that joins the character before
// it; -1 for a code point that is not shown as text (its bytes then show as glyphs): controls,
// the bidirectional ones (U+202A..U+202E, U+2066..U+2069) among them.
int charWidth(uint32_t cp);

// One cell's worth of text at p (n > 0 bytes there): its bytes (the marks joined to it included)
// and its cells (1 or 2). `utf8` false: every byte is a cell.
struct CharSpan {
    uint32_t bytes;
    uint32_t cells;
};
CharSpan charAt(const char* p, size_t n, bool utf8);
// Whether the n bytes are all below 0x80 (each one a cell in either display).
bool allAscii(const char* p, size_t n);

void resetUtf8();   // the code-page display, as before start-up decided
