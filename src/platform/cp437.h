// Code page 437 glyphs as UTF-8, all 256 bytes one column wide.
#pragma once
#include <cstdint>
#include <string>

const char* cp437ToUtf8(uint8_t byte);               // NUL-terminated UTF-8 of the glyph
void appendCp437(std::string& out, const char* bytes, size_t n);
