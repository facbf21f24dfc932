// Macro files: any bytes. A file gives exactly its words (an empty one changes nothing), and
// playing them, whatever codes they are, leaves every invariant whole.
#include <vector>

#include "core/codes.h"
#include "core/commands.h"
#include "harness.h"
#include "keys/macros.h"
#include "platform/fileio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    if (!fuzzEditorOn({{"a.c", "int main(void)\n{\n    return 0;\n}\n"}})) return 0;
    uint32_t buffer = 1 + in.below(5);
    std::string bytes;
    auto names = commandNames();
    // Mostly known codes, so that playing does something; now and then any word.
    for (uint32_t n = in.below(120); n > 0 && in.more(); n--) {
        uint32_t w = in.below(6) == 0 ? in.word()
                     : in.below(2)    ? names[in.below(uint32_t(names.size()))].code
                                      : uint32_t(" abc\t{}();"[in.below(10)]);
        fuzzAppendWord(bytes, w);
    }
    if (in.below(4) == 0) bytes += std::string(in.below(4), char(in.byte()));   // a ragged end
    fuzzWrite("m.mac", bytes);
    int fd = fileOpenRead(fuzzPath("m.mac").c_str());
    FUZZ_CHECK(fd >= 0, "cannot open the macro written");
    loadMacroFile(buffer, fd);
    uint32_t n = 0;
    const uint32_t* codes = macroCodes(buffer, &n);
    if (bytes.size() >= 4) {
        FUZZ_CHECK(codes && n == bytes.size() / 4, "the macro lost words");
        for (uint32_t i = 0; i < n; i++) {
            uint32_t w = 0;
            for (int k = 0; k < 4; k++) w |= uint32_t(uint8_t(bytes[4 * i + k])) << (8 * k);
            FUZZ_CHECK(codes[i] == w, "a word of the macro changed");
        }
    }
    fuzzFinishPrompts(true);
    int ended;
    int r = fuzzCommand(Play1 + buffer - 1, &ended);
    for (int steps = 0; r >= 0 && macroPlaying() && steps < 2000; steps++)
        r = fuzzStep(&ended);
    return 0;
}
