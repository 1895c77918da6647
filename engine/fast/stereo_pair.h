// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#define CORVALITH2_SSE2_PAIRS 1
#endif

// The hot loop is built from many small functions; they must all be inlined into it, or a call
// there would force every live value out of the registers.
#if defined(__GNUC__) || defined(__clang__)
#define CORVALITH2_ALWAYS_INLINE inline __attribute__((always_inline))
#define CORVALITH2_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#else
#define CORVALITH2_ALWAYS_INLINE inline
#define CORVALITH2_ALWAYS_INLINE_LAMBDA
#endif
// For what a function built with `flatten` must take in whole: GCC's flatten inlines every
// level of calls, clang's only the first.
#if defined(__clang__)
#define CORVALITH2_INLINE_UNDER_FLATTEN CORVALITH2_ALWAYS_INLINE
#else
#define CORVALITH2_INLINE_UNDER_FLATTEN inline
#endif

namespace corvalith2 {
// One quantity's value of each channel side by side in memory, as the lanes of a Pair hold
// them: a state kept so loads and stores both channels' value in one operation.
struct alignas(16) StereoDouble {
    double left = 0.0;
    double right = 0.0;
};
} // namespace corvalith2

// The left and right values of one quantity, processed together: each operation is one IEEE
// operation per lane (SSE2 where the target has it, two scalars elsewhere), so a lane computes
// exactly what the scalar code computes for its channel.
#if defined(CORVALITH2_SSE2_PAIRS)
#include "stereo_pair_sse2.h"
#else
#include "stereo_pair_portable.h"
#endif
