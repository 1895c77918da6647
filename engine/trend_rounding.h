#pragma once

#include "int_conversion.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace corvalith2 {

constexpr double kStepsPerUnit = 8388608.0;              // one unit is one step of a 24-bit sample
constexpr double kUnitsPerStep = 1.1920928955078125e-07; // 2^-23
constexpr int kHistorySize = 100;

// How many history differences the trend averages: 17 at 44.1 kHz, within 3 to 98.
inline int32_t histWindowFor(double rateScale) {
    int32_t window = truncateToInt32(rateScale * 17.0);
    if (window < 3)
        window = 3;
    else if (window > 98)
        window = 98;
    return window;
}

using OutputHistory = std::array<double, kHistorySize>;

// Rounds v (in 24-bit steps) to whichever neighbouring step lies nearer the value the channel's
// recent slope predicts, and pushes the choice into the history. The single-precision sums
// and distances are part of the result.
inline int32_t trendRound(double v, OutputHistory& h, int32_t w) {
    const int32_t candLow = floorToInt32(v);
    const int32_t candHigh = floorToInt32(v + 1.0);
    float slopeSum = 0.0f;
    for (int32_t i = 0; i < w; ++i)
        slopeSum = static_cast<float>((h[i + 1] - h[i]) + static_cast<double>(slopeSum));
    const float slopeAvg = slopeSum / static_cast<float>(w);
    const double predicted = static_cast<double>(slopeAvg);
    const float distLow = static_cast<float>(std::fabs((h[0] - candLow) - predicted));
    const float distHigh = static_cast<float>(std::fabs((h[0] - candHigh) - predicted));
    const int32_t result = distHigh > distLow ? candLow : candHigh;
    for (int32_t k = w; k >= 0; --k)
        h[k + 1] = h[k];
    h[0] = result;
    return result;
}

// Modes 0 ("Mulv") and 1 ("Quorvane") share the two histories.
struct TrendRounding {
    static constexpr double kLeak = 0.9999999999;

    OutputHistory outHistL{};
    OutputHistory outHistR{};
    double leakAL = 0.0;
    double leakBL = 0.0;
    double leakAR = 0.0;
    double leakBR = 0.0;
    double leakErrL = 0.0;
    double leakErrR = 0.0;
    bool leakFlip = true;

    void stepMulv(int32_t w, double blendL, double blendR, double& finalL, double& finalR) {
        const double scaledL = blendL * kStepsPerUnit;
        const double scaledR = blendR * kStepsPerUnit;
        const int32_t chosenL = trendRound(scaledL, outHistL, w);
        const int32_t chosenR = trendRound(scaledR, outHistR, w);
        finalL = chosenL * kUnitsPerStep;
        finalR = chosenR * kUnitsPerStep;
    }

    void stepQuorvane(int32_t w, double blendL, double blendR, double& finalL, double& finalR) {
        const double scaledL = blendL * kStepsPerUnit;
        const double scaledR = blendR * kStepsPerUnit;
        const int32_t chosenL = leakyRound(w, scaledL, leakAL, leakBL, leakErrL, outHistL);
        const int32_t chosenR = leakyRound(w, scaledR, leakAR, leakBR, leakErrR, outHistR);
        finalL = chosenL * kUnitsPerStep;
        finalR = chosenR * kUnitsPerStep;
        leakFlip = !leakFlip;
    }

  private:
    // Both accumulators leak; the one that gains the last offset supplies the correction.
    int32_t leakyRound(int32_t w, double scaled, double& leakA, double& leakB, double& leakErr,
                       OutputHistory& history) const {
        double leakCorr;
        if (leakFlip) {
            leakA = leakA * kLeak + leakErr;
            leakB = leakB * kLeak - leakErr;
            leakCorr = leakA;
        } else {
            leakA = leakA * kLeak - leakErr;
            leakB = leakB * kLeak + leakErr;
            leakCorr = leakB;
        }
        const double y = scaled + leakCorr;
        const int32_t chosen = trendRound(y, history, w);
        leakErr = (std::floor(y) - chosen) * kLeak;
        return chosen;
    }
};

} // namespace corvalith2
