// .editorconfig files, read through the editorconfig C library: what they say of one file.
#pragma once
#include "core/state.h"

// What the .editorconfig files from the file's directory up to the first one marked root say of
// the file (`path` absolute; the file need not exist). Nothing is said for a relative name, when
// there is no such file, when one cannot be read, is not a regular file or is malformed (a
// half-read answer says nothing), nor by values the editor does not know.
FileStyle editorStyleOf(const char* path);
