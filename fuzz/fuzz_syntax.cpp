// The syntax scanners on any text in every language: the quick pass follows the same states as
// the colouring one, a part of a line gets the classes the whole gives it, every class is one
// there is, and a line changed at one place and drawn again is coloured as a whole scan colours it.
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "text/lineclasses.h"
#include "text/linestore.h"
#include "text/syntax.h"

namespace {
// Strings together up to 199 fragments that open, close or nearly close the constructs a scanner
// carries from line to line, so short inputs reach states that random bytes seldom would. Some
// fragments hold a newline, so one piece can end a line in the middle of a construct.
std::string sourceLike(FuzzInput& in) {
    static const char* const kPieces[] = {
        "int ", "x", "(", ")", "{", "}", ";", "\n", "#define ", "#include <a.h>", "/*", "*/", "//",
        "\"", "'", "\\", "R\"d(", ")d\"", "1'000", "0x1F", " ", "\t", "#", "@deco", "'''", "\"\"\"",
        "$(", "${x}", "`", "<<EOF\n", "EOF\n", "<<-E\n\tE\n", "$((1<<2))", "case x in a) ;; esac",
        "if then fi", "CC := $(X)", "all: a.o\n\t$(CC) $@", "define V\n", "endef\n", "+", "-",
        "@@ -1 +1 @@", "# ------------------------ >8 ------------------------\n", "\xc3\xa9", "\r",
    };
    std::string s;
    // The more() test matters because spent input reads as 0, which would go on appending the
    // first piece, "int ".
    for (uint32_t n = in.below(200); n > 0 && in.more(); n--) s += kPieces[in.below(std::size(kPieces))];
    return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    Language language = Language(in.below(kLanguages));
    std::string text = in.below(4) == 0 ? in.text(3000) : sourceLike(in);
    LineNode* node = allocLine(kClassedBytes);
    FUZZ_CHECK(node, "no line");
    SyntaxState state = 0;
    // With <= an empty text still gives one empty line, and so does a final newline: "a\n" is
    // scanned as "a" and then as "".
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        uint32_t n = uint32_t(line.size());
        // The extra byte stays 0 unless the scanner writes past the line.
        std::vector<uint8_t> whole(n + 1, 0);
        ClassSpan span{whole.data(), 0, n};
        SyntaxState next = scanLine(language, state, line.data(), n, &span);
        FUZZ_CHECK(scanLine(language, state, line.data(), n, nullptr) == next, "the quick pass differs");
        FUZZ_CHECK(!(next & ~kStateBits), "a state with its top bit");
        for (uint32_t i = 0; i < n; i++) FUZZ_CHECK(whole[i] < kSyntaxClasses, "a class there is not");
        FUZZ_CHECK(whole[n] == 0, "a class written past the line");
        // Either end may be n, and equal ends ask for an empty part. With 4 and 1 drawn the part
        // is bytes 1 to 3, and part[3] is its guard byte.
        uint32_t a = in.below(n + 1), b = in.below(n + 1);
        if (a > b) std::swap(a, b);
        std::vector<uint8_t> part(b - a + 1, 0);
        ClassSpan piece{part.data(), a, b};
        scanLine(language, state, line.data(), n, &piece);
        for (uint32_t i = a; i < b; i++) FUZZ_CHECK(part[i - a] == whole[i], "a part coloured otherwise");
        FUZZ_CHECK(part[b - a] == 0, "a class written past the part");
        if (n <= kClassedBytes) {
            // Drawn, changed at one place, and drawn again.
            std::string before = "(none)";
            // Round 0 meets the node as the previous line left it, round 1 after one small edit.
            // Both start from the same incoming state.
            for (int round = 0; round < 2; round++) {
                node->length = n;
                std::memcpy(node->text(), line.data(), n);
                LineClasses got;
                FUZZ_CHECK(lineClasses(language, state, node, &got), "a short line not kept");
                std::vector<uint8_t> fresh(n + 1, 0);
                ClassSpan all{fresh.data(), 0, n};
                SyntaxState again = scanLine(language, state, line.data(), n, &all);
                std::string which = " (language " + std::to_string(int(language)) + ", state " + std::to_string(state) + ", line \"" + line +
                                    "\", before \"" + before + "\")";
                FUZZ_CHECK(got.next == again, "a kept line's state differs" + which);
                std::string kept, scanned;
                for (uint32_t i = 0; i < n; i++) {
                    kept += char('0' + got.classes[i]);
                    scanned += char('0' + fresh[i]);
                }
                FUZZ_CHECK(kept == scanned, "a kept line's classes differ" + which + ": " + kept + " for " + scanned);
                before = line;
                uint32_t where = in.below(n + 1);
                // An erase near the end takes just the bytes there are; at n there is nothing to
                // erase, so the character is appended instead.
                if (in.below(2) && where < n) line.erase(where, 1 + in.below(2));
                else line.insert(where, 1, "ab_9/*\"' #"[in.below(10)]);
                // The node has room for kClassedBytes, and the next round copies the whole line
                // into it.
                if (line.size() > kClassedBytes) line.resize(kClassedBytes);
                n = uint32_t(line.size());
            }
        }
        // This is the state after the line as it stood in the text; the edits above do not carry
        // into the next line.
        state = next;
    }
    freeLine(node);
    return 0;
}
