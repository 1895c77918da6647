// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "cpu_features.h"
#include "fast/exact_floor.h"
#include "state_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using corvalith2::Floors;

namespace {

// Edges of the truncation trick (signed zeros, (-1, 0), the 2^52 and 2^31 limits) and values
// that are no numbers, then random doubles of every exponent.
std::vector<double> floorArguments() {
    const double inf = std::numeric_limits<double>::infinity();
    // From 2^52 on, each double is whole, so 4503599627370495.5 is the largest value that still
    // has a fraction to drop. The values around 2147483648 sit on both sides of the 32-bit integer
    // range.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  -1e-300,
                                  1e-300,
                                  std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min(),
                                  1.0,
                                  -1.0,
                                  0.9999999999999999,
                                  -0.9999999999999999,
                                  2.5,
                                  -2.5,
                                  4503599627370495.5,
                                  -4503599627370495.5,
                                  4503599627370496.0,
                                  -4503599627370497.0,
                                  9007199254740993.0,
                                  2147483647.5,
                                  2147483648.0,
                                  -2147483648.0,
                                  -2147483648.5,
                                  -2147483647.5,
                                  1e300,
                                  -1e300,
                                  inf,
                                  -inf,
                                  std::nan("")};
    // The fixed seed makes a failure repeatable from run to run.
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        // Reading 64 random bits as a double spreads the values over all exponents, and also
        // yields subnormals and not-a-numbers with either quiet or signaling payloads.
        uint64_t b = random();
        double v;
        std::memcpy(&v, &b, sizeof v);
        values.push_back(v);
        // Most values of the raw bit patterns are huge or tiny, so this adds numbers with whole
        // and fractional parts. The shift by 11 leaves 53 bits, which convert exactly; a scale of
        // 2^-10, for instance, gives a value below 2^43 with ten fractional bits.
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), -int(random() % 70)) *
                         ((random() & 1) ? 1.0 : -1.0));
    }
    return values;
}

// Bit 51 is the top fraction bit, set in a quiet not-a-number. The isnan test has to come with it,
// since 1.0 has that bit clear too.
bool isSignalingNan(double v) {
    return std::isnan(v) && (bitsOf(v) & (uint64_t{1} << 51)) == 0;
}

// The pairs overlap, so a value in the middle of the list is tested once in the right lane and
// once in the left. Writing the bound as i + 1 < size also keeps an empty list from wrapping
// around.
template <Floors floors> void expectLibraryFloorsInBothLanes(const std::vector<double>& values) {
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        // The rounding instruction quiets a signaling not-a-number, which the library returns
        // as it is; the chain takes floors only of computed values, which never signal.
        if (floors == Floors::byRoundingInstruction &&
            (isSignalingNan(values[i]) || isSignalingNan(values[i + 1])))
            continue;
        // Neighbours in the list pair values inside and outside the 32-bit range.
        const corvalith2::Pair got =
            corvalith2::floorLanes<floors>(corvalith2::pairOf(values[i], values[i + 1]));
        ASSERT_EQ(bitsOf(corvalith2::leftOf(got)), bitsOf(std::floor(values[i]))) << values[i];
        ASSERT_EQ(bitsOf(corvalith2::rightOf(got)), bitsOf(std::floor(values[i + 1])))
            << values[i + 1];
    }
}

} // namespace

TEST(FloorWithoutCall, MatchesTheLibraryBitForBit) {
    // Comparing bits rather than values matters here: the ceiling of -0.5 is -0.0, which == would
    // accept as 0.0, and a not-a-number would never equal itself.
    for (double x : floorArguments()) {
        ASSERT_EQ(bitsOf(corvalith2::floorWithoutCall(x)), bitsOf(std::floor(x))) << x;
        ASSERT_EQ(bitsOf(corvalith2::ceilWithoutCall(x)), bitsOf(std::ceil(x))) << x;
    }
}

TEST(FloorWithoutCall, BothLanesMatchTheLibraryBitForBit) {
    const std::vector<double> values = floorArguments();
    expectLibraryFloorsInBothLanes<Floors::byTruncation>(values);
    // A processor without the rounding instruction cannot execute that form, so it is run only
    // after this check; truncation is tested everywhere.
    if (corvalith2::processorRoundsToIntegers())
        expectLibraryFloorsInBothLanes<Floors::byRoundingInstruction>(values);
}
