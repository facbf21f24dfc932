// Code page 437 glyphs as UTF-8, all 256 bytes one column wide.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

const char* cp437ToUtf8(uint8_t byte);               // NUL-terminated UTF-8 of the glyph
// Running text for the normal screen: every byte as its glyph, except the line controls CR, LF,
// TAB, BS and BEL, which keep their effect. Nothing else reaches the terminal raw (no ESC).
void appendCp437(std::string& out, const char* bytes, size_t n);
// Every byte as its glyph, the line controls too: for names, which must show as the editor's
// screen shows them.
void appendGlyphs(std::string& out, const char* bytes, size_t n);
