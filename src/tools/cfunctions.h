// C function list (C_Function): the definitions and define directives of a C file, sorted, to
// jump to.
#pragma once
#include <cstdint>

struct Window;
struct LineNode;

constexpr uint32_t kFunctionName = 64;     // bytes of a name: longer identifiers are cut to 63
constexpr uint32_t kFunctionsShown = 200;  // the pick list offers at most this many

struct CFunction {
    char name[kFunctionName];   // NUL-terminated
    uint32_t line;              // 0-based index of the line the deciding token was read on
};

// What a scan found, in the order found (then sorted by sortCFunctions).
struct CFunctionList {
    CFunction* records;
    uint32_t count, capacity;
};

// Scans the lines from `first` on, character by character, and appends a record for each
// function definition and each #define name. false when memory ran out (the list is then freed).
bool scanCFunctions(const LineNode* first, CFunctionList* list);
// Sorts by name without regard to case, over at most the first 60 characters.
void sortCFunctions(CFunctionList* list);
// The first kFunctionsShown names, in order, into `shown`; returns how many. *width is the pick
// list's width: each name longer than the width so far makes it that length + 2.
uint32_t shownCFunctions(const CFunctionList* list, const char* shown[kFunctionsShown],
                         uint32_t* width);
void freeCFunctions(CFunctionList* list);

// The command: the scan, the pick list, and the jump that puts the chosen line at the window's
// top. Always 7 (a shortage of memory is reported as "Not enough memory to build function list").
int cFunctionList(Window* w);
