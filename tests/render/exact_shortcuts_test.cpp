// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The renderer's faster forms against the plain ones they stand for: the rounding without a
// library call, and the dither's noise drawn in batches and converted in pairs.
#include "nearest_integer.h"
#include "word_length_dither.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ExactShortcuts, NearestIntegerIsNearbyintToTheBit) {
    // Ties both ways, both signs, the zeros, the edges of the shortcut's range and past it.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  1.5,
                                  -1.5,
                                  2.5,
                                  -2.5,
                                  0.49999999999999994,
                                  -0.49999999999999994,
                                  1e-300,
                                  -1e-300,
                                  DBL_MIN,
                                  -4.9e-324,
                                  8388607.5,
                                  -8388608.5,
                                  0x1p51 - 0.5,
                                  -(0x1p51 - 0.5),
                                  0x1p51,
                                  0x1p51 + 1.0,
                                  0x1p52 + 1.0,
                                  -0x1p53,
                                  1e300,
                                  HUGE_VAL,
                                  -HUGE_VAL};
    uint64_t seed = 7;
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        values.push_back(std::ldexp(double(int64_t(seed)) / 0x1p63, int(seed % 60) - 8));
    }
    for (double v : values)
        EXPECT_TRUE(sameBits(render::nearestInteger(v), std::nearbyint(v))) << v;
    EXPECT_TRUE(std::isnan(render::nearestInteger(NAN)));
}

TEST(ExactShortcuts, TheBatchedNoiseIsTheSequenceDrawnOneByOne) {
    for (uint64_t seed : {uint64_t(0), uint64_t(1), uint64_t(0xDEADBEEF)}) {
        render::DitherNoise one(seed), batched(seed);
        // Over several batches, so that each stretch's start, moved on at once, is checked.
        for (size_t i = 0; i < 3 * render::DitherNoise::kBatch + 6; ++i)
            ASSERT_EQ(batched.draw(), one.next()) << "draw " << i << ", seed " << seed;
        // The uniforms made in pairs, as the plain conversion makes them.
        render::DitherNoise plain(seed), paired(seed);
        for (int batch = 0; batch < 3; ++batch) {
            size_t pairs = 0;
            const double* uniforms = paired.uniformPairsAhead(pairs);
            for (size_t i = 0; i < 2 * pairs; ++i)
                ASSERT_TRUE(sameBits(uniforms[i], render::DitherNoise::uniformOf(plain.next())))
                    << "uniform " << i << " of batch " << batch << ", seed " << seed;
            paired.tookPairs(pairs);
        }
    }
}

} // namespace
