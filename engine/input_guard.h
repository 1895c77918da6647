#pragma once

#include "stereo_pair.h"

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

// The first frame from `from` up to `to` whose sample guardInput replaces in either channel,
// or `to`; two frames at a time.
template <class Sample>
CORVALITH2_ALWAYS_INLINE int32_t firstGuardedFrame(const Sample* inL, const Sample* inR,
                                                   int32_t from, int32_t to) {
    const Pair threshold = both(kGuardThreshold);
    int32_t frame = from;
    for (; frame + 1 < to; frame += 2) {
        const PairMask guarded =
            (absOf(pairAt(inL + frame)) < threshold) | (absOf(pairAt(inR + frame)) < threshold);
        if (anyOf(guarded)) return leftOf(guarded) ? frame : frame + 1;
    }
    if (frame < to && (std::fabs(static_cast<double>(inL[frame])) < kGuardThreshold ||
                       std::fabs(static_cast<double>(inR[frame])) < kGuardThreshold))
        return frame;
    return to;
}

} // namespace corvalith2
