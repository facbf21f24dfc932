// Terminal input bytes to PC raw key values (scan code << 8 | character).
//
// A pure decoder: feed it bytes as they arrive, take the keys it completes. ESC followed by
// nothing within the escape timeout is Esc; the caller tells it when that time has passed.
// Sequences of xterm and its kin (CSI, SS3, the Linux console's ESC [ [ x), ESC + key as Alt,
// and bracketed paste, whose bytes come out with CodePasted set. An unknown or malformed
// sequence is dropped whole: none of its bytes come out as typed characters. Mouse reports
// (left on by a program that ended without turning them off) are no keys and are dropped too:
// SGR (ESC [ < b ; x ; y M or m) and X10 (ESC [ M and three bytes of any value). With `utf8` set, a
// valid UTF-8 sequence comes out as one character code (CodeChar); any other byte of the upper
// half as itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Bytes of the longest escape sequence kept; a longer one is dropped up to its final byte.
constexpr size_t kMaxEscapeBytes = 32;
// Keys the decoder holds. Fixed, so that no input, however large a paste, allocates: the caller
// feeds only as many bytes as there is room for (decoderRoom) and leaves the rest unread.
constexpr uint32_t kKeyQueue = 8192;

struct KeyDecoder {
    uint32_t keys[kKeyQueue];       // ring of completed raw values, oldest at `head`
    uint32_t head = 0, count = 0;
    char pending[kMaxEscapeBytes + 2];  // bytes of an unfinished sequence
    uint32_t pendingLength = 0;
    bool inPaste = false;           // inside ESC [ 200 ~ ... ESC [ 201 ~
    bool pastedCr = false;          // last pasted byte was CR (CR LF is one line break)
    bool skipping = false;          // an overlong sequence: drop bytes up to its final byte
    uint8_t mouseBytes = 0;         // bytes of an X10 mouse report still to come (dropped)
    uint8_t erase = 0x7F;           // the terminal's VERASE byte: Backspace
    bool utf8 = false;              // UTF-8 text comes as characters (CodeChar), not bytes
    char text[4];                   // bytes of a UTF-8 character not complete yet
    uint32_t textLength = 0;
};

// Every byte completes at most one key (its own or one held before it), so feeding at most
// decoderRoom bytes never overflows the queue. Keys past a full queue are dropped.
void decoderFeed(KeyDecoder& d, std::string_view bytes);
size_t decoderRoom(const KeyDecoder& d);
uint32_t decoderQueued(const KeyDecoder& d);
uint32_t decoderFront(const KeyDecoder& d);    // the oldest key; 0 when none
uint32_t decoderTake(KeyDecoder& d);           // removes and returns the oldest key; 0 when none
// A lone ESC (or ESC-prefixed start), the first bytes of a UTF-8 character, or a mouse report
// not complete yet, are pending.
bool decoderWaitsForEsc(const KeyDecoder& d);
void decoderTimeout(KeyDecoder& d);            // the escape timeout passed: resolve pending bytes
// A paste whose end marker never came: no byte arrived for a while. What was held is pasted
// text, and the bytes after it are keys again.
void decoderEndPaste(KeyDecoder& d);
