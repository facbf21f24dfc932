// Terminal input bytes to PC raw key values (scan code << 8 | character).
//
// A pure decoder: feed it bytes as they arrive, take the keys it completes. ESC followed by
// nothing within the escape timeout is Esc; the caller tells it when that time has passed.
// Sequences of xterm and its kin (CSI, SS3, the Linux console's ESC [ [ x), ESC + key as Alt,
// and bracketed paste, whose bytes come out with CodePasted set. An unknown or malformed
// sequence is dropped whole: none of its bytes come out as typed characters.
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
    bool skipping = false;          // an overlong sequence: drop bytes up to its final byte
    uint8_t erase = 0x7F;           // the terminal's VERASE byte: Backspace
};

// Bytes of the longest escape sequence kept; a longer one is dropped up to its final byte.
constexpr size_t kMaxEscapeBytes = 32;

void decoderFeed(KeyDecoder& d, std::string_view bytes);
bool decoderWaitsForEsc(const KeyDecoder& d);  // a lone ESC (or ESC-prefixed start) is pending
void decoderTimeout(KeyDecoder& d);            // the escape timeout passed: resolve pending bytes
