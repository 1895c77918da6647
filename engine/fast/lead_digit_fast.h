// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "benford_quantizer.h"
#include "stereo_pair.h"

#include <cstdint>

namespace corvalith2 {

// The index of the highest set bit of a value that is not zero.
CORVALITH2_ALWAYS_INLINE int32_t highestSetBit(uint32_t value) {
#if defined(__GNUC__) || defined(__clang__)
    return 31 - __builtin_clz(value);
#else
    int32_t bit = 0;
    while (value >>= 1)
        ++bit;
    return bit;
#endif
}

constexpr double kLeadDigitExactLimit = 33554432.0; // 2^25

// The leading decimal digit of an integer n from 1 to 2^25. Its binary exponent b gives the
// decimal exponent k up to one (floor(log10 n) is floor(b log10 2) or one more), one
// comparison settles k, and the digit n / 10^k is a multiplication by a reciprocal scaled by
// 2^50 and a shift: with m = floor(2^50 / p) + 1 and n < 10p, the excess n (m - 2^50 / p) / 2^50
// stays below 1 / p, so the quotient's floor is exact; the product stays below 2^54. (The
// exhaustive test checks all 2^25 values.)
CORVALITH2_ALWAYS_INLINE int32_t leadingDecimalDigitOfWhole(uint32_t whole, uint32_t& powerOfTen) {
    static constexpr uint32_t kPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                                100000, 1000000, 10000000, 100000000};
    static constexpr int8_t kDecimalExponentOfPowerOfTwo[] = {
        0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 6, 7, 7};
    static constexpr uint64_t kReciprocals[] = {
        (1ull << 50) / 1 + 1,       (1ull << 50) / 10 + 1,      (1ull << 50) / 100 + 1,
        (1ull << 50) / 1000 + 1,    (1ull << 50) / 10000 + 1,   (1ull << 50) / 100000 + 1,
        (1ull << 50) / 1000000 + 1, (1ull << 50) / 10000000 + 1};
    int32_t k = kDecimalExponentOfPowerOfTwo[highestSetBit(whole)];
    k += whole >= kPowersOfTen[k + 1];
    powerOfTen = kPowersOfTen[k];
    return static_cast<int32_t>((static_cast<uint64_t>(whole) * kReciprocals[k]) >> 50);
}

// The same for n held exactly as a double.
CORVALITH2_ALWAYS_INLINE int32_t leadingDecimalDigit(double n, uint32_t& powerOfTen) {
    return leadingDecimalDigitOfWhole(static_cast<uint32_t>(n), powerOfTen);
}

// leadDigit (benford_quantizer.h) without its loops of divisions. For an integer-valued
// argument from 1 to 2^25 the loops give the true leading decimal digit (a test runs the
// whole range). Zero, negatives and not-a-number give no digit without the library's floor:
// for them both loops stop at once and the floor of d is not above zero (or fails). Every
// other argument takes the loops themselves.
CORVALITH2_ALWAYS_INLINE int32_t leadDigitFast(double n) {
    if (!(n > 0.0)) return kNoDigit;
    if (n >= 1.0 && n <= kLeadDigitExactLimit) {
        const int32_t whole = static_cast<int32_t>(n);
        uint32_t powerOfTen;
        if (static_cast<double>(whole) == n) return leadingDecimalDigit(n, powerOfTen);
    }
    return leadDigit(n);
}

// The second digit from the first where the upper neighbour is the next integer: it has the
// same leading digit d unless it reaches (d + 1) 10^k, whose digit is d + 1 (1 after 9).
CORVALITH2_ALWAYS_INLINE int32_t leadDigitOfNext(uint32_t whole, int32_t digit,
                                                 uint32_t powerOfTen) {
    const bool reachesNextDigit = whole + 1u == static_cast<uint32_t>(digit + 1) * powerOfTen;
    return reachesNextDigit ? (digit == 9 ? 1 : digit + 1) : digit;
}

// leadDigitFast of floor(x) and of ceil(x) together. Where ceil(x) is floor(x) or floor(x) + 1
// and both lie in the proven range, the second digit follows from the first.
CORVALITH2_ALWAYS_INLINE void leadDigitsOfNeighbours(double low, double high, int32_t& lowDigit,
                                                     int32_t& highDigit) {
    if (low >= 1.0 && low < kLeadDigitExactLimit && (high == low || high == low + 1.0)) {
        const int32_t whole = static_cast<int32_t>(low);
        if (static_cast<double>(whole) == low) {
            uint32_t powerOfTen;
            lowDigit = leadingDecimalDigit(low, powerOfTen);
            highDigit = high == low
                            ? lowDigit
                            : leadDigitOfNext(static_cast<uint32_t>(whole), lowDigit, powerOfTen);
            return;
        }
    }
    lowDigit = leadDigitFast(low);
    highDigit = leadDigitFast(high);
}

// The same for floor(x) = lowWhole, an integer in the 32-bit range, and ceil(x), which is
// lowWhole + 1 where x is not an integer (highIsNext) and lowWhole where it is. Zero and
// negatives have no digit; 1 as the upper neighbour of 0 has the digit 1.
CORVALITH2_ALWAYS_INLINE void leadDigitsOfWholeNeighbours(int32_t lowWhole, bool highIsNext,
                                                          int32_t& lowDigit, int32_t& highDigit) {
    const uint32_t whole = static_cast<uint32_t>(lowWhole);
    if (whole - 1u < static_cast<uint32_t>(kLeadDigitExactLimit) - 1u) { // 1 <= lowWhole < 2^25
        uint32_t powerOfTen;
        lowDigit = leadingDecimalDigitOfWhole(whole, powerOfTen);
        highDigit = highIsNext ? leadDigitOfNext(whole, lowDigit, powerOfTen) : lowDigit;
    } else if (lowWhole <= 0) {
        lowDigit = kNoDigit;
        highDigit = highIsNext && lowWhole == 0 ? 1 : kNoDigit;
    } else {
        const double low = static_cast<double>(lowWhole);
        lowDigit = leadDigitFast(low);
        highDigit = leadDigitFast(highIsNext ? low + 1.0 : low);
    }
}

} // namespace corvalith2
