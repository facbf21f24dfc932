// Files of little-endian words.
#include "keys/wordfile.h"

#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "files/names.h"

// Moves 32-bit words to and from files through 4096-byte blocks, and builds the paths of such
// files. A reader is set up by startWordReader, then read until false. A writer goes through
// beginWords, putWord and commitWords, with ok carrying the first failure to the end.
uint32_t wordAt(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putWordAt(uint8_t* p, uint32_t word) {
    // Lowest byte first: 0x103 is stored as 03 01 00 00.
    for (int i = 0; i < 4; i++) p[i] = uint8_t(word >> (8 * i));
}

void startWordReader(WordReader& in, int fd) {
    in.fd = fd;
    in.left = fileSizeOf(fd);
    in.at = in.filled = 0;
}

bool WordReader::read(uint32_t* word) {
    if (filled - at < 4) {
        size_t rest = filled - at;
        // The 0 to 3 unread bytes move to the front, so a word split between two reads is joined.
        std::memmove(block, block + at, rest);
        at = 0;
        filled = rest;
        long got = fileReadBytes(fd, block + filled, sizeof block - filled);
        if (got < 0) return false;
        filled += size_t(got);
        if (filled < 4) return false;
    }
    *word = wordAt(block + at);
    at += 4;
    // An unknown size of -1 stays -1.
    if (left >= 4) left -= 4;
    return true;
}

bool beginWords(WordWriter& out, const char* path) {
    out.used = 0;
    out.ok = safeWriteBegin(out.sw, path, false);
    return out.ok;
}

bool putWord(WordWriter& out, uint32_t word) {
    if (!out.ok) return false;
    // Equality is enough: used grows by 4 and 4096 is a multiple of 4.
    if (out.used == sizeof out.block) {
        out.ok = safeWriteBytes(out.sw, out.block, out.used);
        out.used = 0;
        if (!out.ok) return false;
    }
    putWordAt(out.block + out.used, word);
    out.used += 4;
    return true;
}

bool commitWords(WordWriter& out) {
    if (out.ok && out.used) out.ok = safeWriteBytes(out.sw, out.block, out.used);
    out.used = 0;
    if (out.ok) out.ok = safeWriteCommit(out.sw);
    else safeWriteAbort(out.sw);
    return out.ok;
}

bool configPath(char* out, const char* name) {
    if (name[0] == '/' || (name[0] == '~' && name[1] == '/')) {
        char expanded[kNameMax];
        const char* full = expandUserHome(name, expanded);
        if (full == name && name[0] == '~') return false;   // no home, or it did not fit
        int n = std::snprintf(out, kNameMax, "%s", full);
        // snprintf returns the untruncated length, so n equal to kNameMax already means the name
        // was cut.
        return n >= 0 && size_t(n) < kNameMax;
    }
    // An empty homeDir would otherwise turn the name into a path under "/".
    if (!homeDir[0]) return false;
    int n = std::snprintf(out, kNameMax, "%s/%s", homeDir, name);
    return n >= 0 && size_t(n) < kNameMax;
}
