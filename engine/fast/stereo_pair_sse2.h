// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

// Pair and PairMask in the lanes of an SSE2 register (stereo_pair.h includes it).

#include <emmintrin.h>
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvalith2 {

struct Pair {
    __m128d v;
};
struct PairMask {
    __m128d m;
};
inline Pair pairOf(double left, double right) {
    return {_mm_set_pd(right, left)};
}
inline Pair both(double value) {
    return {_mm_set1_pd(value)};
}
inline double leftOf(Pair p) {
    return _mm_cvtsd_f64(p.v);
}
inline double rightOf(Pair p) {
    return _mm_cvtsd_f64(_mm_unpackhi_pd(p.v, p.v));
}
inline Pair operator+(Pair a, Pair b) {
    return {_mm_add_pd(a.v, b.v)};
}
inline Pair operator-(Pair a, Pair b) {
    return {_mm_sub_pd(a.v, b.v)};
}
inline Pair operator*(Pair a, Pair b) {
    return {_mm_mul_pd(a.v, b.v)};
}
inline Pair operator/(Pair a, Pair b) {
    return {_mm_div_pd(a.v, b.v)};
}
inline Pair operator-(Pair a) {
    return {_mm_xor_pd(a.v, _mm_set1_pd(-0.0))};
}
inline Pair absOf(Pair a) {
    return {_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)};
}
inline PairMask operator>(Pair a, Pair b) {
    return {_mm_cmpgt_pd(a.v, b.v)};
}
inline PairMask operator<(Pair a, Pair b) {
    return {_mm_cmplt_pd(a.v, b.v)};
}
inline PairMask operator>=(Pair a, Pair b) {
    return {_mm_cmpge_pd(a.v, b.v)};
}
inline PairMask operator<=(Pair a, Pair b) {
    return {_mm_cmple_pd(a.v, b.v)};
}
inline PairMask masksOf(bool left, bool right) {
    return {_mm_castsi128_pd(_mm_set_epi64x(right ? -1 : 0, left ? -1 : 0))};
}
inline bool leftOf(PairMask m) {
    return (_mm_movemask_pd(m.m) & 1) != 0;
}
inline bool rightOf(PairMask m) {
    return (_mm_movemask_pd(m.m) & 2) != 0;
}
inline bool anyOf(PairMask m) {
    return _mm_movemask_pd(m.m) != 0;
}
inline bool allOf(PairMask m) {
    return _mm_movemask_pd(m.m) == 3;
}
inline PairMask operator&(PairMask a, PairMask b) {
    return {_mm_and_pd(a.m, b.m)};
}
inline PairMask operator|(PairMask a, PairMask b) {
    return {_mm_or_pd(a.m, b.m)};
}
// Where the mask is set, ifSet; elsewhere ifClear. Bits are moved, not computed.
inline Pair select(PairMask m, Pair ifSet, Pair ifClear) {
    return {_mm_or_pd(_mm_and_pd(m.m, ifSet.v), _mm_andnot_pd(m.m, ifClear.v))};
}
// if (value > cap) value = cap, lane by lane; a value that is not a number stays.
inline Pair capAbove(Pair value, Pair cap) {
    return {_mm_min_pd(cap.v, value.v)};
}
// if (value < bound) value = bound, lane by lane; a value that is not a number stays.
inline Pair capBelow(Pair value, Pair bound) {
    return {_mm_max_pd(bound.v, value.v)};
}
// Lanes from -2^31 up to (not including) 2^31; not-a-number is outside.
inline PairMask inInt32Range(Pair x) {
    return {_mm_and_pd(_mm_cmpge_pd(x.v, _mm_set1_pd(-2147483648.0)),
                       _mm_cmplt_pd(x.v, _mm_set1_pd(2147483648.0)))};
}
// floor(x) in the lanes inInt32Range, as +0.0 for a zero result (the value of the integer);
// other lanes are left undefined. Truncation to 32 bits is exact there, and stepping down by
// one where the truncation lies above x gives the floor.
inline Pair floorInInt32Range(Pair x) {
    const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(x.v));
    return {_mm_sub_pd(t, _mm_and_pd(_mm_cmplt_pd(x.v, t), _mm_set1_pd(1.0)))};
}
// The bits of a and b or-ed together, lane by lane.
inline Pair bitsOr(Pair a, Pair b) {
    return {_mm_or_pd(a.v, b.v)};
}
// floor in both lanes by SSE4.1's rounding instruction (toward minus infinity, no inexact
// exception), exactly as std::floor gives it (only a signalling not-a-number, which no
// computed value is, comes out quiet), for code that runs only on processors that have it
// (see FastChain). Written as assembly where the build does not target SSE4.1, so that no
// function has to be compiled for it: the instruction appears only where this is called.
inline Pair floorByRoundingInstruction(Pair x) {
#if defined(__SSE4_1__)
    return {_mm_round_pd(x.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)};
#elif defined(__GNUC__) || defined(__clang__)
    __m128d floors;
    __asm__("roundpd $9, %1, %0" : "=x"(floors) : "x"(x.v));
    return {floors};
#else
    return pairOf(std::floor(leftOf(x)), std::floor(rightOf(x)));
#endif
}
// The same in AVX's encoding, for code that runs only on processors with AVX.
inline Pair floorByAvxRoundingInstruction(Pair x) {
#if !defined(__AVX__) && (defined(__GNUC__) || defined(__clang__))
    __m128d floors;
    __asm__("vroundpd $9, %1, %0" : "=x"(floors) : "x"(x.v));
    return {floors};
#else
    return floorByRoundingInstruction(x);
#endif
}
inline Pair loadPair(const StereoDouble& value) {
    return {_mm_load_pd(&value.left)};
}
inline void storePair(StereoDouble& to, Pair p) {
    _mm_store_pd(&to.left, p.v);
}
// Two consecutive samples of one channel as the lanes of a pair.
inline Pair pairAt(const double* p) {
    return {_mm_loadu_pd(p)};
}
inline Pair pairAt(const float* p) {
    return {_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))))};
}
// Lanes holding integers in the 32-bit range, as integers.
inline void wholesOf(Pair integral, int32_t& left, int32_t& right) {
    const __m128i w = _mm_cvttpd_epi32(integral.v);
    left = _mm_cvtsi128_si32(w);
    right = _mm_cvtsi128_si32(_mm_shuffle_epi32(w, 1));
}
// The magnitude of the first, the sign of the second, lane by lane.
inline Pair copySign(Pair magnitude, Pair sign) {
    const __m128d signBit = _mm_set1_pd(-0.0);
    return {_mm_or_pd(_mm_andnot_pd(signBit, magnitude.v), _mm_and_pd(signBit, sign.v))};
}
// Each lane rounded to single precision and widened back, as static_cast<float> does.
inline Pair roundedToFloat(Pair x) {
    return {_mm_cvtps_pd(_mm_cvtpd_ps(x.v))};
}
// A single-precision divisor for floatQuotient, in every lane.
struct FloatDivisor {
    __m128 v;
};
inline FloatDivisor floatDivisorOf(float divisor) {
    return {_mm_set1_ps(divisor)};
}
// Each lane rounded to single precision and divided by `divisor` in single precision.
inline Pair floatQuotient(Pair x, FloatDivisor divisor) {
    return {_mm_cvtps_pd(_mm_div_ps(_mm_cvtpd_ps(x.v), divisor.v))};
}

} // namespace corvalith2
