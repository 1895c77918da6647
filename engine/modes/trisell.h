// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "output_mode.h"

namespace corvalith2 {

namespace fast {
template <OutputMode mode, Floors floors> class NoiseDrawKernel;
} // namespace fast

// Trisell: adds a noise draw of up to one step and rounds down (noise_draw_dither.h). It writes
// no draws of its own, but shares its part with Brevant; it advances the noise the input guard
// reads.
template <> struct OutputModeParts<kModeTrisell> {
    static constexpr const char* kName = "mode2";
    static constexpr const char* kLabel = "Trisell";
    // The part of the engine state the mode writes besides the chain's stages.
    template <class State> static auto statePart(State& s) { return &s.noiseDraw; }
    // One frame of the literal chain's output.
    template <class Sample, class State, class Block>
    static void step(State& s, const Block&, double blendL, double blendR, double& finalL,
                     double& finalR) {
        s.noiseDraw.stepTrisell(s.noiseL, s.noiseR, blendL, blendR, finalL, finalR);
    }
    // The fast chain's form (fast/), which the tests hold to step bit for bit.
    template <class Sample, Floors floors>
    using Kernel = fast::NoiseDrawKernel<kModeTrisell, floors>;
};

} // namespace corvalith2
