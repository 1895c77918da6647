// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "float_dither.h"
#include "noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using corvalith2::FloatDither;
using corvalith2::xorshiftStep;

namespace {

constexpr uint32_t kTopState = 4294967295u;
// With the top state at 2^32 - 1, subtracting 2^31 - 1 gives exactly 2^31, while the lowest
// nonzero state gives -(2^31 - 2). The noise therefore reaches its largest size only on the
// positive side.
constexpr double kNoiseCentre = 2147483647.0;

// The state whose step gives `next`: each xorshift stage undone, last stage first.
uint32_t stateBefore(uint32_t next) {
    uint32_t x = next;
    // Undoing x ^= x << 5 takes each multiple of 5 below 32, because the bits already mixed in
    // must be cancelled in turn. The same rule leaves one term for the shift by 17, as 34 is past
    // the word, and two for the shift by 13.
    x ^= (x << 5) ^ (x << 10) ^ (x << 15) ^ (x << 20) ^ (x << 25) ^ (x << 30);
    x ^= x >> 17;
    x ^= (x << 13) ^ (x << 26);
    return x;
}

// Noise states the dither will step to: the extremes, the centre, and a run of ordinary ones.
std::vector<uint32_t> upcomingStates() {
    // A nonzero xorshift state never steps to 0, so 1 is the lowest. 2147483647 gives a noise of
    // exactly zero, and 2147483648 the smallest positive one.
    std::vector<uint32_t> states = {1u, 2147483647u, 2147483648u, kTopState};
    uint32_t s = 0x6A09E667u;
    for (int i = 0; i < 2000; ++i)
        states.push_back(s = xorshiftStep(s));
    return states;
}

template <class Sample> double pureNoise(uint32_t next, int exponent) {
    // The difference is a whole number that a double holds exactly and ldexp only changes the
    // exponent, so the product with the depth is the one rounding. That lets the tests ask for
    // exact equality.
    const double t = (static_cast<double>(next) - kNoiseCentre) * FloatDither<Sample>::fpNoiseDepth;
    return std::ldexp(1.0, exponent + 62) * t;
}

template <class Sample> void expectSilenceBecomesBoundedNoise() {
    const double depth = FloatDither<Sample>::fpNoiseDepth;
    // The largest centred state is 2^31 and the scale at exponent 0 is 2^62, which together make
    // 2^93 times the depth.
    const double bound = std::ldexp(depth, 93);
    for (uint32_t next : upcomingStates()) {
        uint32_t noise = stateBefore(next);
        ASSERT_EQ(xorshiftStep(noise), next);
        const double out = FloatDither<Sample>::stepChannel(0.0, noise);
        // stepChannel advances the state through its reference, so the caller's variable must now
        // hold the state the noise was made from.
        EXPECT_EQ(noise, next);
        EXPECT_EQ(out, pureNoise<Sample>(next, 0)) << next;
        EXPECT_LE(std::fabs(out), bound) << next;
    }
    uint32_t top = stateBefore(kTopState);
    EXPECT_EQ(FloatDither<Sample>::stepChannel(0.0, top), bound) << "the top state reaches it";
    uint32_t centre = stateBefore(2147483647u);
    EXPECT_EQ(FloatDither<Sample>::stepChannel(0.0, centre), 0.0) << "only the centre is silent";
}

// The noise reaches into the last bit of the host's format and moves the value by at most a unit.
template <class Sample> void expectNoiseBelowOneUnitInTheLastPlace() {
    // Signs and magnitudes vary, and 1.0 lies on a power of two, where the spacing halves below
    // it. Even 1.0e-37 is still a normal float, which the unit computed from the exponent relies
    // on.
    const Sample values[] = {Sample(1.0),    Sample(0.75),     Sample(-0.3),    Sample(3.0e-5),
                             Sample(1234.5), Sample(-6.1e-20), Sample(1.0e-37), Sample(-3.9)};
    for (Sample value : values) {
        const double v = value;
        int e;
        std::frexp(v, &e);
        // frexp gives a fraction from 0.5 up to 1, so 0.75 has exponent 0 and a float unit of
        // 2^-24, while 1.0 has exponent 1 and a unit of 2^-23.
        const double ulp = std::ldexp(1.0, e - std::numeric_limits<Sample>::digits);
        double largest = 0.0;
        for (uint32_t next : upcomingStates()) {
            uint32_t noise = stateBefore(next);
            const double out = FloatDither<Sample>::stepChannel(v, noise);
            const double added = std::fabs(out - v);
            // Rounded into the result, noise that crosses down past a power of two can reach
            // a whole unit of the finer spacing below it.
            ASSERT_LE(added, ulp) << v << " state " << next;
            // For float this narrowing rounds a second time, so the bound is checked again on the
            // value the host would receive.
            const double written = static_cast<Sample>(out);
            ASSERT_LE(std::fabs(written - v), ulp) << v << " state " << next;
            largest = std::max(largest, added);
        }
        // The upper bounds alone would pass with no noise at all; this one requires the largest
        // noise, which the top state supplies, to exceed half a unit.
        EXPECT_GT(largest, ulp / 2) << v;
    }
}

} // namespace

TEST(FloatDither, DepthFollowsTheHostsFormat) {
    EXPECT_EQ(FloatDither<float>::fpNoiseDepth, 5.5e-36);
    EXPECT_EQ(FloatDither<double>::fpNoiseDepth, 1.1e-44);
    // The largest noise on a value of exponent 0 is just under a unit in the last place.
    const double floatNoise = std::ldexp(FloatDither<float>::fpNoiseDepth, 93);
    // 2^93 is about 9.9e27, so the double noise peaks near 1.09e-16, just under 2^-53 at about
    // 1.11e-16. The float noise peaks near 5.4e-8, against 2^-24 at about 6.0e-8.
    const double doubleNoise = std::ldexp(FloatDither<double>::fpNoiseDepth, 93);
    EXPECT_LT(floatNoise, std::ldexp(1.0, -24));
    EXPECT_GT(floatNoise, std::ldexp(1.0, -25));
    EXPECT_LT(doubleNoise, std::ldexp(1.0, -53));
    EXPECT_GT(doubleNoise, std::ldexp(1.0, -54));
}

TEST(FloatDither, SilenceBecomesPureNoiseBoundedBy2To93TimesTheDepth) {
    expectSilenceBecomesBoundedNoise<float>();
    expectSilenceBecomesBoundedNoise<double>();
}

TEST(FloatDither, NoiseStaysBelowOneUnitInTheLastPlaceOfEachFormat) {
    expectNoiseBelowOneUnitInTheLastPlace<float>();
    expectNoiseBelowOneUnitInTheLastPlace<double>();
}

TEST(FloatDither, ExponentIsMeasuredOnTheValueAsTheHostsFormatHoldsIt) {
    // volatile makes the value a run-time read, so the compiler cannot work out the rounding to
    // float in advance.
    volatile double justBelowOne = 0.99999999;
    const double v = justBelowOne;
    ASSERT_EQ(static_cast<float>(v), 1.0f);
    uint32_t floatNoise = stateBefore(kTopState), doubleNoise = stateBefore(kTopState);
    const double floatOut = FloatDither<float>::stepChannel(v, floatNoise);
    const double doubleOut = FloatDither<double>::stepChannel(v, doubleNoise);
    // As a float the value rounds to 1.0, whose exponent is 1, while as a double it stays below 1
    // with exponent 0. From the same state, the float scale is thus 2^63 and the double scale
    // 2^62.
    EXPECT_EQ(floatOut, pureNoise<float>(kTopState, 1) + v);
    EXPECT_EQ(doubleOut, pureNoise<double>(kTopState, 0) + v);
}

TEST(FloatDither, EachSampleStepsEachChannelsNoiseOnce) {
    // Different starting states make a swap of the channels, or one state shared by both, show up
    // in the results.
    const uint32_t startL = 0xC0FFEE01u, startR = 0x0BADF00Du;
    uint32_t noiseL = startL, noiseR = startR;
    double finalL, finalR;
    FloatDither<double>::step(noiseL, noiseR, 0.0, 0.5, finalL, finalR);
    EXPECT_EQ(noiseL, xorshiftStep(startL));
    EXPECT_EQ(noiseR, xorshiftStep(startR));
    EXPECT_EQ(finalL, pureNoise<double>(xorshiftStep(startL), 0));
    // 0.5 is 0.5 times 2^0, so its exponent is 0, the same as is used for silence.
    EXPECT_EQ(finalR, pureNoise<double>(xorshiftStep(startR), 0) + 0.5);
}

TEST(FloatDither, NonFiniteValuesStayAsTheyAre) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        uint32_t floatNoise = 12345u, doubleNoise = 12345u;
        const double floatOut = FloatDither<float>::stepChannel(bad, floatNoise);
        const double doubleOut = FloatDither<double>::stepChannel(bad, doubleNoise);
        // The state must advance even when the sample is not finite, so the noise sequence does
        // not depend on the signal.
        EXPECT_EQ(floatNoise, xorshiftStep(12345u));
        EXPECT_EQ(doubleNoise, xorshiftStep(12345u));
        if (std::isnan(bad)) {
            EXPECT_TRUE(std::isnan(floatOut));
            EXPECT_TRUE(std::isnan(doubleOut));
        } else {
            EXPECT_EQ(floatOut, bad);
            EXPECT_EQ(doubleOut, bad);
        }
    }
    // Beyond the float range the measured value is infinite; the write gives infinity anyway.
    uint32_t noise = stateBefore(kTopState);
    // 1e39 is finite as a double but above the largest float, about 3.4e38, so only the narrowed
    // result is checked.
    const double out = FloatDither<float>::stepChannel(1e39, noise);
    EXPECT_EQ(static_cast<float>(out), std::numeric_limits<float>::infinity());
}
