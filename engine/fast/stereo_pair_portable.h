// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

// Pair and PairMask as two scalars, for processors without SSE2 (stereo_pair.h includes it).

#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvalith2 {

// Carries the left and right values of one quantity through the chain as two plain doubles,
// applying each operation to both lanes independently. Values enter through pairOf, loadPair or
// pairAt, pass through the arithmetic, and leave through leftOf, rightOf, storePair or wholesOf.
// Comparisons yield a PairMask, which select turns into a per-lane choice and anyOf or allOf into
// one branch for both lanes. The functions keep no state, and callers compile unchanged against
// either pair header, so names and per-lane results must agree with the SSE2 one.
struct Pair {
    double l, r;
};
struct PairMask {
    bool l, r;
};
inline Pair pairOf(double left, double right) {
    return {left, right};
}
inline Pair loadPair(const StereoDouble& value) {
    return {value.left, value.right};
}
inline void storePair(StereoDouble& to, Pair p) {
    to.left = p.l;
    to.right = p.r;
}
inline Pair both(double value) {
    return {value, value};
}
inline double leftOf(Pair p) {
    return p.l;
}
inline double rightOf(Pair p) {
    return p.r;
}
inline Pair operator+(Pair a, Pair b) {
    return {a.l + b.l, a.r + b.r};
}
inline Pair operator-(Pair a, Pair b) {
    return {a.l - b.l, a.r - b.r};
}
inline Pair operator*(Pair a, Pair b) {
    return {a.l * b.l, a.r * b.r};
}
inline Pair operator/(Pair a, Pair b) {
    return {a.l / b.l, a.r / b.r};
}
// Negation flips the sign of a zero too, which subtracting from 0.0 would not: 0.0 becomes -0.0.
inline Pair operator-(Pair a) {
    return {-a.l, -a.r};
}
inline Pair absOf(Pair a) {
    return {std::fabs(a.l), std::fabs(a.r)};
}
inline PairMask operator>(Pair a, Pair b) {
    return {a.l > b.l, a.r > b.r};
}
inline PairMask operator<(Pair a, Pair b) {
    return {a.l < b.l, a.r < b.r};
}
inline PairMask operator>=(Pair a, Pair b) {
    return {a.l >= b.l, a.r >= b.r};
}
inline PairMask operator<=(Pair a, Pair b) {
    return {a.l <= b.l, a.r <= b.r};
}
inline PairMask masksOf(bool left, bool right) {
    return {left, right};
}
inline bool leftOf(PairMask m) {
    return m.l;
}
inline bool rightOf(PairMask m) {
    return m.r;
}
inline bool anyOf(PairMask m) {
    return m.l || m.r;
}
inline bool allOf(PairMask m) {
    return m.l && m.r;
}
inline PairMask operator&(PairMask a, PairMask b) {
    return {a.l && b.l, a.r && b.r};
}
inline PairMask operator|(PairMask a, PairMask b) {
    return {a.l || b.l, a.r || b.r};
}
// Both outcomes are computed before the call, so a mask picks a value but never skips work.
inline Pair select(PairMask m, Pair ifSet, Pair ifClear) {
    return {m.l ? ifSet.l : ifClear.l, m.r ? ifSet.r : ifClear.r};
}
// Not-a-number fails the comparison, so such a value passes through uncapped.
inline Pair capAbove(Pair value, Pair cap) {
    return {value.l > cap.l ? cap.l : value.l, value.r > cap.r ? cap.r : value.r};
}
inline Pair capBelow(Pair value, Pair bound) {
    return {value.l < bound.l ? bound.l : value.l, value.r < bound.r ? bound.r : value.r};
}
inline PairMask inInt32Range(Pair x) {
    return {x.l >= -2147483648.0 && x.l < 2147483648.0, x.r >= -2147483648.0 && x.r < 2147483648.0};
}
inline double floorInInt32Range(double x) {
    // Written as a negated range test so that not-a-number is caught too; converting such values
    // to int32_t would be undefined.
    if (!(x >= -2147483648.0 && x < 2147483648.0)) return 0.0;
    const double t = static_cast<double>(static_cast<int32_t>(x));
    // Truncation goes toward zero, so only negative fractions need the step down: -2.5 truncates
    // to -2, which lies above x, and gives -3. An x of -0.0 comes back as +0.0.
    return x < t ? t - 1.0 : t;
}
inline Pair floorInInt32Range(Pair x) {
    return {floorInInt32Range(x.l), floorInInt32Range(x.r)};
}
inline Pair bitsOr(Pair a, Pair b) {
    auto bitsOr = [](double x, double y) {
        uint64_t bx, by;
        std::memcpy(&bx, &x, sizeof bx);
        std::memcpy(&by, &y, sizeof by);
        bx |= by;
        std::memcpy(&x, &bx, sizeof x);
        return x;
    };
    return {bitsOr(a.l, b.l), bitsOr(a.r, b.r)};
}
inline Pair floorByRoundingInstruction(Pair x) {
    return {std::floor(x.l), std::floor(x.r)};
}
inline Pair floorByAvxRoundingInstruction(Pair x) {
    return floorByRoundingInstruction(x);
}
// The lanes here are two successive samples, not two channels; p[1] is read, so two samples must
// remain.
template <class Sample> inline Pair pairAt(const Sample* p) {
    return {static_cast<double>(p[0]), static_cast<double>(p[1])};
}
// Each lane must lie in the 32-bit range, or the cast is undefined.
inline void wholesOf(Pair integral, int32_t& left, int32_t& right) {
    left = static_cast<int32_t>(integral.l);
    right = static_cast<int32_t>(integral.r);
}
inline Pair copySign(Pair magnitude, Pair sign) {
    return {std::copysign(magnitude.l, sign.l), std::copysign(magnitude.r, sign.r)};
}
inline Pair roundedToFloat(Pair x) {
    return {static_cast<double>(static_cast<float>(x.l)),
            static_cast<double>(static_cast<float>(x.r))};
}
struct FloatDivisor {
    float value;
};
inline FloatDivisor floatDivisorOf(float divisor) {
    return {divisor};
}
// The dividend is narrowed before dividing: 16777217.0 over 1 gives 16777216.0 under
// round-to-nearest.
inline Pair floatQuotient(Pair x, FloatDivisor divisor) {
    return {static_cast<double>(static_cast<float>(x.l) / divisor.value),
            static_cast<double>(static_cast<float>(x.r) / divisor.value)};
}

} // namespace corvalith2
