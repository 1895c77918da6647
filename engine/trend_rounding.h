// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "fast/exact_floor.h"
#include "fast/lane_values.h"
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

// The trend's slope sum as written: w differences of neighbouring history entries, added one
// by one in single precision. This is the reference every faster form is tested against.
inline float slopeSumLiteral(const double* h, int32_t w) {
    float slopeSum = 0.0f;
    for (int32_t i = 0; i < w; ++i)
        slopeSum = static_cast<float>((h[i + 1] - h[i]) + static_cast<double>(slopeSum));
    return slopeSum;
}

// One channel's history as written: entry 0 newest, every entry up to w + 1 shifted on each
// push. (SlidingHistoryLanes, slope_sum.h, holds both channels' in less time.)
class ShiftedHistory {
  public:
    ShiftedHistory(OutputHistory& h, int32_t w) : h_(h), w_(w) {}

    double newest() const { return h_[0]; }

    // The slope sum divided by w in single precision.
    double slopeAverage() const {
        const float slopeAvg = slopeSumLiteral(h_.data(), w_) / static_cast<float>(w_);
        return static_cast<double>(slopeAvg);
    }

    void push(double result) {
        for (int32_t k = w_; k >= 0; --k)
            h_[k + 1] = h_[k];
        h_[0] = result;
    }

  private:
    OutputHistory& h_;
    int32_t w_;
};

// Rounds v (in 24-bit steps) to whichever neighbouring step lies nearer the value the channel's
// recent slope predicts, and pushes the choice into the history. The single-precision sums
// and distances are part of the result; comparing the distances widened back compares the
// floats. The candidates are kept as the doubles of their integers.
template <Floors floors, class V, class History>
CORVALITH2_ALWAYS_INLINE V trendRoundOf(V v, History& history) {
    V candLow, candHigh;
    floorsToInt32OfValueAndNext<floors>(v, candLow, candHigh);
    const V predicted = history.slopeAverage();
    const V newest = history.newest();
    const V distLow = roundedToFloat(absOf((newest - candLow) - predicted));
    const V distHigh = roundedToFloat(absOf((newest - candHigh) - predicted));
    const V result = select(distHigh > distLow, candLow, candHigh);
    history.push(result);
    return result;
}

inline int32_t trendRound(double v, OutputHistory& h, int32_t w) {
    ShiftedHistory history(h, w);
    return static_cast<int32_t>(trendRoundOf<Floors::byTruncation>(v, history));
}

constexpr double kTrendLeak = 0.9999999999;

// Mode 1's correction and rounding of one channel (or both, in the lanes): both accumulators
// leak; the one that gains the last offset supplies the correction.
template <Floors floors, class V, class History>
CORVALITH2_ALWAYS_INLINE V leakyRoundOf(bool leakFlip, V scaled, V& leakA, V& leakB, V& leakErr,
                                        History& history) {
    V leakCorr;
    if (leakFlip) {
        leakA = leakA * kTrendLeak + leakErr;
        leakB = leakB * kTrendLeak - leakErr;
        leakCorr = leakA;
    } else {
        leakA = leakA * kTrendLeak - leakErr;
        leakB = leakB * kTrendLeak + leakErr;
        leakCorr = leakB;
    }
    const V y = scaled + leakCorr;
    const V chosen = trendRoundOf<floors>(y, history);
    leakErr = (floorOf<floors>(y) - chosen) * kTrendLeak;
    return chosen;
}

// Mode 0 ("Mulv") on one channel or both.
template <Floors floors, class V, class History>
CORVALITH2_ALWAYS_INLINE V mulvStep(V blend, History& history) {
    return trendRoundOf<floors>(blend * kStepsPerUnit, history) * kUnitsPerStep;
}

// Mode 1 ("Quorvane") on one channel or both; the caller flips leakFlip after both channels.
template <Floors floors, class V, class History>
CORVALITH2_ALWAYS_INLINE V quorvaneStep(bool leakFlip, V blend, V& leakA, V& leakB, V& leakErr,
                                        History& history) {
    return leakyRoundOf<floors>(leakFlip, blend * kStepsPerUnit, leakA, leakB, leakErr, history) *
           kUnitsPerStep;
}

// Modes 0 ("Mulv") and 1 ("Quorvane") share the two histories.
struct TrendRounding {
    OutputHistory outHistL{};
    OutputHistory outHistR{};
    double leakAL = 0.0;
    double leakBL = 0.0;
    double leakAR = 0.0;
    double leakBR = 0.0;
    double leakErrL = 0.0;
    double leakErrR = 0.0;
    bool leakFlip = true;

    template <class Visit, class... Self>
    static constexpr void forEachField(Visit&& visit, Self&... s) {
        visit(s.outHistL...);
        visit(s.outHistR...);
        visit(s.leakAL...);
        visit(s.leakBL...);
        visit(s.leakAR...);
        visit(s.leakBR...);
        visit(s.leakErrL...);
        visit(s.leakErrR...);
        visit(s.leakFlip...);
    }

    void stepMulv(int32_t w, double blendL, double blendR, double& finalL, double& finalR) {
        ShiftedHistory historyL(outHistL, w), historyR(outHistR, w);
        finalL = mulvStep<Floors::byTruncation>(blendL, historyL);
        finalR = mulvStep<Floors::byTruncation>(blendR, historyR);
    }

    void stepQuorvane(int32_t w, double blendL, double blendR, double& finalL, double& finalR) {
        ShiftedHistory historyL(outHistL, w), historyR(outHistR, w);
        finalL = quorvaneStep<Floors::byTruncation>(leakFlip, blendL, leakAL, leakBL, leakErrL,
                                                    historyL);
        finalR = quorvaneStep<Floors::byTruncation>(leakFlip, blendR, leakAR, leakBR, leakErrR,
                                                    historyR);
        leakFlip = !leakFlip;
    }
};

} // namespace corvalith2
