// Random files against the key map and macro loaders: no crash, no leak, the binding table
// always sorted and ended, a refused key map leaves the table in force byte for byte, a macro
// file always gives its words.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/codes.h"
#include "keys/bindings.h"
#include "keys/keymap.h"
#include "keys/macros.h"
#include "platform/fileio.h"
#include "binding_snapshot.h"
#include "scenario.h"


class KeyFilesFuzz : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        openText({""});
        ASSERT_TRUE(buildDefaultBindings());
    }

    int fileWith(const std::string& bytes) {
        writeFile("fuzz.bin", bytes);
        return fileOpenRead(path("fuzz.bin").c_str());
    }
};

TEST_F(KeyFilesFuzz, KeyMapLoader) {
    ASSERT_TRUE(saveKeyMap(path("default.key").c_str()));
    const std::string valid = readFile("default.key");
    std::mt19937 rng(20240614);
    int loaded = 0, refused = 0;
    for (int round = 0; round < 4000; round++) {
        std::string bytes;
        switch (rng() % 4) {
        case 0: {   // random bytes
            bytes.resize(rng() % 200);
            for (char& c : bytes) c = char(rng());
            break;
        }
        case 1: {   // random words, mostly small numbers, with prefixes and ends among them
            for (uint32_t n = rng() % 60; n > 0; n--) {
                uint32_t pick[] = {0x100, 0xFFFF, 0, 1, 2, 3, uint32_t(rng() % 0x200), uint32_t(rng())};
                uint32_t w = pick[rng() % 8];
                for (int i = 0; i < 4; i++) bytes += char(w >> (8 * i));
            }
            break;
        }
        default: {   // the default map, a few bytes changed, cut or lengthened
            bytes = valid;
            for (uint32_t n = rng() % 4; n > 0; n--) bytes[rng() % bytes.size()] = char(rng());
            if (rng() % 3 == 0) bytes.resize(rng() % (bytes.size() + 1));
            if (rng() % 5 == 0) bytes += std::string(rng() % 9, char(rng()));
            break;
        }
        }
        std::string before;
        ASSERT_TRUE(bindingSnapshot(before)) << "round " << round;
        int fd = fileWith(bytes);
        ASSERT_GE(fd, 0);
        loadKeyMap(fd);
        std::string after;
        ASSERT_TRUE(bindingSnapshot(after)) << "round " << round;
        if (messageIs("loading key-map")) {
            ASSERT_EQ(after, before) << "round " << round;
            refused++;
        } else {
            ASSERT_TRUE(messageIs("Key-map loaded.")) << "round " << round << ": " << message();
            loaded++;
        }
        // Back to a full table now and then, so the loads that succeed do not leave it empty.
        if (round % 50 == 0) {
            ASSERT_GE(fd = fileWith(valid), 0);
            loadKeyMap(fd);
        }
    }
    EXPECT_GT(loaded, 100);
    EXPECT_GT(refused, 100);
}

TEST_F(KeyFilesFuzz, MacroLoader) {
    std::mt19937 rng(614);
    std::vector<uint32_t> previous;
    for (int round = 0; round < 1000; round++) {
        std::string bytes(rng() % 64, '\0');
        for (char& c : bytes) c = char(rng());
        int fd = fileWith(bytes);
        ASSERT_GE(fd, 0);
        loadMacroFile(3, fd);
        uint32_t n = 0;
        const uint32_t* codes = macroCodes(3, &n);
        std::vector<uint32_t> got = codes ? std::vector<uint32_t>(codes, codes + n) : std::vector<uint32_t>{};
        if (bytes.empty()) {
            ASSERT_EQ(got, previous) << "round " << round;   // an empty file changes nothing
            continue;
        }
        std::vector<uint32_t> want;
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            uint32_t w = 0;
            for (int k = 0; k < 4; k++) w |= uint32_t(uint8_t(bytes[i + k])) << (8 * k);
            want.push_back(w);
        }
        ASSERT_NE(codes, nullptr) << "round " << round;
        ASSERT_EQ(got, want) << "round " << round;
        previous = got;
    }
}
