// The configuration screen (Config): a full-screen form over the editor on which every setting
// is changed. The form edits workingSettings; NewLine makes the edits live, Abort drops them;
// ReadConfig and SaveConfig work inside it.
#pragma once
#include <cstdint>

struct Window;

constexpr uint32_t kConfigPositions = 25;   // the form's fields, 0..24

// Runs the form to its end, then applies the colours, the repeat rate and the row count. Needs
// an 80 x 24 console (refused with a message on a smaller one). Always 7.
int configScreen(Window* w);
uint32_t configPosition();   // the field the form opens at: where it was left
void resetConfigScreen();
