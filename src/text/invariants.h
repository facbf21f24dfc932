// The whole state's invariants: the records' (checkWindowInvariants, core/state.h) and every
// file's line list.
#pragma once
#include <string>

// First broken invariant, or an empty string when all hold: besides the records', each loaded
// file's list (checked once, however many windows show it) is linked both ways from firstLine to
// lastLine, no line is longer than its capacity, lineCount is the list's length, every window's
// curLine is the list's lineNo-th line, its column the first cell of a character (or a blank past
// the text) and its textIndex that column's byte offset, and the file's line index names the
// right lines (text/lineindex.h); every line index belongs to a list a window shows.
std::string checkInvariants();

// The checked build's check after each command: checkInvariants, but where the text is large
// (its check walks every line) only after every n-th command, n growing with the lines, so that a
// command costs about kPacedLines line visits of checking at most, on average, however large the
// files grow (a long random run doubles them by pasting). Every command's check on small texts.
constexpr uint64_t kPacedLines = 10000;
std::string checkInvariantsPaced();
void resetInvariants();
