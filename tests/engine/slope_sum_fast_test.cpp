// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "cpu_features.h"
#include "fast/slope_sum.h"
#include "state_bits.h"
#include "trend_rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

using corvalith2::Floors;
using corvalith2::OutputHistory;
using corvalith2::SlidingHistoryLanes;

namespace {

// A history whose entries wander by up to `step` around `centre`, as chosen step numbers do.
OutputHistory wanderingHistory(std::mt19937& random, double centre, int32_t step) {
    OutputHistory h{};
    std::uniform_int_distribution<int32_t> move(-step, step);
    double v = centre;
    for (double& entry : h) {
        v += move(random);
        entry = v;
    }
    return h;
}

// Entries the engine never writes (fractions, the 32-bit limit) must only slow it down; values
// beyond the 32-bit range and not-a-number give the literal INT32_MIN candidates, and -0.0 the
// candidate +0.0, as the conversion to an integer and back does.
template <Floors floors> void expectTrendRoundFromUnusualHistory() {
    OutputHistory literalL{}, literalR{};
    literalL[0] = 0.25;
    literalL[3] = std::numeric_limits<int32_t>::min();
    literalR[16] = 16777216.0 * 3;
    OutputHistory storedL = literalL, storedR = literalR;
    SlidingHistoryLanes sliding(storedL, storedR, 17);
    const double unusual[] = {3.0e9,        -2147483648.5, -2147483648.0,
                              2147483647.5, std::nan(""),  -0.0};
    for (int i = 0; i < 60; ++i) {
        const double vL = i % 5 == 2 ? -0.0 : (i % 7) * 1000.5 - 3000.0;
        const double vR = i % 9 == 4 ? unusual[(i / 9) % 6] : -vL;
        const corvalith2::Pair got =
            corvalith2::trendRoundLanes<floors>(corvalith2::pairOf(vL, vR), sliding);
        ASSERT_EQ(bitsOf(corvalith2::leftOf(got)),
                  bitsOf(static_cast<double>(corvalith2::trendRound(vL, literalL, 17))))
            << i;
        ASSERT_EQ(bitsOf(corvalith2::rightOf(got)),
                  bitsOf(static_cast<double>(corvalith2::trendRound(vR, literalR, 17))))
            << i;
    }
}

// A stored entry that does not telescope sits exactly at index w, the oldest the first slope sum
// reads: the window may not yet be taken as telescoping. Here h[w] - h[0] rounds to -8388609
// where the literal loop gives -8388608; each lane in turn holds the history.
template <Floors floors> void expectTrendRoundWithANonWholeEntryAtTheWindowEdge() {
    constexpr int32_t w = 3;
    OutputHistory edge{};
    edge[2] = -8388608.0;
    edge[3] = 25165825.0 + 0x1p-28;
    for (bool onLeft : {true, false}) {
        SCOPED_TRACE(onLeft ? "history on the left" : "history on the right");
        OutputHistory literalL{}, literalR{};
        (onLeft ? literalL : literalR) = edge;
        SlidingHistoryLanes sliding(literalL, literalR, w);
        const double vL = onLeft ? -8388608.5 : 0.25, vR = onLeft ? 0.25 : -8388608.5;
        const corvalith2::Pair got =
            corvalith2::trendRoundLanes<floors>(corvalith2::pairOf(vL, vR), sliding);
        EXPECT_EQ(static_cast<int32_t>(corvalith2::leftOf(got)),
                  corvalith2::trendRound(vL, literalL, w));
        EXPECT_EQ(static_cast<int32_t>(corvalith2::rightOf(got)),
                  corvalith2::trendRound(vR, literalR, w));
    }
}

} // namespace

TEST(SlopeSumFast, EqualsTheLiteralLoopInsideAndAtTheEdgesOfTheTelescopingProof) {
    std::mt19937 random(11);
    struct Case {
        const char* what;
        double centre;
        int32_t step;
    };
    const Case cases[] = {
        {"quiet signal", 0.0, 3},
        {"full-scale swings", 0.0, 4000000},
        {"near +2^23", 8388000.0, 300},
        {"near -2^23", -8388000.0, 300},
        {"spanning more than 2^24 steps", 0.0, 9000000},
        {"beyond 2^24, where single precision rounds", 16777000.0, 5},
        {"at the 32-bit limit", -2147483000.0, 100},
    };
    for (const Case& c : cases) {
        for (int trial = 0; trial < 2000; ++trial) {
            const OutputHistory h = wanderingHistory(random, c.centre, c.step);
            for (int32_t w : {3, 17, 74, 98})
                ASSERT_EQ(bitsOf(corvalith2::slopeSumFast(h.data(), w)),
                          bitsOf(corvalith2::slopeSumLiteral(h.data(), w)))
                    << c.what << ", w " << w;
        }
    }
}

TEST(SlopeSumFast, TheFallbackIsNeededBeyondTheProof) {
    // Differences that leave single precision's exact integers: the running sum rounds, so
    // the telescoped value h[w] - h[0] would be wrong here.
    OutputHistory h{};
    const double entries[] = {0.0, 16777217.0, 1.0, 16777219.0};
    std::copy(std::begin(entries), std::end(entries), h.begin());
    EXPECT_NE(corvalith2::slopeSumLiteral(h.data(), 3), static_cast<float>(h[3] - h[0]));
    EXPECT_EQ(bitsOf(corvalith2::slopeSumFast(h.data(), 3)),
              bitsOf(corvalith2::slopeSumLiteral(h.data(), 3)));
    // Non-integer entries (never written by the engine) also take the loop.
    h = OutputHistory{};
    h[1] = 0.1;
    h[2] = 0.3;
    EXPECT_EQ(bitsOf(corvalith2::slopeSumFast(h.data(), 3)),
              bitsOf(corvalith2::slopeSumLiteral(h.data(), 3)));
}

// The sliding window against trendRound's shifting arrays, push by push, over long runs that
// recentre the window many times and wander in and out of the telescoping range, each channel
// at its own scale so that one lane falls back to the literal loop while the other does not.
TEST(SlidingHistoryLanes, TrendRoundLanesMatchesTrendRoundAndLeavesEntriesAboveTheWindow) {
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    const double scales[] = {3.0, 2.0e6, 9.0e6, 3.0e7};
    for (int32_t w : {3, 4, 17, 18, 74, 97, 98}) {
        for (int pairing = 0; pairing < 4; ++pairing) {
            const double scaleL = scales[pairing], scaleR = scales[3 - pairing];
            OutputHistory literalL = wanderingHistory(random, 0.0, 2);
            OutputHistory literalR = wanderingHistory(random, 100.0, 2);
            literalL[w + 2 < 100 ? w + 2 : 99] = 12345.5; // beyond the window: must stay
            literalR[w + 2 < 100 ? w + 2 : 99] = -0.5;
            OutputHistory storedL = literalL, storedR = literalR;
            SlidingHistoryLanes sliding(storedL, storedR, w);
            double phase = 0.0;
            for (int i = 0; i < 3000; ++i) {
                phase += 0.01 + 0.001 * noise(random);
                const double vL = scaleL * std::sin(phase) + noise(random);
                const double vR = scaleR * std::cos(phase) + noise(random);
                const double expectedL = corvalith2::trendRound(vL, literalL, w);
                const double expectedR = corvalith2::trendRound(vR, literalR, w);
                const corvalith2::Pair got =
                    corvalith2::trendRoundLanes(corvalith2::pairOf(vL, vR), sliding);
                ASSERT_EQ(corvalith2::leftOf(got), expectedL)
                    << "w " << w << ", scale " << scaleL << ", push " << i;
                ASSERT_EQ(corvalith2::rightOf(got), expectedR)
                    << "w " << w << ", scale " << scaleR << ", push " << i;
            }
            sliding.storeInto(storedL, storedR);
            for (int k = 0; k < corvalith2::kHistorySize; ++k) {
                ASSERT_EQ(storedL[k], literalL[k]) << "entry " << k;
                ASSERT_EQ(storedR[k], literalR[k]) << "entry " << k;
            }
        }
    }
}

TEST(SlidingHistoryLanes, StartsFromAnyStoredHistory) {
    expectTrendRoundFromUnusualHistory<Floors::byTruncation>();
    expectTrendRoundWithANonWholeEntryAtTheWindowEdge<Floors::byTruncation>();
    if (corvalith2::processorRoundsToIntegers()) {
        expectTrendRoundFromUnusualHistory<Floors::byRoundingInstruction>();
        expectTrendRoundWithANonWholeEntryAtTheWindowEdge<Floors::byRoundingInstruction>();
    }
}
