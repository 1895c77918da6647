// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "fast/stereo_pair.h"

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

// guardKeeps in both lanes.
inline PairMask guardKeeps(Pair samples) {
    const Pair magnitude = absOf(samples);
    return (magnitude >= both(kGuardThreshold)) & (magnitude <= both(kLargestFinite));
}

// The first frame from `from` up to `to` whose sample guardInput replaces in either channel,
// or `to`; two frames at a time.
template <class Sample>
CORVALITH2_ALWAYS_INLINE int32_t firstGuardedFrame(const Sample* inL, const Sample* inR,
                                                   int32_t from, int32_t to) {
    int32_t frame = from;
    for (; frame + 1 < to; frame += 2) {
        const PairMask keptBoth = guardKeeps(pairAt(inL + frame)) & guardKeeps(pairAt(inR + frame));
        if (!allOf(keptBoth)) return leftOf(keptBoth) ? frame + 1 : frame;
    }
    if (frame < to && !(guardKeeps(static_cast<double>(inL[frame])) &&
                        guardKeeps(static_cast<double>(inR[frame]))))
        return frame;
    return to;
}

} // namespace corvalith2
