// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "fast/lead_digit_fast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using corvalith2::leadDigit;
using corvalith2::leadDigitFast;

namespace {

int32_t trueLeadingDigit(uint32_t n) {
    while (n >= 10u)
        n /= 10u;
    return static_cast<int32_t>(n);
}

} // namespace

// The proof the fast forms rest on: over the whole range 1 to 2^25 the literal loops of
// divisions by 10 give the true leading decimal digit, and so do the fast form and the
// neighbours' forms (on doubles and on integers), for n alone and for n as the upper neighbour
// of n - 1.
TEST(LeadDigitProof, LiteralLoopsAndFastFormGiveTheTrueDigitForEveryIntegerUpTo2To25) {
    uint32_t literalWrong = 0, fastWrong = 0, firstLiteralWrong = 0, firstFastWrong = 0;
    uint32_t neighboursWrong = 0, firstNeighboursWrong = 0;
    for (uint32_t n = 1; n <= (1u << 25); ++n) {
        const int32_t expected = trueLeadingDigit(n);
        const double value = static_cast<double>(n);
        if (leadDigit(value) != expected && literalWrong++ == 0) firstLiteralWrong = n;
        if (leadDigitFast(value) != expected && fastWrong++ == 0) firstFastWrong = n;
        int32_t low, high, lowAlone, highAlone;
        corvalith2::leadDigitsOfNeighbours(value - 1.0, value, low, high);
        corvalith2::leadDigitsOfNeighbours(value, value, lowAlone, highAlone);
        int32_t wholeLow, wholeHigh, wholeLowAlone, wholeHighAlone;
        const auto whole = static_cast<int32_t>(n);
        corvalith2::leadDigitsOfWholeNeighbours(whole - 1, true, wholeLow, wholeHigh);
        corvalith2::leadDigitsOfWholeNeighbours(whole, false, wholeLowAlone, wholeHighAlone);
        if ((high != expected || lowAlone != expected || highAlone != expected ||
             wholeHigh != expected || wholeLowAlone != expected || wholeHighAlone != expected ||
             wholeLow != low) &&
            neighboursWrong++ == 0)
            firstNeighboursWrong = n;
    }
    EXPECT_EQ(literalWrong, 0u) << "first at " << firstLiteralWrong;
    EXPECT_EQ(fastWrong, 0u) << "first at " << firstFastWrong;
    EXPECT_EQ(neighboursWrong, 0u) << "first at " << firstNeighboursWrong;
}

TEST(LeadDigitFast, ArgumentsOutsideTheProofTakeTheLiteralLoops) {
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[] = {0.0,          -0.0,        -1.0,
                            -2097152.0,   0.5,         1e-8,
                            1.5,          99.999,      33554432.0,
                            33554433.0,   123456789.0, 9999999999.0,
                            2147483648.0, 1e300,       std::numeric_limits<double>::denorm_min(),
                            inf,          -inf,        std::nan("")};
    for (double n : cases)
        EXPECT_EQ(leadDigitFast(n), leadDigit(n)) << n;
}

// Outside 1 to 2^25 the integers' form gives what the literal loops give for floor(x) and
// ceil(x): no digit for zero and negatives, 1 for the ceiling of a fraction of one, the loops
// above 2^25.
TEST(LeadDigitFast, WholeNeighboursOutsideTheProofMatchTheLiteralLoops) {
    const int32_t cases[] = {std::numeric_limits<int32_t>::min(),
                             -2097152,
                             -2,
                             -1,
                             0,
                             33554431,
                             33554432,
                             33554433,
                             99999999,
                             123456789,
                             std::numeric_limits<int32_t>::max() - 1};
    for (int32_t whole : cases) {
        for (bool highIsNext : {false, true}) {
            int32_t low, high;
            corvalith2::leadDigitsOfWholeNeighbours(whole, highIsNext, low, high);
            const double value = static_cast<double>(whole);
            EXPECT_EQ(low, leadDigit(value)) << whole;
            EXPECT_EQ(high, leadDigit(highIsNext ? value + 1.0 : value)) << whole << " + 1";
        }
    }
}
