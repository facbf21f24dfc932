// File loading (stand-in: every file loads as one empty line until loading lands).
#include "files/loading.h"

#include "edit/linestore.h"

int readLines(uint32_t* counter, LineNode** first, LineNode** last, const char*, int, uint32_t,
              LineEnd* lineEnd) {
    LineNode* n = allocLine(0);
    *first = n;
    if (!n) return 5;
    *last = n;
    *counter += 1;
    if (lineEnd) *lineEnd = LineEndLF;
    return 1;
}

const char* nextTextLine(int, int, uint32_t*) { return nullptr; }

uint32_t expandTabs(char* out, const char* in, uint32_t length, uint32_t) {
    for (uint32_t i = 0; i < length; i++) out[i] = in[i];
    return length;
}

int loadFile(Window* w, int, uint32_t windowFlags) {
    w->flags &= ~WinNotLoaded;
    LineNode *first = nullptr, *last = nullptr;
    if (readLines(&w->lineCount, &first, &last, w->fileName, 1, windowFlags, &w->lineEnd) == 5)
        return 5;
    w->firstLine = w->curLine = first;
    w->lastLine = last;
    return 1;
}

void resetLoading() {}
