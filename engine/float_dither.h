// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "noise.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace corvalith2 {

// Mode 5 ("Bypass"): full precision plus uniform noise just under one unit in the last place
// of the host's sample format, sized by the value's exponent as that format would hold it.
template <class Sample> struct FloatDither {
    static_assert(std::is_same_v<Sample, float> || std::is_same_v<Sample, double>);
    static constexpr double fpNoiseDepth = std::is_same_v<Sample, float> ? 5.5e-36 : 1.1e-44;

    static double stepChannel(double v, uint32_t& noise) {
        const double r = asHeldBySample(v);
        // frexp leaves the exponent unspecified for infinities and NaN. With 0 the noise stays
        // tiny: such a value passes as it is, and in the float call a finite value beyond the
        // float range still writes as the infinity of its sign.
        int e = 0;
        if (std::isfinite(r)) std::frexp(r, &e);
        return withNoise(v, std::ldexp(1.0, e + 62), noise);
    }

    // The same with the exponent read from the bits and 2^(e + 62) built from them. Zero,
    // subnormal, infinite and not-a-number values, and exponents whose power would leave the
    // normal range, take the step above.
    static double stepChannelFast(double v, uint32_t& noise) {
        const double r = asHeldBySample(v);
        uint64_t bits;
        std::memcpy(&bits, &r, sizeof bits);
        const int32_t biasedExponent = static_cast<int32_t>((bits >> 52) & 0x7FF);
        if (biasedExponent == 0 || biasedExponent > 1983) return stepChannel(v, noise);
        const int32_t e = biasedExponent - 1022; // frexp's exponent: r = m * 2^e, 0.5 <= |m| < 1
        const uint64_t powerBits = static_cast<uint64_t>(e + 62 + 1023) << 52;
        double g;
        std::memcpy(&g, &powerBits, sizeof g);
        return withNoise(v, g, noise);
    }

    static void step(uint32_t& noiseL, uint32_t& noiseR, double blendL, double blendR,
                     double& finalL, double& finalR) {
        finalL = stepChannel(blendL, noiseL);
        finalR = stepChannel(blendR, noiseR);
    }

  private:
    static double asHeldBySample(double v) {
        return std::is_same_v<Sample, float> ? static_cast<double>(static_cast<float>(v)) : v;
    }

    // v plus the channel's next noise value scaled by g = 2^(e + 62).
    static double withNoise(double v, double g, uint32_t& noise) {
        noise = xorshiftStep(noise);
        const double t = (static_cast<double>(noise) - 2147483647.0) * fpNoiseDepth;
        return g * t + v;
    }
};

} // namespace corvalith2
