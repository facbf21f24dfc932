// The decimal digits of a number: what the status line's fields and the terminal's escape
// sequences take room or bytes for.
#pragma once
#include <cstdint>

constexpr uint32_t decimalDigits(uint32_t n) {
    uint32_t d = 1;
    while (n >= 10) {
        n /= 10;
        d++;
    }
    return d;
}
