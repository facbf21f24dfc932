// The "File:" prompt and the directory picker.
#pragma once
#include <cstdint>

#include "core/state.h"

extern char lastFileName[kNameMax];   // the text the "File:" prompt offers next

// The "File:" prompt; buffer holds kNameMax bytes. *options receives WinBinary/WinReadOnly.
// Abort when the user gave up ("Command aborted" shown).
uint32_t promptFileName(char* buffer, int editInPlace, uint32_t* options);
// The "File:" prompt for files that live in one directory (the key maps): it offers `offer`
// (kNameMax bytes, kept by the caller between prompts; empty at first: dir/firstPattern), takes
// a name without a directory in dir and lists dir for a wildcard; the next offer is dir with the
// pattern of the name chosen. buffer (kNameMax) receives the full name. Abort when the user gave
// up ("Command aborted" shown).
uint32_t promptFileNameIn(const char* dir, char* offer, const char* firstPattern, char* buffer);
// Runs the picker from the pattern's directory (made absolute); pattern (kNameMax) receives the
// chosen file's full name. Null when nothing was chosen.
char* pickFile(char* pattern);
// Lists the directory of the pattern: directories as "name/" first ("../" first of all, not in
// the root), then the files the pattern matches, each group in byte order; hidden names are left
// out. *names and *index are released with memFree by the caller. Returns the number of entries;
// 0 (and nulls) when the directory cannot be read or memory runs out.
uint32_t listDirectory(const char* pattern, char** names, char*** index);
void resetPicker();
