// The shell screen (DOSToggle): the user's own console and a command prompt.
#pragma once
struct Window;
// DOSToggle: the user's own screen with the prompt "(Vorla 2.6) DIR> "; each command line is
// run by $SHELL -c (else /bin/sh -c) in the terminal's normal mode, CsrUp and CsrDn walk the
// last ten, DOSToggle or Abort go back to w's screen (the prompt erased again). Returns 7.
int shellEscape(Window* w);
void resetShell();
