// The key map file and the binding commands DefineKey and KeyBinding.
#pragma once
#include <cstdint>

struct Window;
int keyGroup(Window* w, uint32_t code);   // DefineKey, KeyBinding; 7
void loadKeyMap(int fd);                  // reads and closes fd
