// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "output_mode.h"

namespace corvalith2 {

namespace fast {
template <OutputMode mode, Floors floors> class TrendKernel;
} // namespace fast

// Quorvane: the trend rounding with a leaking error correction (trend_rounding.h).
template <> struct OutputModeParts<kModeQuorvane> {
    static constexpr const char* kName = "mode1";
    static constexpr const char* kLabel = "Quorvane";
    // The part of the engine state the mode writes besides the chain's stages.
    template <class State> static auto statePart(State& s) { return &s.trend; }
    // One frame of the literal chain's output.
    template <class Sample, class State, class Block>
    static void step(State& s, const Block& b, double blendL, double blendR, double& finalL,
                     double& finalR) {
        s.trend.stepQuorvane(b.histWindow, blendL, blendR, finalL, finalR);
    }
    // The fast chain's form (fast/), which the tests hold to step bit for bit.
    template <class Sample, Floors floors> using Kernel = fast::TrendKernel<kModeQuorvane, floors>;
};

} // namespace corvalith2
