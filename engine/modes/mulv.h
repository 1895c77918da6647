// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "output_mode.h"

namespace corvalith2 {

namespace fast {
template <OutputMode mode, Floors floors> class TrendKernel;
} // namespace fast

// Mulv: rounds to 24-bit steps by the trend of the recent output (trend_rounding.h).
template <> struct OutputModeParts<kModeMulv> {
    static constexpr const char* kName = "mode0";
    static constexpr const char* kLabel = "Mulv";
    // The part of the engine state the mode writes besides the chain's stages.
    template <class State> static auto statePart(State& s) { return &s.trend; }
    // One frame of the literal chain's output.
    template <class Sample, class State, class Block>
    static void step(State& s, const Block& b, double blendL, double blendR, double& finalL,
                     double& finalR) {
        s.trend.stepMulv(b.histWindow, blendL, blendR, finalL, finalR);
    }
    // The fast chain's form (fast/), which the tests hold to step bit for bit.
    template <class Sample, Floors floors> using Kernel = fast::TrendKernel<kModeMulv, floors>;
};

} // namespace corvalith2
