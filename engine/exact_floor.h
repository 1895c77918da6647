#pragma once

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
// FastChain) uses it (floorByRoundingInstruction); elsewhere floor is formed by truncation.
enum class Floors { byTruncation, byRoundingInstruction };

// floor in both lanes, as std::floor gives it: by truncation where both lanes lie in the
// 32-bit range, which is nearly always, and lane by lane elsewhere.
template <Floors floors = Floors::byTruncation> CORVALITH2_ALWAYS_INLINE Pair floorLanes(Pair x) {
    if constexpr (floors == Floors::byRoundingInstruction) return floorByRoundingInstruction(x);
    const PairMask inRange = inInt32Range(x);
    if (leftOf(inRange) && rightOf(inRange)) return copySign(floorInInt32Range(x), x);
    return pairOf(floorWithoutCall(leftOf(x)), floorWithoutCall(rightOf(x)));
}

} // namespace corvalith2
