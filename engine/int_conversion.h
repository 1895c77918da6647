// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace corvalith2 {

// Truncates toward zero like a C++ cast, but gives INT32_MIN (what x86 hardware gives) for
// not-a-number and for values outside the 32-bit range, where the cast would be undefined.
inline int32_t truncateToInt32(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    return std::numeric_limits<int32_t>::min();
}

inline int32_t floorToInt32(double value) {
    return truncateToInt32(std::floor(value));
}

} // namespace corvalith2
