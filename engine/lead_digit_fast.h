#pragma once

#include "benford_quantizer.h"
#include "stereo_pair.h"

#include <cstdint>

namespace corvalith2 {

constexpr double kLeadDigitExactLimit = 33554432.0; // 2^25

// The leading decimal digit of a positive integer, from comparisons alone.
CORVALITH2_ALWAYS_INLINE int32_t leadingDecimalDigit(uint32_t n) {
    static constexpr uint32_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                                100000, 1000000, 10000000, 100000000, 1000000000};
    const int exponent = (n >= 10u) + (n >= 100u) + (n >= 1000u) + (n >= 10000u) + (n >= 100000u) +
                         (n >= 1000000u) + (n >= 10000000u) + (n >= 100000000u) +
                         (n >= 1000000000u);
    const uint32_t p = kPowersOfTen[exponent];
    // n < 10p, and 9p fits 32 bits for every p up to 10^8; above that n < 4.3p anyway.
    const uint64_t q = p;
    return 1 + (n >= 2 * q) + (n >= 3 * q) + (n >= 4 * q) + (n >= 5 * q) + (n >= 6 * q) +
           (n >= 7 * q) + (n >= 8 * q) + (n >= 9 * q);
}

// leadDigit (benford_quantizer.h) without its loops of divisions. For an integer-valued
// argument from 1 to 2^25 the loops give the true leading decimal digit (a test runs the
// whole range); every other argument takes the loops themselves.
CORVALITH2_ALWAYS_INLINE int32_t leadDigitFast(double n) {
    if (n >= 1.0 && n <= kLeadDigitExactLimit) {
        const int32_t whole = static_cast<int32_t>(n);
        if (static_cast<double>(whole) == n)
            return leadingDecimalDigit(static_cast<uint32_t>(whole));
    }
    return leadDigit(n);
}

} // namespace corvalith2
