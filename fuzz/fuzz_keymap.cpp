// Key map files: random words (with prefixes, block counts and the end record among them), and
// the default map with bytes changed. The table stays sorted, ended and at most five keys deep;
// a refused file leaves it byte for byte; a loaded one saves and loads back to the same table;
// keys typed afterwards go through whatever it binds.
#include <string>

#include "binding_snapshot.h"
#include "harness.h"
#include "keys/keymap.h"
#include "core/state.h"
#include "platform/display.h"
#include "platform/fileio.h"
#include "platform/headless.h"

namespace {
std::string words(FuzzInput& in) {
    std::string bytes;
    for (uint32_t n = in.below(80); n > 0 && in.more(); n--) {
        const uint32_t pick[] = {0x100, 0xFFFF, 0, 1, 2, 3, 5, in.below(0x200), in.word(),
                                 0x1000 + in.below(0x40), 0x3B00 + (in.below(0x40) << 8)};
        uint32_t w = pick[in.below(std::size(pick))];
        fuzzAppendWord(bytes, w);
    }
    return bytes;
}

// What the message row says.
bool shows(const char* text) {
    const Cell* row = displayRow(lastRow);
    for (size_t i = 0; text[i]; i++)
        if (row[i].ch != uint8_t(text[i])) return false;
    return true;
}

// Loads the bytes as a key map; true when the table was replaced.
bool load(const std::string& bytes) {
    fuzzWrite("map.key", bytes);
    int fd = fileOpenRead(fuzzPath("map.key").c_str());
    FUZZ_CHECK(fd >= 0, "cannot open the key map written");
    std::string before, after;
    FUZZ_CHECK(bindingSnapshot(before), "a broken table before the load");
    loadKeyMap(fd);
    FUZZ_CHECK(bindingSnapshot(after), "a broken table after the load");
    if (shows("Key-map loaded.")) return true;
    FUZZ_CHECK(shows("loading key-map"), "neither loaded nor refused");
    FUZZ_CHECK(after == before, "a refused map changed the table");
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    if (!fuzzEditorOn({{"a.c", "int x;\n"}})) return 0;
    FUZZ_CHECK(saveKeyMap(fuzzPath("default.key").c_str()), "the default map cannot be saved");
    std::string bytes;
    if (in.below(2)) {
        bytes = words(in);
    } else {
        bytes = fuzzRead("default.key");
        for (uint32_t n = in.below(6); n > 0; n--) bytes[in.below(uint32_t(bytes.size()))] = char(in.byte());
        if (in.below(3) == 0) bytes.resize(in.below(uint32_t(bytes.size() + 1)));
    }
    if (load(bytes)) {
        // Saved and loaded again, it is the same map.
        FUZZ_CHECK(saveKeyMap(fuzzPath("again.key").c_str()), "a loaded map cannot be saved");
        std::string saved = fuzzRead("again.key");
        FUZZ_CHECK(load(saved), "a saved map is refused");
        FUZZ_CHECK(saveKeyMap(fuzzPath("again.key").c_str()), "a loaded map cannot be saved");
        FUZZ_CHECK(fuzzRead("again.key") == saved, "a saved map loads back to another table");
    }
    fuzzFinishPrompts(true);
    int ended;
    for (int k = 0; k < 24 && in.more(); k++) {
        headlessQueueKey(fuzzKey(in));
        if (fuzzStep(&ended) < 0) break;
    }
    return 0;
}
