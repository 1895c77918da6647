#pragma once

#include <cmath>
#include <cstdint>

namespace corvalith2 {

constexpr double kGuardThreshold = 1.18e-23;
constexpr double kGuardNoiseScale = 1.18e-17;

// Host silence becomes tiny noise, so that the filters never settle on exact zeros. The guard
// reads the channel's noise state without advancing it; not-a-number passes unchanged.
inline double guardInput(double sample, uint32_t noise) {
    if (std::fabs(sample) < kGuardThreshold) return static_cast<double>(noise) * kGuardNoiseScale;
    return sample;
}

} // namespace corvalith2
