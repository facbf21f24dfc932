// The whole state's invariants: the records' (checkWindowInvariants, core/state.h) and every
// window's line list.
#pragma once
#include <string>

// First broken invariant, or an empty string when all hold: besides the records', each loaded
// window's list is linked both ways from firstLine to lastLine, no line is longer than its
// capacity, lineCount is the list's length, curLine is its lineNo-th line, and its line index
// names the right lines (text/lineindex.h); every line index belongs to a list a window shows.
std::string checkInvariants();
