// The allocation seam.
#include "core/memory.h"

#include <cstdlib>
#include <cstring>

namespace {
long failCountdown = -1;   // -1: never fail
bool failSticky = false;
long injected = 0;
long asked = 0;
}  // namespace

// Called by each allocating function before it touches the heap, so a forced failure leaves
// memRealloc's old block intact. With failCountdown at 2, two calls pass and the third fails; then
// it drops to -1, or stays at 0 when sticky.
bool memShouldFail() {
    asked++;
    if (failCountdown < 0) return false;
    if (failCountdown > 0) {
        failCountdown--;
        return false;
    }
    injected++;
    if (!failSticky) failCountdown = -1;
    return true;
}

void* memAlloc(size_t bytes) {
    if (memShouldFail()) return nullptr;
    // malloc(0) may return null, which callers would take for exhaustion.
    return std::malloc(bytes ? bytes : 1);
}

void* memAllocZero(size_t bytes) {
    if (memShouldFail()) return nullptr;
    return std::calloc(1, bytes ? bytes : 1);
}

void* memRealloc(void* block, size_t bytes) {
    if (memShouldFail()) return nullptr;
    return std::realloc(block, bytes ? bytes : 1);
}

void memFree(void* block) { std::free(block); }

void memFailAfter(long n, bool sticky) {
    failCountdown = n < 0 ? 0 : n;
    failSticky = sticky;
}

void memFailNever() {
    failCountdown = -1;
    failSticky = false;
}

long memFailuresInjected() { return injected; }
long memAllocationsAsked() { return asked; }
