// Counts the blocks the C++ runtime hands out (operator new, which every std::vector and
// std::string growth goes through), so a test can prove a path allocates nothing behind the
// allocation seam's back.
#pragma once

long runtimeAllocations();   // operator new calls so far
