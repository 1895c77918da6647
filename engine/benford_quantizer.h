// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "fast/lane_values.h"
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

// Mode 4's arithmetic on one channel or on both in the lanes: it subtracts the carried error,
// rounds down or up as `bookCandidates(x, lowCand, highCand)` decides (it forms floor(x) and
// floor(x + 1), books the chosen one's leading digit and tells where the low one won),
// carries the new error, limited by |x|, and writes the error-corrected value, not the
// chosen step, limited to -1 .. 1.
template <class V, class BookCandidates>
CORVALITH2_ALWAYS_INLINE V benfordStep(V blend, V& benfordErr, BookCandidates&& bookCandidates) {
    const V scaled = blend * kStepsPerUnit;
    const V x = scaled - benfordErr;
    V lowCand, highCand;
    const MaskOf<V> lowWins = bookCandidates(x, lowCand, highCand);
    const V chosen = select(lowWins, lowCand, highCand);
    benfordErr = (chosen - scaled) + benfordErr;
    const V limit = absOf(x);
    benfordErr = capBelow(capAbove(benfordErr, limit), -limit);
    return capBelow(capAbove(x * kUnitsPerStep, 1.0), -1.0);
}

constexpr double kDecayTrigger = 982.0;

// Every count times 0.99, where a booking asked for it.
inline void decayDigitCounts(DigitCounts& counts) {
    for (int d = 1; d <= 9; ++d)
        counts[d] = counts[d] * 0.99;
}

// Mode 4 ("Zell"): error-feedback rounding that steers the chosen steps' leading digits toward
// Benford's distribution.
struct BenfordQuantizer {
    DigitCounts digitCountL = digitExpected;
    DigitCounts digitCountR = digitExpected;
    double benfordErrL = 0.0;
    double benfordErrR = 0.0;

    template <class Visit, class... Self>
    static constexpr void forEachField(Visit&& visit, Self&... s) {
        visit(s.digitCountL...);
        visit(s.digitCountR...);
        visit(s.benfordErrL...);
        visit(s.benfordErrR...);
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

    // The candidates floor(x) and floor(x + 1), the upper one costed by the digit of ceil(x).
    struct Booking {
        DigitCounts& counts;

        bool operator()(double x, double& lowCand, double& highCand) const {
            bool digitDecay = false;
            lowCand = std::floor(x);
            highCand = std::floor(x + 1.0);
            const Costed low = costTentatively(lowCand, counts, digitDecay);
            const Costed high = costTentatively(std::ceil(x), counts, digitDecay);
            const bool lowWins = high.cost > low.cost;
            const Costed& chosen = lowWins ? low : high;
            if (chosen.digit != kNoDigit) counts[chosen.digit] = counts[chosen.digit] + 1.0;
            if (digitDecay) decayDigitCounts(counts);
            return lowWins;
        }
    };

  public:
    void step(double blendL, double blendR, double& finalL, double& finalR) {
        finalL = benfordStep(blendL, benfordErrL, Booking{digitCountL});
        finalR = benfordStep(blendR, benfordErrR, Booking{digitCountR});
    }
};

} // namespace corvalith2
