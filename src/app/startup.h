// Start-up, the command line, the main loop and shutdown.
#pragma once
#include <cstdint>

constexpr const char* kVersion = "2.6";

// The program: start-up, banner, main loop; ends through shutdown.
[[noreturn]] void vorlaMain(int argc, char** argv);
// Everything before the main loop: initialisation, the command line, the first screen, the
// start-up macro and key map, the banner.
void startEditor(int argc, char** argv);
// Reads and dispatches commands until one returns the quit result, then shutdown(0).
[[noreturn]] void runMainLoop();
// The only way the program ends: restores the terminal, writes the code's console text, exits.
[[noreturn]] void shutdown(int code);
// Brings every module back to its state before start-up (tests start each scenario with it),
// wired as start-up wires it.
void resetEditor();
// Registers the top layer's frame and idle step, the command table, and the hooks lower layers call upward: the
// bound-key reader as the keyboard's, SaveConfig as the input field's key (console/prompt.h).
void wireHooks();
