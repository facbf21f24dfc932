// Help viewer (HelpToggle).
#pragma once
struct Window;
int showHelp(Window* w);   // 7, or 5 when out of memory
