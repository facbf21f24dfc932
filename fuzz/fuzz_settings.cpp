// Settings files: the defaults with fields changed (flags, colours, the binary line length, text
// fields without their NUL, tab settings, a key map and a start-up macro named in them with any
// bytes), files of the wrong length, and text settings files of any lines. The editor starts on them and works: drawing, help, the
// configuration screen, typing, tabs, saving.
#include <cstring>
#include <filesystem>
#include <string>

#include "core/codes.h"
#include "core/commands.h"
#include "core/settings.h"
#include "harness.h"
#include "platform/headless.h"

namespace {
void text(FuzzInput& in, char* field, bool terminated) {
    std::string s = in.text(kSettingText);
    std::memset(field, terminated ? 0 : 'x', kSettingText);
    std::memcpy(field, s.data(), std::min(s.size(), size_t(kSettingText)));
    if (terminated) field[kSettingText - 1] = 0;
}

std::string tabs(FuzzInput& in) {
    static const char* const kPieces[] = {".c=", ".txt=", ".=", "4", "0", "8", "99999", ",", " ",
                                          "=", ".", "x", ".mk=2", "\t", "-1", "*"};
    std::string s;
    for (uint32_t n = in.below(12); n > 0; n--) s += kPieces[in.below(std::size(kPieces))];
    return s.substr(0, kSettingText - 1);
}

std::string words(FuzzInput& in) {
    std::string s;
    auto names = commandNames();
    for (uint32_t n = in.below(24); n > 0; n--) {
        uint32_t w = in.below(3) ? names[in.below(uint32_t(names.size()))].code : in.word();
        fuzzAppendWord(s, w);
    }
    return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    fuzzClearDir();
    fuzzWrite("a.c", "int main(void)\n{\n\tint x;\n        return 0;   \n}\n");
    fuzzWrite("b.bin", "0123456789abcdef\n\t\r\n");
    std::filesystem::create_directories(fuzzPath(".config/vorla"));
    fuzzFreshEditor();
    setDefaultSettings();
    Settings s = settings;
    for (uint32_t n = in.below(16); n > 0; n--) {
        switch (in.below(8)) {
        case 0: reinterpret_cast<uint8_t*>(&s)[in.below(16)] = in.byte(); break;
        case 1: {
            const uint32_t lengths[] = {0, 1, 75, 49999, 50001, 1u << 20, 0xFFFFFFFFu, in.word()};
            s.binaryLineLength = lengths[in.below(std::size(lengths))];
            break;
        }
        case 2: std::snprintf(s.tabSettings, kSettingText, "%s", tabs(in).c_str()); break;
        case 3: {
            std::snprintf(s.macroFile, kSettingText, "m.mac");
            fuzzWrite(".config/vorla/m.mac", words(in));
            break;
        }
        case 4: {
            std::snprintf(s.keymapFile, kSettingText, "k.key");
            fuzzWrite(".config/vorla/k.key", words(in));
            break;
        }
        default: {
            char* fields[] = {s.keymapFile, s.macroFile, s.helpFile, s.viewFiles, s.tabSettings};
            text(in, fields[in.below(5)], in.below(3) != 0);
        }
        }
    }
    std::string file(reinterpret_cast<const char*>(&s), sizeof s);
    if (in.below(8) == 0) file.resize(in.below(2000));
    fuzzWrite(".config/vorla/vorla.cnf", file);
    // The text settings beside it: lines of its form, or any bytes.
    static const char* const kConf[] = {"syntax_colours", " = ", "=", "on", "off", "yes", "0",
                                        "\n", "#", " ", "\r", "x", "\t", "\xff"};
    std::string conf;
    if (in.below(4) == 0) conf = in.text(300);
    else
        for (uint32_t n = in.below(20); n > 0; n--) conf += kConf[in.below(std::size(kConf))];
    if (in.below(3)) fuzzWrite(".config/vorla/vorla.conf", conf);
    if (!fuzzStart({"a.c", "-B", "b.bin"})) return 0;
    fuzzFinishPrompts(true);
    // What reads the settings: drawing, help, the configuration screen, typing, tabs, saving.
    const uint32_t script[] = {'x', KeyTab, KeyEnter, KeyF1, KeyEsc, altLetterKey('c'), KeyDown,
                               KeyEnter, KeyEsc, KeyCtlF1 + 0x100, KeyF10, 'y', KeyF10};
    int ended;
    for (uint32_t k : script) {
        headlessQueueKey(k);
        if (fuzzStep(&ended) < 0) return 0;
    }
    for (int k = 0; k < 16 && in.more(); k++) {
        headlessQueueKey(fuzzKey(in));
        if (fuzzStep(&ended) < 0) return 0;
    }
    return 0;
}
