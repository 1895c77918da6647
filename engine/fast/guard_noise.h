// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "fast_passes.h"

#include <cstdint>

namespace corvalith2 {
namespace fast {

// The input pass over a run whose guard reads each frame's own noise, as `noise.next` hands it
// on (WalkedNoise, noise_draw_fast.h).
template <class Sample, class Noise>
CORVALITH2_ALWAYS_INLINE void inputPassReading(Noise& noise, InputStage& input,
                                               RepeatedArgumentSine& sine,
                                               const InputCoefficients& k, const Sample* inL,
                                               const Sample* inR, int32_t n, Pair* splitIn) {
    for (int32_t i = 0; i < n; ++i) {
        uint32_t noiseL, noiseR;
        noise.next(noiseL, noiseR);
        inputPass(input, sine, k, inL + i, inR + i, 1, noiseL, noiseR, splitIn + i);
    }
}

} // namespace fast
} // namespace corvalith2
