// The "File:" prompt and the picker (stand-in until they land).
#include "files/picker.h"

#include "console/prompt.h"
#include "core/codes.h"

char lastFileName[kNameMax] = "";

uint32_t promptFileName(char*, int, uint32_t* options) {
    *options = 0;
    showAborted();
    return Abort;
}

char* pickFile(char*) { return nullptr; }

uint32_t listDirectory(const char*, char** names, char*** index) {
    *names = nullptr;
    *index = nullptr;
    return 0;
}

void resetPicker() { lastFileName[0] = 0; }
