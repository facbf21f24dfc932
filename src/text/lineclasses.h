// The classes of the lines drawn lately, so that a line drawn again costs a comparison of its
// text, and a line changed at one place (a character typed) is scanned again only around the
// change. Kept by line node, checked by the text itself: what a line shows follows from its
// language, its start state and its text alone.
#pragma once
#include <cstdint>

#include "text/syntax.h"

constexpr uint32_t kClassedBytes = 256;   // longer lines are not kept: their callers scan them

struct LineClasses {
    const uint8_t* classes;   // one per byte of the line; valid until the next call
    SyntaxState next;         // the state the next line starts in
};

// The classes of the line starting in `start`; false for a line too long to keep.
bool lineClasses(Language language, SyntaxState start, const LineNode* line, LineClasses* out);

void resetLineClasses();
