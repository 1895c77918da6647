// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "band_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using corvalith2::Bands;
using corvalith2::BandSplitCoefficients;
using corvalith2::SlewPredictor;
using corvalith2::SplitStage;

namespace {

// Follows one channel through the split into four bands: the slew predictor takes off the top
// band, then two split stages divide what is left. The tests check the coefficients, the first
// sample traced through fresh records, the cap on the adaptive factors, the sum of the bands and
// silence. Each step changes the channel's records, so a result depends on every sample before it,
// and a test that needs known numbers must start from fresh records.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One channel's three records, as the engine keeps them.
struct ChannelRecords {
    SlewPredictor slew;
    SplitStage upper, lower;

    Bands step(const BandSplitCoefficients& k, double splitIn) {
        return corvalith2::splitChannel(k, slew, upper, lower, splitIn);
    }

    // Every member numerically 0.0 (the predictor's negation leaves some at -0.0).
    bool allMembersZero() const { return allZero(slew) && allZero(upper) && allZero(lower); }

  private:
    template <class Record> static bool allZero(const Record& record) {
        // The record is read as a plain row of doubles, so a double added to it later is checked
        // without a change here. The assertion tests only the size; a member of another type would
        // be misread as part of a double.
        static_assert(sizeof(Record) % sizeof(double) == 0, "records hold only doubles");
        double members[sizeof(Record) / sizeof(double)];
        std::memcpy(members, &record, sizeof record);
        for (double member : members)
            if (member != 0.0) return false;
        // Comparing by value lets -0.0 pass, which a comparison of bytes would reject.
        return true;
    }
};

// Smooth partials, a step and single-sample spikes: every band carries something.
std::vector<double> testSignal(size_t frames) {
    std::vector<double> signal(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i);
        signal[i] = 0.5 * std::sin(t * 0.013) + 0.3 * std::sin(t * 0.41) + 0.1 * std::sin(t * 2.9);
        if (i >= frames / 2) signal[i] += 0.4;
        // Runs after the step is added, so a spike in the second half flips and triples the step
        // as well: its 0.4 becomes -1.2. Index 0 also matches, but the sines are zero there.
        if (i % 97 == 0) signal[i] = -signal[i] * 3.0;
    }
    return signal;
}

// Stricter than ==, since it tells 0.0 from -0.0. It also accepts a NaN with identical bits, which
// == never does.
bool bitsEqual(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(BandSplit, CoefficientsFollowTheRateAndSkronk) {
    const BandSplitCoefficients at44k = BandSplitCoefficients::compute(0.5, 1.0);
    EXPECT_EQ(at44k.slewCap, 0.3);
    EXPECT_EQ(at44k.slewCoef, 0.44);
    const BandSplitCoefficients at176k = BandSplitCoefficients::compute(0.5, 4.0);
    EXPECT_EQ(at176k.slewCap, 0.6);
    // Between rateScale 1 and 4 the cap doubles while the coefficient falls by 0.017 for each
    // whole step of the scale, to 0.389.
    EXPECT_DOUBLE_EQ(at176k.slewCoef, 0.44 - 3 * 0.017);

    struct Case {
        double skronk, upperScale, upperMix, lowerScale, lowerMix;
    };
    // The four mixes all fit 0.32 - 0.157 * scale, for example 0.32 - 0.157 * 0.35 = 0.26505.
    // Skronk moves the two scales in opposite directions.
    const Case cases[] = {{0.0, 0.35, 0.26505, 0.45, 0.24935}, {1.0, 0.1, 0.3043, 0.7, 0.2101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skronk " << c.skronk);
        const BandSplitCoefficients k = BandSplitCoefficients::compute(c.skronk, 1.0);
        EXPECT_DOUBLE_EQ(k.upperScale, c.upperScale);
        EXPECT_DOUBLE_EQ(k.upperMix, c.upperMix);
        EXPECT_DOUBLE_EQ(k.lowerScale, c.lowerScale);
        EXPECT_DOUBLE_EQ(k.lowerMix, c.lowerMix);
        // Halving a double of this size is exact, so the caps can be compared without tolerance.
        EXPECT_EQ(k.upperCap, k.upperScale * 0.5);
        EXPECT_EQ(k.lowerCap, k.lowerScale * 0.5);
    }
}

TEST(BandSplit, FirstSampleOfOneIntoFreshRecords) {
    const BandSplitCoefficients k = BandSplitCoefficients::compute(0.5, 1.0);
    ChannelRecords channel;
    const Bands bands = channel.step(k, 1.0);

    const SlewPredictor& slew = channel.slew;
    EXPECT_EQ(slew.diff3a, -1.0);
    EXPECT_EQ(slew.pred, -0.5);
    EXPECT_EQ(slew.factor, 0.3); // computed 0.75, capped
    // Agrees with 1.0 + pred * factor = 1.0 - 0.5 * 0.3. The uncapped 0.75 would have given 0.625,
    // so this also shows that the cap acts before the history is written.
    EXPECT_EQ(slew.hist0, 0.85);
    EXPECT_EQ(slew.hist1, 0.0);
    EXPECT_EQ(slew.out, 0.81);
    const double slewLow = 0.81 * 0.5;
    // The top band is the input less the part handed down: 1.0 - 0.405 = 0.595. What one band
    // gives up the next ones receive, which is why the bands add up again.
    EXPECT_EQ(bands.top, 1.0 - slewLow);
    EXPECT_EQ(channel.upper.factor, k.upperCap);
}

TEST(BandSplit, FactorCapReplacesOnlyAStrictlyGreaterValue) {
    // From fresh records the first factor is exact: 0.75 in the slew predictor for an input of
    // 1, and 1.0625 in a split stage for an input of 1 at scale 0.25.
    struct Case {
        double input, cap, factor;
    };
    // The NaN row fixes the direction of the test: NaN > cap is false, so NaN stays in the factor.
    // A test written as "not less or equal" would put the cap there instead.
    const Case slewCases[] = {
        {1.0, 1.0, 0.75}, {1.0, 0.75, 0.75}, {1.0, 0.5, 0.5}, {kNaN, 0.5, kNaN}};
    for (const Case& c : slewCases) {
        SCOPED_TRACE(testing::Message() << "slew predictor, cap " << c.cap << " input " << c.input);
        SlewPredictor slew;
        slew.step(c.cap, 0.44, c.input);
        EXPECT_TRUE(bitsEqual(slew.factor, c.factor) ||
                    (std::isnan(slew.factor) && std::isnan(c.factor)))
            << slew.factor;
    }
    const Case stageCases[] = {
        {1.0, 2.0, 1.0625}, {1.0, 1.0625, 1.0625}, {1.0, 1.0, 1.0}, {kNaN, 1.0, kNaN}};
    for (const Case& c : stageCases) {
        SCOPED_TRACE(testing::Message() << "split stage, cap " << c.cap << " input " << c.input);
        SplitStage stage;
        stage.step(0.25, c.cap, 0.2, c.input);
        EXPECT_TRUE(bitsEqual(stage.factor, c.factor) ||
                    (std::isnan(stage.factor) && std::isnan(c.factor)))
            << stage.factor;
    }
}

TEST(BandSplit, FourBandsAddUpToTheInput) {
    const std::vector<double> signal = testSignal(3000);
    for (double rateScale : {1.0, 2.0}) {
        for (double skronk : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE(testing::Message() << "rateScale " << rateScale << " skronk " << skronk);
            const BandSplitCoefficients k = BandSplitCoefficients::compute(skronk, rateScale);
            // Fresh records for each pair of settings, so that no history made with other
            // coefficients enters the measurement.
            ChannelRecords channel;
            double worstInUlps = 0.0;
            for (double x : signal) {
                const Bands b = channel.step(k, x);
                const double sum = ((b.top + b.upper) + b.lower) + b.bottom;
                const double largest = std::max({std::fabs(x), std::fabs(b.top), std::fabs(b.upper),
                                                 std::fabs(b.lower), std::fabs(b.bottom)});
                const double ulp = largest * std::numeric_limits<double>::epsilon();
                // Where the input and all bands are zero this is 0 / 0, a NaN. std::max returns
                // its first argument when the comparison is false, so worstInUlps must stay first
                // to keep its value.
                worstInUlps = std::max(worstInUlps, std::fabs(sum - x) / ulp);
            }
            EXPECT_LE(worstInUlps, 4.0);
        }
    }
}

TEST(BandSplit, SilenceIntoFreshRecordsStaysExactlyZero) {
    const BandSplitCoefficients k = BandSplitCoefficients::compute(0.3, 1.0);
    ChannelRecords channel;
    for (int i = 0; i < 50; ++i) {
        const Bands b = channel.step(k, 0.0);
        // The bands must be +0.0 to the bit, while the records may hold -0.0 and are compared by
        // value after the loop.
        for (double band : {b.top, b.upper, b.lower, b.bottom})
            ASSERT_TRUE(bitsEqual(band, 0.0)) << "frame " << i;
    }
    EXPECT_TRUE(channel.allMembersZero());
}
