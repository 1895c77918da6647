// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "output_mode.h"

namespace corvalith2 {

namespace fast {
template <OutputMode mode, Floors floors> class NoiseDrawKernel;
} // namespace fast

// Brevant: the noise draw shaped by the draw before it (noise_draw_dither.h); it advances the
// noise the input guard reads.
template <> struct OutputModeParts<kModeBrevant> {
    static constexpr const char* kName = "mode3";
    static constexpr const char* kLabel = "Brevant";
    // The part of the engine state the mode writes besides the chain's stages.
    template <class State> static auto statePart(State& s) { return &s.noiseDraw; }
    // One frame of the literal chain's output.
    template <class Sample, class State, class Block>
    static void step(State& s, const Block&, double blendL, double blendR, double& finalL,
                     double& finalR) {
        s.noiseDraw.stepBrevant(s.noiseL, s.noiseR, blendL, blendR, finalL, finalR);
    }
    // The fast chain's form (fast/), which the tests hold to step bit for bit.
    template <class Sample, Floors floors>
    using Kernel = fast::NoiseDrawKernel<kModeBrevant, floors>;
};

} // namespace corvalith2
