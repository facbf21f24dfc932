// The C function scanner: any text as a C file. The records name lines of the file, with names
// ended inside their field; the sorted list is in order; the command's list and its jump work.
#include <cctype>
#include <cstring>

#include "core/codes.h"
#include "core/state.h"
#include "harness.h"
#include "platform/headless.h"
#include "tools/cfunctions.h"

namespace {
// Ignores case and gives the sign of the first difference, reading at most 60 bytes and stopping
// at an end both names share. "Main" against "main" gives 0, so the order check below accepts the
// two either way round.
int compareNames(const char* a, const char* b) {
    for (int i = 0; i < 60; i++) {
        int x = std::tolower(static_cast<unsigned char>(a[i]));
        int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
        if (!x) return 0;
    }
    return 0;
}

// Strings together up to 399 C fragments with nothing put between them, so "int ", "f", "(", ")",
// "{" comes out as the head of a function, while quotes and comment marks may stay open. It stops
// early once the input is used up.
std::string cLike(FuzzInput& in) {
    static const char* const kPieces[] = {"int ", "f", "(", ")", "{", "}", ";", "\n", "#define ",
                                          "X ", "/*", "*/", "//", "\"", "'", "\\", "static ",
                                          "void", "main", " ", "\t", "#", "if", "struct s ", ",",
                                          "[", "]", "=", "*", "\r", "a_b1"};
    std::string s;
    for (uint32_t n = in.below(400); n > 0 && in.more(); n--) s += kPieces[in.below(std::size(kPieces))];
    return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    // One run in three takes raw text, the others the C-like pieces.
    if (!fuzzEditorOn({{"f.c", in.below(3) == 0 ? in.text(4000) : cLike(in)}})) return 0;
    Window* w = currentWindow;
    CFunctionList list{};
    FUZZ_CHECK(scanCFunctions(w->file->firstLine, &list), "the scan ran out of memory");
    FUZZ_CHECK(list.count <= list.capacity, "count past capacity");
    for (uint32_t i = 0; i < list.count; i++) {
        // Checked before the sort, because the comparisons after it read each name up to its end.
        FUZZ_CHECK(std::memchr(list.records[i].name, 0, kFunctionName), "a name without its end");
        // Lines count from 0 here, so a file of 5 lines allows 0 to 4.
        FUZZ_CHECK(list.records[i].line < w->file->lineCount, "a record past the last line");
    }
    sortCFunctions(&list);
    // Neighbours are compared from the second record on, so an empty list or a single record
    // passes.
    for (uint32_t i = 1; i < list.count; i++)
        FUZZ_CHECK(compareNames(list.records[i - 1].name, list.records[i].name) <= 0, "not sorted");
    const char* shown[kFunctionsShown];
    uint32_t width = 0;
    uint32_t n = shownCFunctions(&list, shown, &width);
    FUZZ_CHECK(n <= kFunctionsShown && n <= list.count, "too many shown");
    freeCFunctions(&list);
    fuzzFinishPrompts(true);
    int ended;
    // The keys are queued ahead of the command that is to read them: up to three Downs, then Enter
    // three times in four, otherwise Esc.
    for (uint32_t k = in.below(4); k > 0; k--) headlessQueueKey(KeyDown);
    headlessQueueKey(in.below(4) ? KeyEnter : KeyEsc);
    fuzzCommand(C_Function, &ended);
    return 0;
}
