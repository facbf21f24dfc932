// A scripted command reader for prompt tests.
#include "scripted.h"

#include <deque>

#include "console/screen.h"
#include "core/state.h"
#include "scenario.h"

namespace {
std::deque<uint32_t> script;
std::vector<ReadState> states;

uint32_t scriptedCommand() {
    uint32_t col, row;
    getCursor(&col, &row);
    // Recorded before the empty check, so the read that ends the scenario leaves an entry too: two
    // codes and three reads give three states.
    states.push_back({col, row, displayFlags});
    if (script.empty()) throw ScenarioEnd{-1};
    uint32_t code = script.front();
    script.pop_front();
    return code;
}
}  // namespace

// Call this first: scriptMore and scriptText only extend the queue, and the assignment here drops
// whatever they added before.
void scriptCommands(const std::vector<uint32_t>& codes) {
    script.assign(codes.begin(), codes.end());
    states.clear();
    nextCommand = scriptedCommand;
}

void scriptMore(const std::vector<uint32_t>& codes) { script.insert(script.end(), codes.begin(), codes.end()); }

void scriptText(const std::string& text) {
    // Unsigned, or byte 0xE9 would be queued as 0xFFFFFFE9 where char is signed.
    for (unsigned char c : text) script.push_back(c);
}

size_t scriptLeft() { return script.size(); }
const std::vector<ReadState>& readStates() { return states; }
