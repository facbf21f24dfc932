// File names, wildcards, the "File:" prompt and the directory picker.
//
// "/" separates; names keep their case; a window's fileName is the absolute path with "." and
// ".." removed (its directory resolved to its real path when it exists).
#pragma once
#include <cstdint>

#include "core/state.h"

enum NameClass : int {
    NameBad = 0,        // empty, ends in "/", a directory, or not a regular file
    NameReadOnly = 1,   // exists, not writable by the user
    NameMissing = 2,
    NameWritable = 3,
};

extern char lastFileName[kNameMax];   // the text the "File:" prompt offers next

int setFileName(Window* w, char* name);            // normalises into w->fileName and name; 1
int checkFileName(const char* name);               // NameClass
int getFileAttributes(const char* path, uint32_t* attributes);   // 0 when found
int setFileAttributes(const char* path, uint32_t attributes);    // 0 on success
constexpr uint32_t AttrReadOnly = 0x01, AttrDirectory = 0x10;
int checkBeforeOpen(const char* path, int forWrite);   // 1 when the open may go ahead
int openWithChecks(const char* path, int forWrite);    // fd or -1
char* findOnPath(const char* name, char* out);         // out (kNameMax) or null
char* expandWildcard(int first, const char* pattern, char* out);   // out or null
char* directoryPart(char* out, const char* path);
// The "File:" prompt; buffer holds kNameMax bytes. *options receives WinBinary/WinReadOnly.
uint32_t promptFileName(char* buffer, int editInPlace, uint32_t* options);
uint32_t takeNameOptions(char* text);
char* pickFile(char* pattern);                     // pattern (kNameMax) with the choice, or null
// Lists the directory of the pattern: directories as "/name" first ("/.." first of all), then
// files, each group in byte order. *names and *index are memFree'd by the caller.
uint32_t listDirectory(const char* pattern, char** names, char*** index);
void resetNames();
