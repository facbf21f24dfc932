// The "File:" prompt and the directory picker.
#pragma once
#include <cstdint>

#include "core/state.h"

extern char lastFileName[kNameMax];   // the text the "File:" prompt offers next

// The "File:" prompt; buffer holds kNameMax bytes. *options receives WinBinary/WinReadOnly.
// Abort when the user gave up ("Command aborted" shown).
uint32_t promptFileName(char* buffer, int editInPlace, uint32_t* options);
char* pickFile(char* pattern);        // pattern (kNameMax) with the chosen full name, or null
// Lists the directory of the pattern: directories as "/name" first ("/.." first of all), then
// files, each group in byte order; hidden names are left out. *names and *index are released
// with memFree by the caller. Returns the number of entries.
uint32_t listDirectory(const char* pattern, char** names, char*** index);
void resetPicker();
