// A scripted command reader for prompt tests: nextCommand returns the queued command codes in
// order and records the cursor and the display flags at each read. When the script is used up
// the scenario ends, as the headless key queue does.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What a prompt showed when it asked for a code.
struct ReadState {
    uint32_t col, row;   // the hardware cursor
    uint32_t flags;      // displayFlags
};

void scriptCommands(const std::vector<uint32_t>& codes);   // replaces the script
void scriptMore(const std::vector<uint32_t>& codes);       // appends to it
void scriptText(const std::string& text);                   // one code per byte, appended
size_t scriptLeft();                                        // codes not read yet
const std::vector<ReadState>& readStates();                 // one entry per code read
