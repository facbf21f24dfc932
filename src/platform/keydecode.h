// Terminal input bytes to PC raw key values (scan code << 8 | character).
//
// A pure decoder: feed it bytes as they arrive, take the keys it completes. ESC followed by
// nothing within the escape timeout is Esc; the caller tells it when that time has passed.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

struct KeyDecoder {
    std::deque<uint32_t> keys;      // completed raw values, oldest first
    std::string pending;            // bytes of an unfinished sequence
    bool inPaste = false;           // inside ESC [ 200 ~ ... ESC [ 201 ~
    bool pastedCr = false;          // last pasted byte was CR (CR LF is one line break)
    uint8_t erase = 0x7F;           // the terminal's VERASE byte: Backspace
};

void decoderFeed(KeyDecoder& d, std::string_view bytes);
bool decoderWaitsForEsc(const KeyDecoder& d);  // a lone ESC (or ESC-prefixed start) is pending
void decoderTimeout(KeyDecoder& d);            // the escape timeout passed: resolve pending bytes
