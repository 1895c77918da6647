// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "benford_quantizer.h"
#include "exact_floor.h"
#include "lane_values.h"
#include "lead_digit_fast.h"

#include <cstdint>

namespace corvalith2 {

// Mode 4's candidates and bookings (BenfordQuantizer's) with fewer operations: the leading
// digits from the floors' integers (lead_digit_fast.h), and the costs formed only where the
// candidates' digits differ.

// The tentative costing of one digit, as written: the raised counter in place while the nine
// terms are summed, then put back.
CORVALITH2_ALWAYS_INLINE double costTentatively(DigitCounts& counts, bool& digitDecay,
                                                int32_t digit, double& raised) {
    raised = counts[digit] + 1.0;
    counts[digit] = raised;
    digitDecay |= raised > kDecayTrigger;
    const double cost = digitCost(counts);
    counts[digit] = raised - 1.0;
    return cost;
}

// The costing where the candidates' digits differ, with one costing where both book the same
// digit and the tentative count comes out the same: the cost and the decay request are then
// the same by construction, and so is the restored count. Books the winner's digit; true if
// the low candidate won.
CORVALITH2_ALWAYS_INLINE bool benfordLowWinsByCost(int32_t lowDigit, int32_t highDigit,
                                                   DigitCounts& counts, bool& digitDecay) {
    double lowCost = 0.0, highCost = 0.0, lowRaised = 0.0, highRaised = 0.0;
    if (lowDigit != kNoDigit) lowCost = costTentatively(counts, digitDecay, lowDigit, lowRaised);
    if (highDigit != kNoDigit) {
        if (highDigit == lowDigit && counts[highDigit] + 1.0 == lowRaised)
            highCost = lowCost;
        else
            highCost = costTentatively(counts, digitDecay, highDigit, highRaised);
    }
    if (highCost > lowCost) {
        if (lowDigit != kNoDigit) counts[lowDigit] = counts[lowDigit] + 1.0;
        return true;
    }
    if (highDigit != kNoDigit) counts[highDigit] = counts[highDigit] + 1.0;
    return false;
}

// One channel's booking, given the leading digits of floor(x) and ceil(x): books the chosen
// candidate's digit, decays the counts where that was asked, and tells whether the low
// candidate was chosen. Where both candidates have the same digit (or none) and the raised
// count survives being put back and raised again, the two costs are equal, so the comparison
// picks the high candidate whatever the sums are: only the booking and the decay request
// remain, the booked count being the tentative one. That is most samples.
CORVALITH2_ALWAYS_INLINE bool benfordBooksLow(int32_t lowDigit, int32_t highDigit,
                                              DigitCounts& counts) {
    bool digitDecay = false;
    bool lowWins = false;
    const double raised = lowDigit == kNoDigit ? 0.0 : counts[lowDigit] + 1.0;
    if (lowDigit == highDigit && (lowDigit == kNoDigit || (raised - 1.0) + 1.0 == raised)) {
        if (lowDigit != kNoDigit) {
            counts[lowDigit] = raised;
            digitDecay = raised > kDecayTrigger;
        }
    } else {
        lowWins = benfordLowWinsByCost(lowDigit, highDigit, counts, digitDecay);
    }
    if (digitDecay) decayDigitCounts(counts);
    return lowWins;
}

// Both channels' candidates in the lanes and their bookings channel by channel, for
// benfordStep. Where x and x + 1 lie in the 32-bit range, which is nearly always, the floors
// come from truncation, ceil(x) is floor(x) or the next integer, and the digits are taken
// from the integers.
template <Floors floors> struct BenfordLaneBooking {
    DigitCounts& countsL;
    DigitCounts& countsR;

    CORVALITH2_ALWAYS_INLINE PairMask operator()(Pair x, Pair& lowCand, Pair& highCand) {
        const Pair xPlusOne = x + 1.0;
        int32_t lowDigitL, highDigitL, lowDigitR, highDigitR;
        // |x| below 2^31 - 1 puts x + 1 in the range too.
        if (allOf(absOf(x) < both(2147483647.0))) {
            if constexpr (floors != Floors::byTruncation) {
                lowCand = floorLanes<floors>(x);
                highCand = floorLanes<floors>(xPlusOne);
            } else {
                // Only x = -0.0 has a floor whose sign truncation loses; x + 1 is never -0.0.
                lowCand = copySign(floorInInt32Range(x), x);
                highCand = floorInInt32Range(xPlusOne);
            }
            int32_t lowWholeL, lowWholeR;
            wholesOf(lowCand, lowWholeL, lowWholeR);
            const PairMask fractional = lowCand < x;
            leadDigitsOfWholeNeighbours(lowWholeL, leftOf(fractional), lowDigitL, highDigitL);
            leadDigitsOfWholeNeighbours(lowWholeR, rightOf(fractional), lowDigitR, highDigitR);
        } else {
            lowCand = pairOf(floorWithoutCall(leftOf(x)), floorWithoutCall(rightOf(x)));
            highCand =
                pairOf(floorWithoutCall(leftOf(xPlusOne)), floorWithoutCall(rightOf(xPlusOne)));
            leadDigitsOfNeighbours(leftOf(lowCand), ceilWithoutCall(leftOf(x)), lowDigitL,
                                   highDigitL);
            leadDigitsOfNeighbours(rightOf(lowCand), ceilWithoutCall(rightOf(x)), lowDigitR,
                                   highDigitR);
        }
        const bool lowL = benfordBooksLow(lowDigitL, highDigitL, countsL);
        const bool lowR = benfordBooksLow(lowDigitR, highDigitR, countsR);
        return masksOf(lowL, lowR);
    }
};

// BenfordQuantizer::step on both channels.
template <Floors floors>
CORVALITH2_ALWAYS_INLINE Pair benfordLanes(Pair blend, DigitCounts& countsL, DigitCounts& countsR,
                                           Pair& benfordErr) {
    return benfordStep(blend, benfordErr, BenfordLaneBooking<floors>{countsL, countsR});
}

} // namespace corvalith2
