// Files of unsigned 32-bit little-endian words, the form of key map and macro files, and the
// names of such files in the configuration directory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/fileio.h"

uint32_t wordAt(const uint8_t* p);
void putWordAt(uint8_t* p, uint32_t word);

// Reads the words of an open file a block at a time. read is false at the end of the file (a
// partial word there included) and after a read error.
struct WordReader {
    int fd = -1;
    long long left = 0;              // bytes of the file not handed out yet (-1: not known)
    uint8_t block[4096];
    size_t at = 0, filled = 0;
    bool read(uint32_t* word);
};
void startWordReader(WordReader& in, int fd);

// Writes words through the safe writer, a block at a time: the old file stays whole until
// commitWords succeeds.
struct WordWriter {
    SafeWriter sw;
    uint8_t block[4096];
    size_t used = 0;
    bool ok = false;
};
bool beginWords(WordWriter& out, const char* path);
bool putWord(WordWriter& out, uint32_t word);        // false once anything failed
bool commitWords(WordWriter& out);                   // false: nothing replaced (sw says why)

// A file name taken in the configuration directory: a name beginning with "/" as it is, "~/"
// in the user's home, any other below homeDir (never the current directory). out holds kNameMax bytes; false when there is no homeDir or the
// name does not fit.
bool configPath(char* out, const char* name);
