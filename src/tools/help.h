// Help viewer (HelpToggle).
#pragma once

struct Window;

// HelpToggle: the viewer, given the message line and real attributes even while a block is
// being marked; a shortage of memory is reported. Always 7.
int helpToggle(Window* w);
bool showHelp(Window* w);   // false when out of memory
