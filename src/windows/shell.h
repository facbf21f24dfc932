// The shell screen (DOSToggle): the user's own console and a command prompt.
#pragma once
struct Window;
int shellEscape(Window* w);   // returns when the user leaves the shell screen; 7
void resetShell();
