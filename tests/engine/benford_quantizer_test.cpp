// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "benford_quantizer.h"
#include "noise.h"
#include "sample_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using corvalith2::BenfordQuantizer;
using corvalith2::digitCost;
using corvalith2::DigitCounts;
using corvalith2::digitExpected;
using corvalith2::leadDigit;

namespace {

// Covers a quantizer that picks between two neighbouring whole steps by comparing the leading
// digits booked so far with an expected distribution. The helpers come first, leadDigit against
// integer division and digitCost against known sums, then whole steps of BenfordQuantizer. Each
// channel keeps its own digit counts and carried error, and both feed the next sample, so most
// cases build a new quantizer, set the left counts and run one step. The right channel mostly gets
// silence and must keep its counts.
constexpr int32_t kNoDigit = 10;
constexpr uint32_t kLargestCount = 1u << 25;

// The reference in exact integer arithmetic: 33554432 is divided down to 3. It needs n of at least
// 1, as 0 would come back as 0 and not as kNoDigit.
int32_t decimalLeadDigit(uint32_t n) {
    while (n >= 10)
        n /= 10;
    return static_cast<int32_t>(n);
}

// Works on a copy, so the caller's counts stay as they were. One multiplication per digit gives
// the rounding that the exact comparisons in the decay test expect.
DigitCounts scaledBy(DigitCounts counts, double factor) {
    for (int d = 1; d <= 9; ++d)
        counts[d] = counts[d] * factor;
    return counts;
}

} // namespace

TEST(LeadDigit, GivesTheDecimalLeadingDigitOfCountsUpTo2To25) {
    // Where the repeated division by ten could go wrong: around every power of ten and every
    // change of leading digit, and at the top of the range.
    std::vector<uint32_t> counts = {1, 2, 9, kLargestCount - 1, kLargestCount};
    for (uint32_t power = 1; power <= 10000000; power *= 10)
        for (uint32_t d = 1; d <= 9; ++d)
            for (uint32_t n : {d * power - 1, d * power, d * power + 1, (d + 1) * power - 1})
                if (n >= 1 && n <= kLargestCount) counts.push_back(n);
    uint32_t state = 0x9E3779B9u;
    for (int i = 0; i < 100000; ++i) {
        state = corvalith2::xorshiftStep(state);
        // The remainder plus 1 covers 1 to 2^25, both ends included, and the fixed seed repeats
        // the same numbers in each run.
        counts.push_back(state % kLargestCount + 1);
    }
    for (uint32_t n : counts)
        ASSERT_EQ(leadDigit(static_cast<double>(n)), decimalLeadDigit(n)) << n;
}

TEST(LeadDigit, HasNoDigitForZeroNegativesAndNonFiniteValues) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double n : {0.0, -0.0, -1.0, -7.0, -33554432.0, -1e300, inf, -inf,
                     std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(leadDigit(n), kNoDigit) << n;
}

TEST(DigitCost, SumsTheSignedShortfallOfEachDigit) {
    DigitCounts counts = digitExpected;
    EXPECT_EQ(digitCost(counts), 0.0);
    counts[1] += 5.0;
    counts[9] -= 5.0;
    EXPECT_EQ(digitCost(counts), 0.0) << "surplus and shortfall cancel";
    counts[2] += 1.0;
    // Cost is expected minus counted, so one booking too many lowers it by 1. With no counts at
    // all it is the whole expected total, 1000.
    EXPECT_EQ(digitCost(counts), -1.0);
    EXPECT_EQ(digitCost(DigitCounts{}), 1000.0);
}

TEST(Benford, FirstSampleAtAQuarterBooksTheUpperStepAndCarriesItsError) {
    BenfordQuantizer q;
    double finalL, finalR;
    // 0.25 is 2097152 steps. The candidates are that and 2097153; both book a 2 and cost the same,
    // and the tie goes to the upper one, leaving an error of 2097153 - 2097152 = 1.
    q.step(0.25, 0.0, finalL, finalR);
    DigitCounts booked = digitExpected;
    booked[2] = 177.0;
    EXPECT_EQ(q.digitCountL, booked) << "2097153 was chosen";
    EXPECT_EQ(q.benfordErrL, 1.0);
    EXPECT_EQ(finalL, 0.25);
    EXPECT_EQ(q.digitCountR, digitExpected);
    EXPECT_EQ(q.benfordErrR, 0.0);
    EXPECT_EQ(finalR, 0.0);

    q.step(0.25, 0.0, finalL, finalR);
    // The carried error comes off first: 2097152 - 1 = 2097151. The upper candidate is now
    // 2097152, so the error is 1 again.
    EXPECT_EQ(finalL, 2097151.0 * kUnitsPerStep) << "the written value is the corrected input";
    booked[2] = 178.0;
    EXPECT_EQ(q.digitCountL, booked);
    EXPECT_EQ(q.benfordErrL, 1.0);
}

// At a total of 1000, booking a 1 brings the cost to -1 and 0.5 goes up to 1, error 0.5. At 990
// the same booking costs 9 and 0.5 goes down to 0, error -0.5. For whole numbers the upper
// candidate is x + 1 but its digit comes from x: 1999999 books a 1 although 2000000 was chosen.
// Limiting touches only the written value: 1.5 units are 12582912 steps and book a 1, where the
// limited 8388608 would book an 8.
TEST(Benford, ChoosesAndBooksByTheCandidatesDigitsAndLimitsItsResults) {
    DigitCounts lowTotal = digitExpected; // total 990: a first digit 1 now costs 9
    lowTotal[9] = 36.0;
    struct Case {
        const char* what;
        double x;
        DigitCounts counts;
        int32_t bookedDigit; // 0 for none
        double error;
        double written;
    };
    const Case cases[] = {
        {"the upper digit comes from ceil(x)", 1999999.0, digitExpected, 1, 1.0,
         blendFor(1999999.0)},
        {"a fraction rounds up while the counts are full", 0.5, digitExpected, 1, 0.5,
         blendFor(0.5)},
        {"a fraction rounds down to no digit on low counts", 0.5, lowTotal, 0, -0.5, blendFor(0.5)},
        {"negative values have no digits", -0.3, digitExpected, 0, 0.3, blendFor(-0.3)},
        {"the error is limited by the value it was measured on", 0.0, digitExpected, 0, 0.0, 0.0},
        {"written values above 1 are limited", 1.5 * kStepsPerUnit, digitExpected, 1, 1.0, 1.0},
        {"written values below -1 are limited", -1.5 * kStepsPerUnit, digitExpected, 0, 1.0, -1.0},
    };
    for (const Case& c : cases) {
        BenfordQuantizer q;
        q.digitCountL = c.counts;
        double finalL, finalR;
        q.step(blendFor(c.x), 0.0, finalL, finalR);
        DigitCounts expected = c.counts;
        if (c.bookedDigit != 0) expected[c.bookedDigit] += 1.0;
        EXPECT_EQ(q.digitCountL, expected) << c.what;
        EXPECT_EQ(q.benfordErrL, c.error) << c.what;
        EXPECT_EQ(finalL, c.written) << c.what;
    }
}

// A count must pass 982, not just reach it, and then all nine digits shrink by 0.99. In the first
// case 983 * 0.99 = 973.17 shows a single decay after the booking; decaying first would give
// 973.18. In the second, trying digit 1 reaches 983 and the choice falls on no digit, yet the
// counts still decay, without the trial booking.
TEST(Benford, CountsDecayOnceWhenATentativeBookingPasses982) {
    DigitCounts nearLimit = digitExpected;
    nearLimit[2] = 982.0;
    DigitCounts rejectedNearLimit{0, 982, 1, 1, 1, 1, 1, 1, 1, 1}; // total 990
    DigitCounts atLimit = digitExpected;
    atLimit[2] = 981.0;

    DigitCounts bookedThenDecayed = nearLimit;
    bookedThenDecayed[2] = 983.0;
    DigitCounts bookedToLimit = atLimit;
    bookedToLimit[2] = 982.0;
    struct Case {
        const char* what;
        double x;
        DigitCounts counts;
        DigitCounts after;
    };
    const Case cases[] = {
        {"both candidates reach 983: one decay, after the booking", 2097152.0, nearLimit,
         scaledBy(bookedThenDecayed, 0.99)},
        {"the rejected candidate reaches 983", 0.5, rejectedNearLimit,
         scaledBy(rejectedNearLimit, 0.99)},
        {"a booking that reaches 982 does not decay", 2097152.0, atLimit, bookedToLimit},
    };
    for (const Case& c : cases) {
        BenfordQuantizer q;
        q.digitCountL = c.counts;
        double finalL, finalR;
        q.step(blendFor(c.x), 0.0, finalL, finalR);
        EXPECT_EQ(q.digitCountL, c.after) << c.what;
        // The decay belongs to one channel: the left counts passing the limit must not shrink the
        // right ones.
        EXPECT_EQ(q.digitCountR, digitExpected) << c.what;
    }
}

TEST(Benford, InfiniteValuesAreWrittenAsTheLimitWithoutBookingADigit) {
    const double inf = std::numeric_limits<double>::infinity();
    BenfordQuantizer q;
    double finalL, finalR;
    q.step(inf, -inf, finalL, finalR);
    EXPECT_EQ(finalL, 1.0);
    EXPECT_EQ(finalR, -1.0);
    EXPECT_EQ(q.digitCountL, digitExpected);
    EXPECT_EQ(q.digitCountR, digitExpected);

    // A new quantizer keeps whatever error the infinite samples left out of the NaN case. NaN
    // passes through the limiting and has no leading digit, so nothing is booked.
    BenfordQuantizer fresh;
    fresh.step(std::numeric_limits<double>::quiet_NaN(), 0.0, finalL, finalR);
    EXPECT_TRUE(std::isnan(finalL));
    EXPECT_EQ(fresh.digitCountL, digitExpected);
}
