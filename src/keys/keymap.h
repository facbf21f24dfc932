// The key map file and the binding commands DefineKey and KeyBinding.
//
// A key map file holds unsigned 32-bit little-endian numbers: one record (key, command) per
// top-level binding in table order, each prefix record followed at once by the block of its
// sub-table (the count, then its records, depth first), then the end record (0xFFFF, 0).
#pragma once
#include <cstdint>

struct Window;

int keyGroup(Window* w, uint32_t code);   // DefineKey, KeyBinding; always 7
// Reads a whole key map and closes fd. The table in force is replaced only by a file that is
// good to its end record ("Key-map loaded."); any other is refused with "loading key-map" and
// changes nothing: a short file, a key or command beyond 16 bits, more than 149 bindings, a
// sequence longer than five keys, a block count the file cannot hold, a key bound twice.
void loadKeyMap(int fd);
// Writes the table through the safe writer: true, "Key-map saved."; else "saving key-map" and
// the old file as it was.
bool saveKeyMap(const char* path);
// LoadKeyMap and SaveKeyMap: the "File:" prompt, offering homeDir's key map files ("*.key" at
// first, then the pattern of the name chosen last) and listing homeDir for a wildcard, then the
// file of that name (its last component) in homeDir. Abort when the prompt was aborted, else
// NullCmd.
uint32_t keyMapFileCommand(uint32_t code);
// The key map the settings name, at start-up: a relative name in homeDir.
void loadStartupKeyMap();
void resetKeyMap();   // the prompt offers "*.key" again
