// A counting operator new for the test binary: malloc and free underneath, so the sanitizers
// still see every block.
#include "allocations.h"

#include <cstdlib>
#include <new>

namespace {
// The throwing and nothrow forms of operator new add to this one counter before they ask malloc,
// so a refused request counts too. The deletes only free and never lower it, so a test reads
// runtimeAllocations() before and after and compares the two.
long calls = 0;

void* take(std::size_t n) {
    calls++;
    // malloc(0) may return null, which would look like a failure here, so a request for 0 bytes
    // asks for 1.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

long runtimeAllocations() { return calls; }

void* operator new(std::size_t n) { return take(n); }
void* operator new[](std::size_t n) { return take(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    calls++;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    calls++;
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
