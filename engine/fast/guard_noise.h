// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "fast_passes.h"

#include <cstdint>

namespace corvalith2 {
namespace fast {

// The noise the input guard reads on each frame of a run, where the output mode moves it by as
// many steps a frame as its draws ask (modes 2 and 3).
struct GuardNoise {
    uint32_t left[kRunFrames], right[kRunFrames];
};

// The input pass over a run whose guard reads each frame's own noise.
template <class Sample>
CORVALITH2_ALWAYS_INLINE void inputPassReading(const GuardNoise& noise, InputStage& input,
                                               RepeatedArgumentSine& sine,
                                               const InputCoefficients& k, const Sample* inL,
                                               const Sample* inR, int32_t n, Pair* splitIn) {
    for (int32_t i = 0; i < n; ++i)
        inputPass(input, sine, k, inL + i, inR + i, 1, noise.left[i], noise.right[i], splitIn + i);
}

} // namespace fast
} // namespace corvalith2
