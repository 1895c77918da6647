// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "output_mode.h"

namespace corvalith2 {

namespace fast {
class UnchangedKernel;
} // namespace fast

// Any Dither value outside the modes' ranges: the blended pair written unchanged.
template <> struct OutputModeParts<kModeUnchanged> {
    static constexpr const char* kName = "unchanged";
    static constexpr const char* kLabel = nullptr;
    // The part of the engine state the mode writes besides the chain's stages.
    template <class State> static auto statePart(State&) { return nullptr; }
    // One frame of the literal chain's output.
    template <class Sample, class State, class Block>
    static void step(State&, const Block&, double blendL, double blendR, double& finalL,
                     double& finalR) {
        finalL = blendL;
        finalR = blendR;
    }
    // The fast chain's form (fast/), which the tests hold to step bit for bit.
    template <class Sample, Floors floors> using Kernel = fast::UnchangedKernel;
};

} // namespace corvalith2
