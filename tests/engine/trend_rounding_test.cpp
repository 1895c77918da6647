// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "block_values.h"
#include "int_conversion.h"
#include "sample_steps.h"
#include "trend_rounding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

using corvalith2::BlockValues;
using corvalith2::floorToInt32;
using corvalith2::OutputHistory;
using corvalith2::ParameterValues;
using corvalith2::trendRound;
using corvalith2::TrendRounding;
using corvalith2::truncateToInt32;

namespace {

constexpr double kLeak = 0.9999999999;
constexpr int32_t kWindowAt44k = 17;
constexpr int32_t kHardwareInteger = std::numeric_limits<int32_t>::min();

OutputHistory historyOf(std::initializer_list<double> newestFirst) {
    OutputHistory h{};
    std::copy(newestFirst.begin(), newestFirst.end(), h.begin());
    return h;
}

} // namespace

TEST(HistWindow, FollowsTheSampleRateWithinThreeAndNinetyEight) {
    const ParameterValues defaults{0.0, 0.0, 0.5, 0.5, 0.5, 0.5, 1.0};
    struct Case {
        float rate;
        int32_t window;
    };
    const Case cases[] = {
        {0.0f, 3},       {4000.0f, 3},    {8000.0f, 3},    {11025.0f, 4},   {22050.0f, 8},
        {44100.0f, 17},  {48000.0f, 18},  {88200.0f, 34},  {96000.0f, 37},  {176400.0f, 68},
        {192000.0f, 74}, {352800.0f, 98}, {384000.0f, 98}, {768000.0f, 98},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlockValues::compute(c.rate, defaults).histWindow, c.window) << c.rate;
}

TEST(TrendRound, ChoosesTheCandidateNearerTheValueTheSlopePredicts) {
    struct Case {
        const char* what;
        OutputHistory history;
        int32_t window;
        double v;
        int32_t chosen;
    };
    const Case cases[] = {
        {"0.3 on a flat history", {}, kWindowAt44k, 0.3, 0},
        {"0.9 on a flat history: the fraction does not pull up", {}, kWindowAt44k, 0.9, 0},
        {"equal distances choose the upper step", historyOf({0, -1, -2, -2, -2}), 4, 0.2, 1},
        {"-0.3 floors to the candidates -1 and 0", {}, kWindowAt44k, -0.3, 0},
        {"-0.3 on a falling slope", historyOf({0, 1, 2, 3, 4}), 4, -0.3, -1},
        {"an exact step's upper candidate is one above", {}, kWindowAt44k, -1.0, 0},
        // Summed in double the slope would be -1 and predict 1/3; in single precision the
        // first difference loses its last bit and the prediction is 2/3.
        {"the slope sum is single precision", historyOf({0, 16777217, 0, -1}), 3, 0.2, 1},
        // 2^25 and 2^25 + 1 are one float apart from nothing: the distances tie.
        {"the distances are single precision", {}, kWindowAt44k, 33554432.3, 33554433},
    };
    for (const Case& c : cases) {
        OutputHistory h = c.history;
        EXPECT_EQ(trendRound(c.v, h, c.window), c.chosen) << c.what;
        EXPECT_EQ(h[0], c.chosen) << c.what;
    }
}

TEST(TrendRound, AConstantValueJustBelowAStepStaysDownWhileTheHistoryIsFlat) {
    OutputHistory h{};
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(trendRound(0.9, h, kWindowAt44k), 0) << "sample " << i;
    for (double entry : h)
        EXPECT_EQ(entry, 0.0);
}

TEST(TrendRound, ShiftMovesOnlyTheEntriesTheWindowReaches) {
    OutputHistory h{};
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = 1000.0 + static_cast<double>(i);
    const OutputHistory before = h;

    const int32_t chosen = trendRound(1000.0, h, 4);
    EXPECT_EQ(h[0], chosen);
    for (size_t k = 0; k <= 4; ++k)
        EXPECT_EQ(h[k + 1], before[k]) << "entry " << k + 1;
    for (size_t k = 6; k < h.size(); ++k)
        EXPECT_EQ(h[k], before[k]) << "entry " << k;

    // A wider window next block reads and moves the entry the narrow one left behind.
    trendRound(1000.0, h, 6);
    EXPECT_EQ(h[7], before[6]);
    EXPECT_EQ(h[8], before[8]);
}

TEST(Quorvane, FirstSamplesFromTheStartState) {
    TrendRounding t;
    double finalL = 1.0, finalR = 1.0;
    t.stepQuorvane(kWindowAt44k, blendFor(-0.3), 0.0, finalL, finalR);
    EXPECT_EQ(finalL, 0.0);
    EXPECT_EQ(finalR, 0.0);
    EXPECT_EQ(t.leakAL, 0.0);
    EXPECT_EQ(t.leakBL, 0.0);
    EXPECT_EQ(t.leakErrL, -kLeak) << "the upper candidate was chosen";
    EXPECT_EQ(t.leakErrR, 0.0) << "the lower candidate was chosen";
    EXPECT_FALSE(t.leakFlip);

    // Now the accumulator that loses the offset supplies the correction: 0.5 - 0.9999999999
    // rounds to 0. Had the other one supplied it, 1.4999999999 would round to 1.
    t.stepQuorvane(kWindowAt44k, blendFor(0.5), 0.0, finalL, finalR);
    EXPECT_EQ(t.leakAL, kLeak);
    EXPECT_EQ(t.leakBL, -kLeak);
    EXPECT_EQ(finalL, 0.0);
    EXPECT_EQ(t.leakErrL, -kLeak);
    EXPECT_EQ(t.leakAR, 0.0);
    EXPECT_EQ(t.leakBR, 0.0);
    EXPECT_TRUE(t.leakFlip);

    // The roles swap back: the gaining accumulator, now slightly negative, pulls 1.0 below
    // the step; the other one would push it above.
    t.stepQuorvane(kWindowAt44k, blendFor(1.0), 0.0, finalL, finalR);
    EXPECT_EQ(t.leakAL, kLeak * kLeak - kLeak);
    EXPECT_EQ(t.leakBL, -kLeak * kLeak + kLeak);
    EXPECT_EQ(finalL, 0.0);
    EXPECT_EQ(t.leakErrL, 0.0);
    EXPECT_FALSE(t.leakFlip);
}

TEST(TrendRounding, MulvAndQuorvaneContinueOneHistory) {
    TrendRounding t;
    double finalL, finalR;
    // Ramps of whole steps in Mulv leave histories rising by one and two steps per sample.
    for (int n = 0; n < 30; ++n) {
        t.stepMulv(kWindowAt44k, blendFor(n), blendFor(2 * n), finalL, finalR);
        ASSERT_EQ(finalL, n * kUnitsPerStep);
        ASSERT_EQ(finalR, 2 * n * kUnitsPerStep);
    }
    // Quorvane predicts 30 and 60 from those histories; on histories of its own it would
    // choose 29 and 59.
    t.stepQuorvane(kWindowAt44k, blendFor(29.6), blendFor(59.6), finalL, finalR);
    EXPECT_EQ(finalL, 30 * kUnitsPerStep);
    EXPECT_EQ(finalR, 60 * kUnitsPerStep);
    // And Mulv continues from Quorvane's choices: 31 and 61, not 30 and 60.
    t.stepMulv(kWindowAt44k, blendFor(30.2), blendFor(60.2), finalL, finalR);
    EXPECT_EQ(finalL, 31 * kUnitsPerStep);
    EXPECT_EQ(finalR, 61 * kUnitsPerStep);
}

TEST(IntConversion, OutOfRangeAndNotANumberGiveTheHardwareInteger) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int32_t truncated;
        int32_t floored;
    };
    const Case cases[] = {
        {0.9, 0, 0},
        {-0.9, 0, -1},
        {-0.0, 0, 0},
        {2147483647.9, 2147483647, 2147483647},
        {-2147483648.9, -2147483647 - 1, kHardwareInteger},
        {2147483648.0, kHardwareInteger, kHardwareInteger},
        {-2147483649.0, kHardwareInteger, kHardwareInteger},
        {1e300, kHardwareInteger, kHardwareInteger},
        {inf, kHardwareInteger, kHardwareInteger},
        {-inf, kHardwareInteger, kHardwareInteger},
        {std::numeric_limits<double>::quiet_NaN(), kHardwareInteger, kHardwareInteger},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(truncateToInt32(c.value), c.truncated) << c.value;
        EXPECT_EQ(floorToInt32(c.value), c.floored) << c.value;
    }
}

TEST(TrendRounding, NonFiniteValuesRoundToTheHardwareInteger) {
    const double hardwareStep = kHardwareInteger * kUnitsPerStep;
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), 1e300}) {
        TrendRounding t;
        double finalL, finalR;
        t.stepMulv(kWindowAt44k, bad, 0.0, finalL, finalR);
        EXPECT_EQ(finalL, hardwareStep) << bad;
        EXPECT_EQ(finalR, 0.0) << bad;
        t.stepQuorvane(kWindowAt44k, bad, 0.0, finalL, finalR);
        EXPECT_EQ(finalL, hardwareStep) << bad;
        EXPECT_EQ(finalR, 0.0) << bad;
    }
}
