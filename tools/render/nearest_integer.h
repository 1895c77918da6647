// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>

namespace render {

// std::nearbyint in the default rounding mode, without the call the baseline processor needs
// for it. From 2^52 to 2^53 the doubles are the integers, so adding 1.5 * 2^52 to a |v| below
// 2^51 rounds it to an integer, to the nearest and ties to even as nearbyint does (1.5 * 2^52 is
// even), and taking it away again is exact; copysign gives a negative v that rounds to zero
// nearbyint's -0. Larger values, infinities and NaN go to nearbyint itself.
inline double nearestInteger(double v) {
    constexpr double kShift = 0x1.8p52;
    if (!(std::fabs(v) < 0x1p51)) return std::nearbyint(v);
    return std::copysign((v + kShift) - kShift, v);
}

} // namespace render
