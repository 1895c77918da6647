// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "int_conversion.h"
#include "stereo_pair.h"

#include <cmath>
#include <cstdint>

namespace corvalith2 {

// floor and ceil without a library call. Below 2^52 in magnitude a double converts to a 64-bit
// integer exactly after truncation, so truncating and stepping once toward the right side
// gives the exact result; the sign is copied from the argument so that -0.0 and values in
// (-1, 0) for ceil keep their negative zero, as the library gives them. Everything else (large
// values, which are already integers, infinities, not-a-number) goes to the library.
constexpr double kExactlyTruncatable = 4503599627370496.0; // 2^52

inline double floorWithoutCall(double x) {
    if (!(std::fabs(x) < kExactlyTruncatable)) return std::floor(x);
    const double t = static_cast<double>(static_cast<int64_t>(x));
    // Subtracting 0.0 or 1.0 rather than branching: the sign of x often changes.
    return std::copysign(t - static_cast<double>(t > x), x);
}

inline double ceilWithoutCall(double x) {
    if (!(std::fabs(x) < kExactlyTruncatable)) return std::ceil(x);
    const double t = static_cast<double>(static_cast<int64_t>(x));
    return std::copysign(t + static_cast<double>(t < x), x);
}

// How the fast forms take a floor in the lanes. Processors with SSE4.1 round both lanes to
// integers in one instruction, exactly as floor does, and the code built for them (see
// FastChain) uses it (floorByRoundingInstruction); the build for AVX uses the same instruction
// in AVX's encoding, since an instruction in the older encoding among AVX code keeps the
// upper half of its register, which ties it to that register's last writer and, on some
// processors, costs a switch of state each time. Elsewhere floor is formed by truncation.
// The stages' steps take the floors by one of these where they run on a Pair; on a double,
// in the literal chain, every floor is the library's.
enum class Floors { byTruncation, byRoundingInstruction, byAvxRoundingInstruction };

template <Floors floors> CORVALITH2_ALWAYS_INLINE Pair floorByInstruction(Pair x) {
    if constexpr (floors == Floors::byAvxRoundingInstruction)
        return floorByAvxRoundingInstruction(x);
    else
        return floorByRoundingInstruction(x);
}

// floor in both lanes, as std::floor gives it: by truncation where both lanes lie in the
// 32-bit range, which is nearly always, and lane by lane elsewhere.
template <Floors floors = Floors::byTruncation> CORVALITH2_ALWAYS_INLINE Pair floorLanes(Pair x) {
    if constexpr (floors != Floors::byTruncation) return floorByInstruction<floors>(x);
    const PairMask inRange = inInt32Range(x);
    if (leftOf(inRange) && rightOf(inRange)) return copySign(floorInInt32Range(x), x);
    return pairOf(floorWithoutCall(leftOf(x)), floorWithoutCall(rightOf(x)));
}

template <Floors floors> CORVALITH2_ALWAYS_INLINE double floorOf(double x) {
    return std::floor(x);
}
template <Floors floors> CORVALITH2_ALWAYS_INLINE Pair floorOf(Pair x) {
    return floorLanes<floors>(x);
}

// floor(x) in the lanes inInt32Range, as the value of the integer (other lanes undefined). The
// integer 0 is +0.0: the rounding instruction keeps the sign of -0.0, and adding +0.0 drops it,
// unless the caller knows x is never -0.0.
template <Floors floors, bool mayBeNegativeZero = true>
CORVALITH2_ALWAYS_INLINE Pair wholeFloorInInt32Range(Pair x) {
    if constexpr (floors == Floors::byTruncation)
        return floorInInt32Range(x);
    else if constexpr (mayBeNegativeZero)
        return floorByInstruction<floors>(x) + both(0.0);
    else
        return floorByInstruction<floors>(x);
}

// floorToInt32 (int_conversion.h) in both lanes, as the value of the integer.
template <Floors floors = Floors::byTruncation>
CORVALITH2_ALWAYS_INLINE Pair floorToInt32Lanes(Pair x) {
    return select(inInt32Range(x), wholeFloorInInt32Range<floors>(x), both(-2147483648.0));
}

// floorToInt32 of v and of v + 1, as the values of the integers.
template <Floors floors>
CORVALITH2_ALWAYS_INLINE void floorsToInt32OfValueAndNext(double v, double& low, double& high) {
    low = floorToInt32(v);
    high = floorToInt32(v + 1.0);
}
template <Floors floors>
CORVALITH2_ALWAYS_INLINE void floorsToInt32OfValueAndNext(Pair v, Pair& low, Pair& high) {
    const Pair vPlusOne = v + both(1.0);
    // |v| below 2^31 - 1 puts v + 1 in the range too, which is nearly always; v + 1 is never
    // -0.0.
    if (allOf(absOf(v) < both(2147483647.0))) {
        low = wholeFloorInInt32Range<floors>(v);
        high = wholeFloorInInt32Range<floors, false>(vPlusOne);
    } else {
        low = floorToInt32Lanes<floors>(v);
        high = floorToInt32Lanes<floors>(vPlusOne);
    }
}

} // namespace corvalith2
