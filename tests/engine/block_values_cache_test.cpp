// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// A processing call keeps the per-block values of the last one and computes them again only
// when the sample rate or a parameter's bits changed: the output must be what a call that
// computes them afresh gives, whatever changes between calls and whatever is changed back.
#include "engine.h"
#include "music_signal.h"
#include "state_bits.h"
#include "stereo_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using corvalith2::Engine;

namespace {

struct Change {
    const char* what;
    float rate;
    int32_t parameter; // -1: none
    float value;
};

// Each step changes one thing, or nothing, from the step before; some steps change a value
// back, some by its last bit only, some from 0.0 to -0.0.
const Change kChanges[] = {
    {"first call", 44100.0f, -1, 0.0f},
    {"nothing", 44100.0f, -1, 0.0f},
    {"rate up", 96000.0f, -1, 0.0f},
    {"nothing at 96 kHz", 96000.0f, -1, 0.0f},
    {"rate back", 44100.0f, -1, 0.0f},
    {"Drive by its last bit", 44100.0f, corvalith2::kDrive, std::nextafter(0.5f, 1.0f)},
    {"Drive back", 44100.0f, corvalith2::kDrive, 0.5f},
    {"Sidepas -0.0", 44100.0f, corvalith2::kSidepas, -0.0f},
    {"Sidepas 0.3", 44100.0f, corvalith2::kSidepas, 0.3f},
    {"Glue 0.6", 44100.0f, corvalith2::kGlue, 0.6f},
    {"Skronk 0.2", 44100.0f, corvalith2::kSkronk, 0.2f},
    {"rate 48 kHz", 48000.0f, -1, 0.0f},
    {"Scope 0.9", 48000.0f, corvalith2::kScope, 0.9f},
    {"Girth 0.1", 48000.0f, corvalith2::kGirth, 0.1f},
    {"Dither to mode 0", 48000.0f, corvalith2::kDither, 0.1f},
    {"Dither to mode 4", 48000.0f, corvalith2::kDither, 0.75f},
    {"rate by its last bit", std::nextafter(48000.0f, 0.0f), -1, 0.0f},
    {"Dither outside the modes", 44100.0f, corvalith2::kDither, 1.5f},
};

template <class Sample> void expectSameAsComputedAfresh() {
    const MusicSignal signal(44100.0, 64 * std::size(kChanges));
    Engine cached([] { return 1; });
    for (size_t step = 0; step < std::size(kChanges); ++step) {
        const Change& change = kChanges[step];
        SCOPED_TRACE(change.what);
        if (change.parameter >= 0) cached.setParameter(change.parameter, change.value);
        const StereoBlock<Sample> in(std::vector<Sample>(signal.left.begin() + 64 * step,
                                                         signal.left.begin() + 64 * (step + 1)),
                                     std::vector<Sample>(signal.right.begin() + 64 * step,
                                                         signal.right.begin() + 64 * (step + 1)));

        // A new engine has kept nothing, so it computes its per-block values.
        Engine afresh([] { return 1; });
        for (int32_t i = 0; i < corvalith2::kNumParameters; ++i)
            afresh.setParameter(i, cached.getParameter(i));
        afresh.state() = cached.state();

        EXPECT_EQ(in.process(cached, change.rate), in.process(afresh, change.rate));
        EXPECT_TRUE(stateBits(cached.state()) == stateBits(afresh.state()));
    }
}

} // namespace

TEST(BlockValuesCache, CallsGiveTheBitsOfValuesComputedAfreshAcrossParameterAndRateChanges) {
    expectSameAsComputedAfresh<float>();
    expectSameAsComputedAfresh<double>();
}
