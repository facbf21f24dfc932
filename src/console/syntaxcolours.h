// The colours of the syntax classes (text/syntax.h) on a window's text colour.
//
// The text colour's background stays; each class gets a foreground of a fixed set for that
// background, chosen to stay legible on it (and on a terminal of 8 colours, where the bright
// foregrounds lose their brightness), with a second choice for when the first is the text's own
// foreground. Plain text keeps the text colour itself.
#pragma once
#include <cstdint>

#include "text/syntax.h"

// The attribute of every class on the text colour: out[ClassPlain] is textColour.
void syntaxAttributes(uint8_t textColour, uint8_t out[kSyntaxClasses]);
