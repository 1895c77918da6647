// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "stereo_pair.h"

// Two Pairs side by side in the four lanes of one AVX register, for the fast chain's build for
// AVX: each operation is one IEEE operation per lane, exactly as on a Pair or a double. Built
// with GCC only: its functions are compiled for AVX and inlined into that build alone, which
// clang does not allow from the stages' steps, compiled for any processor.
#if defined(CORVALITH2_SSE2_PAIRS) && defined(__GNUC__) && !defined(__clang__) && !defined(_WIN32)
#define CORVALITH2_QUAD_LANES 1

#include <immintrin.h>

// Not always_inline: a step written for any value type calls these from a function built for
// any processor, where they cannot be inlined; only the build for AVX inlines them (flatten).
#define CORVALITH2_FOR_AVX inline __attribute__((target("avx")))

namespace corvalith2 {

struct Quad {
    __m256d v;
};
struct QuadMask {
    __m256d m;
};

CORVALITH2_FOR_AVX Quad quadOf(Pair low, Pair high) {
    return {_mm256_set_m128d(high.v, low.v)};
}
CORVALITH2_FOR_AVX Pair lowPairOf(Quad q) {
    return {_mm256_castpd256_pd128(q.v)};
}
CORVALITH2_FOR_AVX Pair highPairOf(Quad q) {
    return {_mm256_extractf128_pd(q.v, 1)};
}
CORVALITH2_FOR_AVX Quad operator+(Quad a, Quad b) {
    return {_mm256_add_pd(a.v, b.v)};
}
CORVALITH2_FOR_AVX Quad operator-(Quad a, Quad b) {
    return {_mm256_sub_pd(a.v, b.v)};
}
CORVALITH2_FOR_AVX Quad operator*(Quad a, Quad b) {
    return {_mm256_mul_pd(a.v, b.v)};
}
// A per-block double or a constant stands for itself in every lane.
CORVALITH2_FOR_AVX Quad operator*(Quad a, double b) {
    return {_mm256_mul_pd(a.v, _mm256_set1_pd(b))};
}
CORVALITH2_FOR_AVX Quad operator-(double a, Quad b) {
    return {_mm256_sub_pd(_mm256_set1_pd(a), b.v)};
}
CORVALITH2_FOR_AVX Quad absOf(Quad a) {
    return {_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)};
}
// if (value > cap) value = cap, lane by lane; a value that is not a number stays.
CORVALITH2_FOR_AVX Quad capAbove(Quad value, Quad cap) {
    return {_mm256_min_pd(cap.v, value.v)};
}
// The low two lanes where `low` is set, the high two where `high` is.
CORVALITH2_FOR_AVX QuadMask halvesOf(bool low, bool high) {
    const long long l = low ? -1 : 0, h = high ? -1 : 0;
    return {_mm256_castsi256_pd(_mm256_set_epi64x(h, h, l, l))};
}
// Where the mask is set, ifSet; elsewhere ifClear. Bits are moved, not computed.
CORVALITH2_FOR_AVX Quad select(QuadMask m, Quad ifSet, Quad ifClear) {
    return {_mm256_blendv_pd(ifClear.v, ifSet.v, m.m)};
}

// The bits of a and b or-ed together, lane by lane.
CORVALITH2_FOR_AVX Quad bitsOr(Quad a, Quad b) {
    return {_mm256_or_pd(a.v, b.v)};
}

} // namespace corvalith2

#endif
