// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>

// Expected values from the C library at run time: each argument passes through a volatile, so
// that the compiler cannot fold the call with its own, correctly rounded, arithmetic.
inline double runtimeSin(double x) {
    volatile double argument = x;
    return std::sin(argument);
}

inline double runtimeCos(double x) {
    volatile double argument = x;
    return std::cos(argument);
}

inline double runtimePow(double x, double y) {
    volatile double base = x;
    return std::pow(base, y);
}

inline double runtimeSqrt(double x) {
    volatile double argument = x;
    return std::sqrt(argument);
}
