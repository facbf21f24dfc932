// File names: normalisation, classification, attributes, checked opening, PATH and wildcards.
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
// DOS wildcard rules: `*` and `?` match within a name, "*.*" matches every name, a pattern ending
// in "." matches names without a dot. Hidden names (a leading ".") never match.
bool wildcardMatch(const char* pattern, const char* name);
uint32_t takeNameOptions(char* text);              // removes option words; WinBinary/WinReadOnly
void resetNames();
