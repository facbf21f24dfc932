// Terminal bytes to PC key values (stand-in until the real decoder lands).
#include "platform/keydecode.h"

void decoderFeed(KeyDecoder& d, std::string_view bytes) {
    for (unsigned char c : bytes) d.keys.push_back(c);
}
bool decoderWaitsForEsc(const KeyDecoder&) { return false; }
void decoderTimeout(KeyDecoder&) {}
