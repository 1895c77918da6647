// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "output_mode.h"

namespace corvalith2 {

namespace fast {
template <Floors floors> class BenfordKernel;
} // namespace fast

// Zell: an error-feedback quantizer steered by the leading digits of its output
// (benford_quantizer.h).
template <> struct OutputModeParts<kModeZell> {
    static constexpr const char* kName = "mode4";
    static constexpr const char* kLabel = "Zell";
    // The part of the engine state the mode writes besides the chain's stages.
    template <class State> static auto statePart(State& s) { return &s.benford; }
    // One frame of the literal chain's output.
    template <class Sample, class State, class Block>
    static void step(State& s, const Block&, double blendL, double blendR, double& finalL,
                     double& finalR) {
        s.benford.step(blendL, blendR, finalL, finalR);
    }
    // The fast chain's form (fast/), which the tests hold to step bit for bit.
    template <class Sample, Floors floors> using Kernel = fast::BenfordKernel<floors>;
};

} // namespace corvalith2
