// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "fast/noise_draw_fast.h"
#include "noise_draw_dither.h"
#include "state_bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <utility>

using corvalith2::NoiseAhead;
using corvalith2::NoiseDrawDither;
using corvalith2::NoiseDrawKind;

namespace {

constexpr int32_t kRun = 64;
template <NoiseDrawKind kind>
using Ahead = NoiseAhead<kind, corvalith2::maxLeftAdvance(kind) * kRun + 2>;

// Runs both forms side by side over random blends in runs of random length, as the engine
// reserves them, and compares every output, state and carried draw. Brevant starts from a
// carried draw that is not the current state's unit, as after a mode change.
template <NoiseDrawKind kind> void expectSameAsWritten(uint32_t seedL, uint32_t seedR) {
    std::mt19937 random(seedL ^ seedR);
    std::uniform_real_distribution<double> blend(-1.2, 1.2);
    std::uniform_int_distribution<int32_t> runLength(0, kRun);
    uint32_t noiseL = seedL, noiseR = seedR;
    NoiseDrawDither written{0.25, 0.0};
    Ahead<kind> left(seedL), right(seedR);
    if constexpr (kind == NoiseDrawKind::brevant) {
        left.setCurrentDraw(left.currentUnit() - written.prevUnitL);
        right.setCurrentDraw(right.currentUnit() - written.prevUnitR);
    }
    std::set<std::pair<uint32_t, uint32_t>> advances; // how far each channel moved
    for (int run = 0; run < 3000; ++run) {
        const int32_t n = runLength(random);
        Ahead<kind>::reserveBoth(left, corvalith2::maxLeftAdvance(kind) * n, right,
                                 corvalith2::maxRightAdvance(kind) * n);
        for (int32_t i = 0; i < n; ++i) {
            const double bl = blend(random), br = blend(random);
            double wantL, wantR;
            const uint32_t beforeL = noiseL, beforeR = noiseR;
            if (kind == NoiseDrawKind::trisell)
                NoiseDrawDither::stepTrisell(noiseL, noiseR, bl, br, wantL, wantR);
            else
                written.stepBrevant(noiseL, noiseR, bl, br, wantL, wantR);
            const corvalith2::Pair got =
                corvalith2::noiseDrawFast<kind>(left, right, corvalith2::pairOf(bl, br));
            const double gotL = corvalith2::leftOf(got), gotR = corvalith2::rightOf(got);
            ASSERT_EQ(bitsOf(gotL), bitsOf(wantL)) << "run " << run << ", frame " << i;
            ASSERT_EQ(bitsOf(gotR), bitsOf(wantR)) << "run " << run << ", frame " << i;
            ASSERT_EQ(left.current(), noiseL);
            ASSERT_EQ(right.current(), noiseR);
            if (kind == NoiseDrawKind::brevant) {
                ASSERT_EQ(bitsOf(left.currentUnit()), bitsOf(written.prevUnitL));
                ASSERT_EQ(bitsOf(right.currentUnit()), bitsOf(written.prevUnitR));
            }
            uint32_t l = 0, r = 0;
            for (uint32_t s = beforeL; s != noiseL; s = corvalith2::xorshiftStep(s))
                ++l;
            for (uint32_t s = beforeR; s != noiseR; s = corvalith2::xorshiftStep(s))
                ++r;
            advances.insert({l, r});
        }
    }
    // Every combination of re-draws took place; Brevant's first draws are both zero once a
    // frame has taken them, so it moves neither channel only on a first frame, if at all.
    const uint32_t first = kind == NoiseDrawKind::trisell ? 1 : 0;
    std::set<std::pair<uint32_t, uint32_t>> all = {
        {first + 1, first}, {first + 1, first + 1}, {first + 2, first + 1}};
    if (kind == NoiseDrawKind::trisell) all.insert({first, first});
    advances.erase({0, 0});
    EXPECT_EQ(advances, all);
}

} // namespace

TEST(NoiseDrawFast, TrisellDrawsAsWritten) {
    expectSameAsWritten<NoiseDrawKind::trisell>(0xFFFFFFFFu, 1u);
    expectSameAsWritten<NoiseDrawKind::trisell>(2463534242u, 16386u);
}

TEST(NoiseDrawFast, BrevantDrawsAsWritten) {
    expectSameAsWritten<NoiseDrawKind::brevant>(0xFFFFFFFFu, 1u);
    expectSameAsWritten<NoiseDrawKind::brevant>(2463534242u, 16386u);
}
