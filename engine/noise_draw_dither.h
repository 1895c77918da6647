#pragma once

#include "noise.h"
#include "trend_rounding.h"

#include <cmath>
#include <cstdint>

namespace corvalith2 {

constexpr double kNoiseUnitDivisor = 4294967295.0;

inline double noiseUnit(uint32_t state) {
    return static_cast<double>(state) / kNoiseUnitDivisor;
}

// Modes 2 ("Trisell") and 3 ("Brevant"): a random offset of up to one step, re-drawn (left,
// right, left) while the two channels' offsets lie closer than half a step, then floor.
struct NoiseDrawDither {
    double prevDrawL = 0.0;
    double prevDrawR = 0.0;

    static bool tooClose(double drawL, double drawR) { return std::fabs(drawL - drawR) < 0.5; }

    // Triangular offsets: consecutive draws of a channel share one uniform value.
    static void stepTrisell(uint32_t& noiseL, uint32_t& noiseR, double blendL, double blendR,
                            double& finalL, double& finalR) {
        const double scaledL = blendL * kStepsPerUnit;
        const double scaledR = blendR * kStepsPerUnit;
        auto draw = [](uint32_t& noise) {
            const double t = noiseUnit(noise) - 1.0;
            noise = xorshiftStep(noise);
            return noiseUnit(noise) + t;
        };
        double drawL = draw(noiseL);
        double drawR = draw(noiseR);
        if (tooClose(drawL, drawR)) drawL = draw(noiseL);
        if (tooClose(drawL, drawR)) drawR = draw(noiseR);
        if (tooClose(drawL, drawR)) drawL = draw(noiseL);
        finalL = std::floor(scaledL + drawL) * kUnitsPerStep;
        finalR = std::floor(scaledR + drawR) * kUnitsPerStep;
    }

    // Offsets from the difference of a channel's newest uniform value and the one before; the
    // first draws read the states without advancing them.
    void stepBrevant(uint32_t& noiseL, uint32_t& noiseR, double blendL, double blendR,
                     double& finalL, double& finalR) {
        const double scaledL = blendL * kStepsPerUnit;
        const double scaledR = blendR * kStepsPerUnit;
        auto take = [](uint32_t noise, double& prevDraw) {
            const double u = noiseUnit(noise);
            const double drawn = u - prevDraw;
            prevDraw = u;
            return drawn;
        };
        double drawL = take(noiseL, prevDrawL);
        double drawR = take(noiseR, prevDrawR);
        if (tooClose(drawL, drawR)) {
            noiseL = xorshiftStep(noiseL);
            drawL = take(noiseL, prevDrawL);
        }
        if (tooClose(drawL, drawR)) {
            noiseR = xorshiftStep(noiseR);
            drawR = take(noiseR, prevDrawR);
        }
        if (tooClose(drawL, drawR)) {
            noiseL = xorshiftStep(noiseL);
            drawL = take(noiseL, prevDrawL);
        }
        finalL = std::floor(scaledL + drawL) * kUnitsPerStep;
        finalR = std::floor(scaledR + drawR) * kUnitsPerStep;
    }
};

} // namespace corvalith2
