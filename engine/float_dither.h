#pragma once

#include "noise.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace corvalith2 {

// Mode 5 ("Bypass"): full precision plus uniform noise just under one unit in the last place
// of the host's sample format, sized by the value's exponent as that format would hold it.
template <class Sample> struct FloatDither {
    static_assert(std::is_same_v<Sample, float> || std::is_same_v<Sample, double>);
    static constexpr double fpNoiseDepth = std::is_same_v<Sample, float> ? 5.5e-36 : 1.1e-44;

    static double stepChannel(double v, uint32_t& noise) {
        const double r =
            std::is_same_v<Sample, float> ? static_cast<double>(static_cast<float>(v)) : v;
        // frexp leaves the exponent unspecified for infinities and NaN. With 0 the noise stays
        // tiny: such a value passes as it is, and in the float call a finite value beyond the
        // float range still writes as the infinity of its sign.
        int e = 0;
        if (std::isfinite(r)) std::frexp(r, &e);
        noise = xorshiftStep(noise);
        const double t = (static_cast<double>(noise) - 2147483647.0) * fpNoiseDepth;
        const double g = std::ldexp(1.0, e + 62);
        return g * t + v;
    }

    static void step(uint32_t& noiseL, uint32_t& noiseR, double blendL, double blendR,
                     double& finalL, double& finalR) {
        finalL = stepChannel(blendL, noiseL);
        finalR = stepChannel(blendR, noiseR);
    }
};

} // namespace corvalith2
