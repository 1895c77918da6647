// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "output_mode.h"

namespace corvalith2 {

namespace fast {
template <class Sample> class FloatDitherKernel;
} // namespace fast

template <class Sample> struct FloatDither;

// Bypass, the default: full precision with noise at the last bit of the host's sample format
// (float_dither.h); it advances the noise the input guard reads.
template <> struct OutputModeParts<kModeBypass> {
    static constexpr const char* kName = "mode5";
    static constexpr const char* kLabel = "Bypass";
    // The part of the engine state the mode writes besides the chain's stages.
    template <class State> static auto statePart(State&) { return nullptr; }
    // One frame of the literal chain's output.
    template <class Sample, class State, class Block>
    static void step(State& s, const Block&, double blendL, double blendR, double& finalL,
                     double& finalR) {
        FloatDither<Sample>::step(s.noiseL, s.noiseR, blendL, blendR, finalL, finalR);
    }
    // The fast chain's form (fast/), which the tests hold to step bit for bit.
    template <class Sample, Floors floors> using Kernel = fast::FloatDitherKernel<Sample>;
};

} // namespace corvalith2
