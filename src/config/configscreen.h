// The configuration screen (Config).
#pragma once
struct Window;
int configScreen(Window* w);   // 7, or 5 when out of memory
