// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "stereo_pair.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace corvalith2 {

// What the stages' per-sample steps need of their value type. Each step is written once, as a
// template over that type: one channel's double in the literal chain and the engine state, a
// Pair (both channels in the lanes) in the fast chain. The scalar forms below are the lane
// helpers of stereo_pair.h for one double, so that a step reads alike for both; for a double
// each is exactly the comparison and assignment the step would otherwise write out.

inline double absOf(double x) {
    return std::fabs(x);
}
// if (value > cap) value = cap; a value that is not a number stays.
inline double capAbove(double value, double cap) {
    return value > cap ? cap : value;
}
// if (value < bound) value = bound; a value that is not a number stays.
inline double capBelow(double value, double bound) {
    return value < bound ? bound : value;
}
inline double select(bool condition, double ifSet, double ifClear) {
    return condition ? ifSet : ifClear;
}
inline bool anyOf(bool condition) {
    return condition;
}
inline bool allOf(bool condition) {
    return condition;
}
// Rounded to single precision and widened back.
inline double roundedToFloat(double x) {
    return static_cast<double>(static_cast<float>(x));
}

// What a comparison of two values gives: bool for a double, PairMask for a Pair.
template <class V> using MaskOf = decltype(std::declval<V>() > std::declval<V>());

// A per-block double or a constant used with a Pair stands for itself in both lanes.
inline Pair operator+(Pair a, double b) {
    return a + both(b);
}
inline Pair operator+(double a, Pair b) {
    return both(a) + b;
}
inline Pair operator-(Pair a, double b) {
    return a - both(b);
}
inline Pair operator-(double a, Pair b) {
    return both(a) - b;
}
inline Pair operator*(Pair a, double b) {
    return a * both(b);
}
inline Pair operator*(double a, Pair b) {
    return both(a) * b;
}
inline PairMask operator>(Pair a, double b) {
    return a > both(b);
}
inline PairMask operator<(Pair a, double b) {
    return a < both(b);
}
inline Pair capAbove(Pair value, double cap) {
    return capAbove(value, both(cap));
}
inline Pair capBelow(Pair value, double bound) {
    return capBelow(value, both(bound));
}

// A scalar function applied lane by lane, for the steps whose branches or calls stay scalar.
template <class Function> CORVALITH2_ALWAYS_INLINE double eachLane(double x, Function f) {
    return f(x);
}
template <class Function> CORVALITH2_ALWAYS_INLINE Pair eachLane(Pair x, Function f) {
    return pairOf(f(leftOf(x)), f(rightOf(x)));
}

// The sines and cosines the chain evaluates: the C library's, lane by lane.
inline double sinOf(double x) {
    return std::sin(x);
}
inline double cosOf(double x) {
    return std::cos(x);
}
CORVALITH2_ALWAYS_INLINE Pair sinOf(Pair x) {
    return pairOf(std::sin(leftOf(x)), std::sin(rightOf(x)));
}
CORVALITH2_ALWAYS_INLINE Pair cosOf(Pair x) {
    return pairOf(std::cos(leftOf(x)), std::cos(rightOf(x)));
}

} // namespace corvalith2
