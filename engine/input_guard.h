#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace corvalith2 {

constexpr double kGuardThreshold = 1.18e-23;
constexpr double kGuardNoiseScale = 1.18e-17;

constexpr double kLargestFinite = std::numeric_limits<double>::max();

// Whether the guard passes a sample on: finite and not below the threshold. A not-a-number or
// infinite sample counts as silence, since mid and side would carry it into both channels'
// filter histories.
inline bool guardKeeps(double sample) {
    const double magnitude = std::fabs(sample);
    return magnitude >= kGuardThreshold && magnitude <= kLargestFinite;
}

// Host silence becomes tiny noise, so that the filters never settle on exact zeros. The guard
// reads the channel's noise state without advancing it.
inline double guardInput(double sample, uint32_t noise) {
    if (!guardKeeps(sample)) return static_cast<double>(noise) * kGuardNoiseScale;
    return sample;
}

} // namespace corvalith2
