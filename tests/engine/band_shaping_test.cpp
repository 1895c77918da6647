// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "band_shaping.h"
#include "band_split.h"
#include "input_stage.h"
#include "runtime_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using corvalith2::Bands;
using corvalith2::BandShapingCoefficients;
using corvalith2::BandSplitCoefficients;
using corvalith2::shapeAndSum;
using corvalith2::shapeBand;

namespace {

// Checks the shaping maths for exact equality first, then the chain around it to within a few
// units of rounding. Expected values are rebuilt with the same runtimeSin, runtimeCos and
// runtimePow calls and the same grouping, because EXPECT_EQ on doubles forgives no difference in
// the last bit. Single bands go through shapeBand, sets of four through shapeAndSum, where the
// order of the additions counts. The last test feeds a signal through the input stage, the band
// split and the shaping; those records carry state between frames, so the frames must run in
// order.
constexpr double kLimit = 1.57079633;

} // namespace

TEST(ShapeBand, CurvesOnTheTableOfCases) {
    // For x = 0.5 and amount -0.5, x keeps amount + 1.0 = 0.5 of itself, and subtracting the bend
    // times a negative amount adds to it. Regrouping the product can change the last bit and fail
    // the exact comparison.
    const double cosineOfHalf = (0.5 * 0.5) - ((1.0 - runtimeCos(0.5 * kLimit)) * -0.5) * kLimit;
    // Amounts below -1 (Skronk or Scope beyond their range) let the positive branch turn the
    // value negative, and the negative branch then reshapes it again.
    const double pastPositive = 10.0 * (-1.5 + 1.0) - (1.0 * -1.5) * kLimit;
    struct Case {
        const char* name;
        double x, amount, expected;
    };
    const Case cases[] = {
        {"sine inside the limit", 0.4, 0.25, 0.4 * 0.75 + runtimeSin(0.4 * kLimit) * 0.25},
        {"sine held at the limit", 2.0, 0.25, 2.0 * 0.75 + runtimeSin(kLimit) * 0.25},
        {"sine held at the negative limit", -2.0, 0.5, -2.0 * 0.5 + runtimeSin(-kLimit) * 0.5},
        {"cosine inside the limit", 0.5, -0.5, cosineOfHalf},
        {"cosine is odd", -0.5, -0.5, -cosineOfHalf},
        {"cosine at exactly the limit still evaluates", 1.0, -0.5,
         0.5 - ((1.0 - runtimeCos(kLimit)) * -0.5) * kLimit},
        {"cosine beyond the limit is one", 2.0, -0.5, 2.0 * 0.5 + 0.5 * kLimit},
        {"cosine just beyond the limit is one", 1.0000001, -0.5, 1.0000001 * 0.5 + 0.5 * kLimit},
        {"cosine branch re-tests the reshaped value", 10.0, -1.5,
         (-1.5 + 1.0) * pastPositive + (1.0 * -1.5) * kLimit},
        {"zero under the sine", 0.0, 0.25, 0.0},
        {"zero under the cosine", 0.0, -0.25, 0.0},
        {"zero amount beyond the limit", 3.7, 0.0, 3.7},
        {"zero amount, negative", -0.6, 0.0, -0.6},
    };
    // Makes sure the re-test case reaches the second branch: 10 * -0.5 + 1.5 * kLimit is about
    // -2.64, which the negative branch turns into about 1.32 - 2.36 = -1.03.
    ASSERT_LT(pastPositive, 0.0);
    // kLimit is rounded to just above half of pi, so its cosine is a tiny negative number, not
    // zero. Without that difference the case at exactly the limit could not tell an evaluated
    // cosine from the constant one used beyond it.
    ASSERT_NE(1.0 - runtimeCos(kLimit), 1.0);
    for (const Case& c : cases)
        EXPECT_EQ(shapeBand(c.x, c.amount), c.expected) << c.name;
}

// A control at 0.5 gives amount 0 and weight 1, which leaves its band alone; lower settings give
// negative amounts and so the cosine curve, higher ones the sine. The rate shows here only in
// scopeGain with Scope at 1: the exponent is 4 at rateScale 1 and about 4.41 at rateScale 2, so
// the gain rises from about 2.44 to 2.68.
TEST(BandShaping, CoefficientsAtTheEndsOfEachControl) {
    struct Case {
        double girth, skronk, scope, rateScale;
        BandShapingCoefficients expected;
    };
    const Case cases[] = {
        {0.5, 0.5, 0.5, 1.0, {0.0, 1.0, 1.0, 0.0, 1.0, 0.0, 1.0}},
        {0.0, 0.0, 0.0, 1.0, {-0.25, 1.0625, 1.0, -0.5, 0.75, -0.5, 0.75}},
        {0.0, 0.0, 0.0, 2.0, {-0.25, 1.0625, 1.0, -0.5, 0.75, -0.5, 0.75}},
        {1.0, 1.0, 1.0, 1.0, {0.25, 0.9375, 1.125, 0.5, 1.25, 0.5, runtimePow(1.25, 4.0)}},
        {1.0,
         1.0,
         1.0,
         2.0,
         {0.25, 0.9375, 1.125, 0.5, 1.25, 0.5, runtimePow(1.25, runtimeSqrt(2.0) + 3.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "girth " << c.girth << " skronk " << c.skronk
                                        << " scope " << c.scope << " rateScale " << c.rateScale);
        const BandShapingCoefficients k =
            BandShapingCoefficients::compute(c.girth, c.skronk, c.scope, c.rateScale);
        EXPECT_EQ(k.girthAmount, c.expected.girthAmount);
        EXPECT_EQ(k.girthWeight, c.expected.girthWeight);
        EXPECT_EQ(k.girthFactor, c.expected.girthFactor);
        EXPECT_EQ(k.skronkAmount, c.expected.skronkAmount);
        EXPECT_EQ(k.skronkWeight, c.expected.skronkWeight);
        EXPECT_EQ(k.scopeAmount, c.expected.scopeAmount);
        EXPECT_EQ(k.scopeGain, c.expected.scopeGain);
    }
}

TEST(BandShaping, WeightsEachBandAndSumsFromTheBottomUp) {
    // Three bands each half a unit in the last place of the top band: added from the bottom
    // up they round the sum upward, added from the top down they vanish.
    const double half = std::ldexp(1.0, -54);
    const Bands tiny{1.0, half, half, half};
    const BandShapingCoefficients neutral = BandShapingCoefficients::compute(0.5, 0.5, 0.5, 1.0);
    // Doubles just above 1.0 are 2^-52 apart. Each small band is a quarter of that and rounds away
    // when added to 1.0 alone, but the three together are three quarters of it and round up to 1.0
    // + 2^-52. If both orders gave the same sum, the next check would prove nothing.
    ASSERT_NE(1.0 + (half + (half + half)), ((1.0 + half) + half) + half);
    EXPECT_EQ(shapeAndSum(neutral, tiny), 1.0 + (half + (half + half)));

    const BandShapingCoefficients k = BandShapingCoefficients::compute(0.8, 0.2, 0.9, 1.0);
    const Bands bands{0.3, -0.2, 0.15, 0.6};
    // Scope shapes the top band, Skronk the upper and Girth the lower; the bottom band is only
    // multiplied by girthFactor. The brackets keep the order from the bottom up.
    const double expected =
        shapeBand(0.3, k.scopeAmount) * k.scopeGain +
        (shapeBand(-0.2, k.skronkAmount) * k.skronkWeight +
         (shapeBand(0.15, k.girthAmount) * k.girthWeight + 0.6 * k.girthFactor));
    EXPECT_EQ(shapeAndSum(k, bands), expected);
}

TEST(BandShaping, DefaultSettingsPassTheInputStageAndBandsThroughUpToRounding) {
    const corvalith2::InputCoefficients input =
        corvalith2::InputCoefficients::compute(0.5, 0.0, 1.0);
    const BandSplitCoefficients split = BandSplitCoefficients::compute(0.5, 1.0);
    const BandShapingCoefficients shaping = BandShapingCoefficients::compute(0.5, 0.5, 0.5, 1.0);
    corvalith2::InputStage stage;
    corvalith2::SlewPredictor slewL, slewR;
    corvalith2::SplitStage upperL, upperR, lowerL, lowerR;
    double worstInUlps = 0.0;
    for (int i = 0; i < 2000; ++i) {
        const double t = static_cast<double>(i);
        const double inputL = 0.6 * std::sin(t * 0.021) + 0.2 * std::sin(t * 1.1);
        const double inputR = 0.5 * std::cos(t * 0.034) - 0.3 * std::sin(t * 2.3);
        double splitInL, splitInR;
        stage.step(input, inputL, inputR, splitInL, splitInR);
        const Bands bandsL = corvalith2::splitChannel(split, slewL, upperL, lowerL, splitInL);
        const Bands bandsR = corvalith2::splitChannel(split, slewR, upperR, lowerR, splitInR);
        const double sums[] = {shapeAndSum(shaping, bandsL), shapeAndSum(shaping, bandsR)};
        const double inputs[] = {inputL, inputR};
        const Bands bands[] = {bandsL, bandsR};
        for (int c = 0; c < 2; ++c) {
            const Bands& b = bands[c];
            const double largest =
                std::max({std::fabs(inputs[c]), std::fabs(b.top), std::fabs(b.upper),
                          std::fabs(b.lower), std::fabs(b.bottom)});
            // Rounding errors grow with the largest number in the sum, and bands can be larger
            // than the input they add up to, so the error is measured against the largest of the
            // five.
            const double ulp = largest * std::numeric_limits<double>::epsilon();
            worstInUlps = std::max(worstInUlps, std::fabs(sums[c] - inputs[c]) / ulp);
        }
    }
    EXPECT_LE(worstInUlps, 6.0);
}
