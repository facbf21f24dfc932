// Code page 437 to UTF-8 (stand-in until the real table lands).
#include "platform/cp437.h"

const char* cp437ToUtf8(uint8_t) { return "?"; }
void appendCp437(std::string& out, const char* bytes, size_t n) { out.append(bytes, n); }
