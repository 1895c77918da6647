// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "glue_stage.h"
#include "runtime_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using corvalith2::GlueCoefficients;
using corvalith2::GlueStage;

namespace {

// From 0 toward a target more than `steps` steps away: the follower moves by its shrinking
// step that many times, then lands on the target.
std::vector<double> followerToward(double target, double glueSlew, int steps) {
    std::vector<double> follower;
    double f = 0.0;
    for (int i = 0; i < steps; ++i) {
        const double step = runtimeCos(f * f) * glueSlew;
        f = target > 0.0 ? f + step : f - step;
        follower.push_back(f);
    }
    follower.push_back(target);
    return follower;
}

} // namespace

TEST(GlueStage, CoefficientsAtGlueZeroHalfAndOne) {
    struct Case {
        double glue, glueSlew, glueMix, clipWeight;
    };
    const Case cases[] = {
        {0.0, 0.333 + 0.25, 0.0, 1.0},
        {0.5, 0.5 * 0.333 + 0.25, 0.75, 0.25},
        {1.0, 0.25, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "glue " << c.glue);
        const GlueCoefficients k = GlueCoefficients::compute(c.glue, 1.0);
        EXPECT_EQ(k.glueSlew, c.glueSlew);
        EXPECT_EQ(k.glueMix, c.glueMix);
        EXPECT_EQ(k.clipWeight, c.clipWeight);
        const GlueCoefficients twiceTheRate = GlueCoefficients::compute(c.glue, 2.0);
        EXPECT_EQ(twiceTheRate.glueSlew, c.glueSlew * 0.5);
        EXPECT_EQ(twiceTheRate.glueMix, c.glueMix);
    }
}

TEST(GlueStage, MixSquaresOneMinusGlueAsOneProduct) {
    // A library pow differs from the product in the last bit for some Glue values below 0.25,
    // and optimising compilers turn pow(x, 2) into the product: only the product is stable.
    for (int i = 0; i <= 250; ++i) {
        const double glue = static_cast<double>(static_cast<float>(i / 1000.0));
        const double expected = 1.0 - (1.0 - glue) * (1.0 - glue);
        ASSERT_EQ(GlueCoefficients::compute(glue, 1.0).glueMix, expected) << "glue " << glue;
    }
}

TEST(GlueStage, FollowerMovesByShrinkingStepsThenLandsOnTheClipperOutput) {
    struct Case {
        double glue, rateScale;
        int steps;
        double clipWeight, glueMix;
    };
    const Case cases[] = {
        {0.0, 1.0, 1, 1.0, 0.0}, {0.5, 1.0, 2, 0.25, 0.75}, {1.0, 1.0, 3, 0.0, 1.0},
        {0.0, 2.0, 3, 1.0, 0.0}, {1.0, 2.0, 7, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        for (double target : {0.9, -0.9}) {
            SCOPED_TRACE(testing::Message() << "glue " << c.glue << " rateScale " << c.rateScale
                                            << " toward " << target);
            const GlueCoefficients k = GlueCoefficients::compute(c.glue, c.rateScale);
            const std::vector<double> expected = followerToward(target, k.glueSlew, c.steps);
            GlueStage stage;
            for (size_t i = 0; i < expected.size() + 2; ++i) {
                const double blend = stage.step(k, target);
                const double follower = i < expected.size() ? expected[i] : target;
                EXPECT_EQ(stage.glueFollow, follower) << "sample " << i;
                EXPECT_EQ(blend, c.clipWeight * target + follower * c.glueMix) << "sample " << i;
            }
        }
    }
}

TEST(GlueStage, FirstSamplesTowardNineTenths) {
    GlueStage atZero, atHalf, atOne;
    const GlueCoefficients zero = GlueCoefficients::compute(0.0, 1.0);
    const GlueCoefficients half = GlueCoefficients::compute(0.5, 1.0);
    const GlueCoefficients one = GlueCoefficients::compute(1.0, 1.0);

    EXPECT_EQ(atZero.step(zero, 0.9), 0.9);
    EXPECT_EQ(atZero.glueFollow, 0.333 + 0.25);
    EXPECT_EQ(atHalf.step(half, 0.9), 0.25 * 0.9 + (0.5 * 0.333 + 0.25) * 0.75);
    EXPECT_EQ(atOne.step(one, 0.9), 0.25);
    EXPECT_EQ(atOne.step(one, 0.9), 0.25 + runtimeCos(0.0625) * 0.25);
}

TEST(GlueStage, ADifferenceOfExactlyOneStepLandsOnTheClipperOutput) {
    // From a follower of ±0.3, look for a clipper output whose difference rounds to exactly
    // one step while the follower moved by that step would land elsewhere.
    const GlueCoefficients k = GlueCoefficients::compute(1.0, 1.0);
    for (double follower : {0.3, -0.3}) {
        SCOPED_TRACE(testing::Message() << "follower " << follower);
        const double step = runtimeCos(follower * follower) * k.glueSlew;
        const double moved = follower > 0.0 ? follower - step : follower + step;
        double clipOut = moved;
        bool found = false;
        for (int ulps = -4; ulps <= 4 && !found; ++ulps) {
            clipOut = moved;
            for (int i = 0; i < std::abs(ulps); ++i)
                clipOut = std::nextafter(clipOut, ulps > 0 ? 1.0 : -1.0);
            found = ulps != 0 && std::fabs(clipOut - follower) == step;
        }
        ASSERT_TRUE(found);
        GlueStage stage;
        stage.glueFollow = follower;
        stage.step(k, clipOut);
        EXPECT_EQ(stage.glueFollow, clipOut);
    }
}

TEST(GlueStage, DownwardTestOverridesTheUpwardChoice) {
    // Glue above 1.75, which setParameter stores unchanged, makes the step negative: both
    // tests then pass, and the second one decides.
    const GlueCoefficients k = GlueCoefficients::compute(3.0, 1.0);
    ASSERT_LT(k.glueSlew, 0.0);
    GlueStage stage;
    stage.step(k, 0.0);
    EXPECT_EQ(stage.glueFollow, 0.0 - k.glueSlew);
}
