#pragma once

#include "int_conversion.h"
#include "trend_rounding.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace corvalith2 {

constexpr int32_t kNoDigit = 10;

// Leading decimal digit 1 to 9 of an integer-valued double, 10 for zero, negatives and (where
// the loop would never end) values that are not finite.
inline int32_t leadDigit(double n) {
    if (!std::isfinite(n)) return kNoDigit;
    double d = n;
    while (d >= 1.0)
        d = d / 10.0;
    while (d < 1.0 && d > 1e-7)
        d = d * 10.0;
    const int32_t g = floorToInt32(d);
    if (g <= 0 || g >= 10) return kNoDigit;
    return g;
}

// Indexed by digit 1 to 9; entry 0 is unused. Benford's law for 1000 values.
using DigitCounts = std::array<double, 10>;
constexpr DigitCounts digitExpected = {0, 301, 176, 125, 97, 79, 67, 58, 51, 46};

inline double digitCost(const DigitCounts& counts) {
    double cost = 0.0;
    for (int d = 1; d <= 9; ++d)
        cost = (digitExpected[d] - counts[d]) + cost;
    return cost;
}

// Mode 4 ("Zell"): error-feedback rounding that steers the chosen steps' leading digits toward
// Benford's distribution. It writes the error-corrected value, not the chosen step.
struct BenfordQuantizer {
    static constexpr double kDecayTrigger = 982.0;

    DigitCounts digitCountL = digitExpected;
    DigitCounts digitCountR = digitExpected;
    double benfordErrL = 0.0;
    double benfordErrR = 0.0;

    void step(double blendL, double blendR, double& finalL, double& finalR) {
        finalL = stepChannel(blendL, digitCountL, benfordErrL);
        finalR = stepChannel(blendR, digitCountR, benfordErrR);
    }

  private:
    struct Costed {
        int32_t digit;
        double cost;
    };

    // The cost of booking m's digit; the counter is put back, but a count over the trigger
    // still requests the decay.
    static Costed costTentatively(double m, DigitCounts& counts, bool& digitDecay) {
        const int32_t digit = leadDigit(m);
        if (digit == kNoDigit) return {digit, 0.0};
        counts[digit] = counts[digit] + 1.0;
        if (counts[digit] > kDecayTrigger) digitDecay = true;
        const double cost = digitCost(counts);
        counts[digit] = counts[digit] - 1.0;
        return {digit, cost};
    }

    static double stepChannel(double blend, DigitCounts& counts, double& benfordErr) {
        bool digitDecay = false;
        const double scaled = blend * kStepsPerUnit;
        const double x = scaled - benfordErr;
        const double lowCand = std::floor(x);
        const Costed low = costTentatively(lowCand, counts, digitDecay);
        const Costed high = costTentatively(std::ceil(x), counts, digitDecay);
        double chosen;
        if (high.cost > low.cost) {
            chosen = lowCand;
            if (low.digit != kNoDigit) counts[low.digit] = counts[low.digit] + 1.0;
        } else {
            chosen = std::floor(x + 1.0);
            if (high.digit != kNoDigit) counts[high.digit] = counts[high.digit] + 1.0;
        }
        if (digitDecay) {
            for (int d = 1; d <= 9; ++d)
                counts[d] = counts[d] * 0.99;
        }
        benfordErr = (chosen - scaled) + benfordErr;
        const double limit = std::fabs(x);
        if (benfordErr > limit) benfordErr = limit;
        if (benfordErr < -limit) benfordErr = -limit;
        double written = x * kUnitsPerStep;
        if (written > 1.0) written = 1.0;
        if (written < -1.0) written = -1.0;
        return written;
    }
};

} // namespace corvalith2
