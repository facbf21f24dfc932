// The allocation seam. Every heap block that holds the editor's data (windows, lines, tables,
// buffers) comes from here, so tests can make any allocation fail and check the out-of-memory
// paths. A failure is reported by a null result, never by an exception.
#pragma once
#include <cstddef>

void* memAlloc(size_t bytes);                  // null when memory is exhausted
void* memAllocZero(size_t bytes);              // zero-filled; null when exhausted
void* memRealloc(void* block, size_t bytes);   // null when exhausted, the old block intact
void memFree(void* block);                     // null is allowed

// Test control: the allocation after `n` successful ones fails (0 = the next one), and every
// later one too while `sticky`; memFailNever() ends it.
void memFailAfter(long n, bool sticky = false);
void memFailNever();
bool memShouldFail();                          // consumes one allocation of the countdown
long memFailuresInjected();
long memAllocationsAsked();                    // allocations asked of the seam since the start
