// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "fast/lane_values.h"

#include <cmath>
#include <cstdint>

namespace corvalith2 {

struct ClipperCoefficients {
    double driveOutFactor;

    static ClipperCoefficients compute(double drive) {
        const double driveAmount = drive - 0.5;
        return {1.0 - std::fabs(driveAmount) * driveAmount};
    }
};

// The frames by which the chain's output lags its input: the clipper's one. Bindings that can
// report a latency to their host report this.
inline constexpr int32_t kOutputLatencyFrames = 1;

// A soft clipper that runs one sample late: each clipped value is held, and the next sample
// may still reshape it before it is emitted.
template <class V> struct OutputClipperOf {
    static constexpr double kThreshold = 0.9549925859;
    static constexpr double kMapAScale = 0.2609148;
    static constexpr double kMapAOffset = 0.7058208;
    static constexpr double kMapBScale = 0.7390851;
    static constexpr double kMapBOffset = 0.2491717;

    V clipLast{};
    MaskOf<V> clipWasPos{};
    MaskOf<V> clipWasNeg{};

    template <class Visit, class... Self>
    static constexpr void forEachField(Visit&& visit, Self&... s) {
        visit(s.clipLast...);
        visit(s.clipWasPos...);
        visit(s.clipWasNeg...);
    }

    V step(const ClipperCoefficients& k, V bandSum) {
        V x = bandSum * k.driveOutFactor;
        x = capBelow(capAbove(x, 4.0), -4.0);
        const V reshapedPos =
            select(clipLast > x, x * kMapAScale + kMapAOffset, clipLast * kMapBScale + kMapBOffset);
        clipLast = select(clipWasPos, reshapedPos, clipLast);
        clipWasPos = x > kThreshold;
        x = select(clipWasPos, clipLast * kMapAScale + kMapAOffset, x);
        const V reshapedNeg =
            select(x > clipLast, x * kMapAScale - kMapAOffset, clipLast * kMapBScale - kMapBOffset);
        clipLast = select(clipWasNeg, reshapedNeg, clipLast);
        clipWasNeg = x < -kThreshold;
        x = select(clipWasNeg, clipLast * kMapAScale - kMapAOffset, x);
        const V clipOut = clipLast;
        clipLast = x;
        return clipOut;
    }

    // The same step, faster where neither channel holds a clipped value or crosses the
    // threshold, which is most frames: the held value is emitted and the new one held, since
    // no clamp and no reshaping applies below the threshold.
    CORVALITH2_ALWAYS_INLINE V stepSkippingUnclipped(const ClipperCoefficients& k, V bandSum) {
        const V x = bandSum * k.driveOutFactor;
        if (anyOf(clipWasPos | clipWasNeg | (absOf(x) > kThreshold))) return step(k, bandSum);
        const V clipOut = clipLast;
        clipLast = x;
        return clipOut;
    }
};

using OutputClipper = OutputClipperOf<double>;

} // namespace corvalith2
