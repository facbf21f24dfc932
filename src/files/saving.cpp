// File saving (stand-in until saving lands).
#include "files/saving.h"

#include <cstring>

#include "console/prompt.h"

bool saveFile(Window*) {
    showError("Saving is not available yet");
    return false;
}

const char* backupName(const char* fileName) {
    static char name[kNameMax + 8];
    std::strncpy(name, fileName, kNameMax - 1);
    name[kNameMax - 1] = 0;
    std::strcat(name, ".bak");
    return name;
}

uint32_t trimmedLength(const LineNode* line) {
    uint32_t n = line->length;
    while (n > 0 && line->text()[n - 1] == ' ') n--;
    return n;
}

uint32_t compressIndent(char* out, const char* in, uint32_t length, uint32_t) {
    std::memcpy(out, in, length);
    return length;
}

void saveFileCommand(Window*) {}
void quickSaveCommand(Window*) {}
bool saveOnExit(Window*, uint32_t) { return true; }
