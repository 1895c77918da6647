// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "fast/exact_floor.h"
#include "fast/lane_values.h"
#include "noise.h"
#include "trend_rounding.h"

#include <cmath>
#include <cstdint>

namespace corvalith2 {

constexpr double kNoiseUnitDivisor = 4294967295.0;

inline double noiseUnit(uint32_t state) {
    return static_cast<double>(state) / kNoiseUnitDivisor;
}

// The draw that moving a generator from a state with uniform value `previous` onto one with
// `unit` gives: Trisell's sum of two uniform values less one, Brevant's difference.
template <class V> CORVALITH2_ALWAYS_INLINE V trisellDraw(V unit, V previous) {
    return unit + (previous - 1.0);
}
template <class V> CORVALITH2_ALWAYS_INLINE V brevantDraw(V unit, V previous) {
    return unit - previous;
}

// The value written for a blend and its channel's final draw: rounded down to a step.
template <Floors floors, class V> CORVALITH2_ALWAYS_INLINE V noiseDrawWritten(V blend, V draw) {
    return floorOf<floors>(blend * kStepsPerUnit + draw) * kUnitsPerStep;
}

// Modes 2 ("Trisell") and 3 ("Brevant"): a random offset of up to one step, re-drawn (left,
// right, left) while the two channels' offsets lie closer than half a step, then floor.
struct NoiseDrawDither {
    double prevUnitL = 0.0;
    double prevUnitR = 0.0;

    template <class Visit, class... Self>
    static constexpr void forEachField(Visit&& visit, Self&... s) {
        visit(s.prevUnitL...);
        visit(s.prevUnitR...);
    }

    static bool tooClose(double drawL, double drawR) { return std::fabs(drawL - drawR) < 0.5; }

    // Triangular offsets: consecutive draws of a channel share one uniform value.
    static void stepTrisell(uint32_t& noiseL, uint32_t& noiseR, double blendL, double blendR,
                            double& finalL, double& finalR) {
        auto draw = [](uint32_t& noise) {
            const double previous = noiseUnit(noise);
            noise = xorshiftStep(noise);
            return trisellDraw(noiseUnit(noise), previous);
        };
        double drawL = draw(noiseL);
        double drawR = draw(noiseR);
        if (tooClose(drawL, drawR)) drawL = draw(noiseL);
        if (tooClose(drawL, drawR)) drawR = draw(noiseR);
        if (tooClose(drawL, drawR)) drawL = draw(noiseL);
        finalL = noiseDrawWritten<Floors::byTruncation>(blendL, drawL);
        finalR = noiseDrawWritten<Floors::byTruncation>(blendR, drawR);
    }

    // Offsets from the difference of a channel's newest uniform value and the one before; the
    // first draws read the states without advancing them.
    void stepBrevant(uint32_t& noiseL, uint32_t& noiseR, double blendL, double blendR,
                     double& finalL, double& finalR) {
        auto take = [](uint32_t noise, double& prevUnit) {
            const double u = noiseUnit(noise);
            const double drawn = brevantDraw(u, prevUnit);
            prevUnit = u;
            return drawn;
        };
        double drawL = take(noiseL, prevUnitL);
        double drawR = take(noiseR, prevUnitR);
        if (tooClose(drawL, drawR)) {
            noiseL = xorshiftStep(noiseL);
            drawL = take(noiseL, prevUnitL);
        }
        if (tooClose(drawL, drawR)) {
            noiseR = xorshiftStep(noiseR);
            drawR = take(noiseR, prevUnitR);
        }
        if (tooClose(drawL, drawR)) {
            noiseL = xorshiftStep(noiseL);
            drawL = take(noiseL, prevUnitL);
        }
        finalL = noiseDrawWritten<Floors::byTruncation>(blendL, drawL);
        finalR = noiseDrawWritten<Floors::byTruncation>(blendR, drawR);
    }
};

} // namespace corvalith2
