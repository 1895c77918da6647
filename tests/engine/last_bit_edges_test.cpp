// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// Values whose last bit hangs on the order or the form of one operation: the rate scale, the
// Trisell draw, and the exponent limit of Bypass's fast form. Each table holds cases where the
// other plausible forms give other bits, so that it tells the forms apart.
#include "float_dither.h"
#include "noise.h"
#include "noise_draw_dither.h"
#include "rate_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

using corvalith2::FloatDither;
using corvalith2::noiseUnit;
using corvalith2::xorshiftStep;

namespace {

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

double withBiasedExponent(int biased, uint64_t mantissa) {
    const uint64_t bits = uint64_t(biased) << 52 | (mantissa & ((uint64_t(1) << 52) - 1));
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

TEST(RateScale, IsTheRateTimesTheReferencesInverseNotTheRateOverTheReference) {
    volatile double reference = 44100.0;
    const double inverse = 1.0 / reference;
    const float rates[] = {8000,   11025,  16000,  22050,  32000,  37800, 44056,
                           44100,  47250,  48000,  50000,  64000,  88200, 96000,
                           176400, 192000, 352800, 384000, 705600, 768000};
    int divisionDiffers = 0;
    for (float rate : rates) {
        volatile double r = rate;
        EXPECT_EQ(corvalith2::rateScaleFor(rate), r * inverse) << rate;
        divisionDiffers += r * inverse != r / reference;
    }
    EXPECT_GT(divisionDiffers, 0) << "the table tells multiplication and division apart";
    EXPECT_NE(37800.0 * inverse, 37800.0 / reference);
}

TEST(TrisellDraw, AddsTheUnitToThePreviousValueLessOne) {
    // Along the generator, wherever the previous uniform value lies below one half.
    int otherOrderDiffers = 0, plainSumDiffers = 0, checked = 0;
    uint32_t state = 0x9E3779B9u;
    for (int i = 0; i < 4000; ++i, state = xorshiftStep(state)) {
        volatile double previous = noiseUnit(state);
        volatile double unit = noiseUnit(xorshiftStep(state));
        if (previous >= 0.5) continue;
        ++checked;
        const double expected = unit + (previous - 1.0);
        EXPECT_TRUE(sameBits(corvalith2::trisellDraw(double(unit), double(previous)), expected))
            << state;
        otherOrderDiffers += !sameBits((unit - 1.0) + previous, expected);
        plainSumDiffers += !sameBits((unit + previous) - 1.0, expected);
    }
    EXPECT_GT(checked, 1000);
    EXPECT_GT(otherOrderDiffers, 0);
    EXPECT_GT(plainSumDiffers, 0);
}

TEST(FloatDitherFastForm, EqualsThePlainFormAtEveryExponentNearItsLimits) {
    // The fast form builds 2^(e + 62) from the exponent's bits, which past the limit would
    // overflow into the sign; it hands such exponents, and zero and subnormals, to the plain
    // form. Both must give the same bits and leave the same noise state at every exponent.
    const int exponents[] = {0,    1,    2,    50,   1022, 1023, 1500, 1981,
                             1982, 1983, 1984, 1985, 1986, 2000, 2046, 2047};
    const uint64_t mantissas[] = {0, 1, 0x8000000000000ull, 0xFFFFFFFFFFFFFull};
    for (int biased : exponents)
        for (uint64_t mantissa : mantissas)
            for (double sign : {1.0, -1.0}) {
                const double v = sign * withBiasedExponent(biased, mantissa);
                uint32_t state = 0x6A09E667u;
                for (int draw = 0; draw < 4; ++draw) {
                    uint32_t plainNoise = state, fastNoise = state;
                    const double plain = FloatDither<double>::stepChannel(v, plainNoise);
                    const double fast = FloatDither<double>::stepChannelFast(v, fastNoise);
                    EXPECT_TRUE(sameBits(plain, fast))
                        << "exponent " << biased << " value " << v << ": " << plain << " " << fast;
                    EXPECT_EQ(plainNoise, fastNoise);
                    state = xorshiftStep(state);
                }
            }
}
