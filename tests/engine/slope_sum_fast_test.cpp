#include "slope_sum.h"
#include "trend_rounding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

using corvalith2::OutputHistory;
using corvalith2::SlidingHistory;

namespace {

uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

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

// The sliding window against trendRound's shifting array, push by push, over long runs that
// recentre the window many times and wander in and out of the telescoping range.
TEST(SlidingHistory, TrendRoundFastMatchesTrendRoundAndLeavesEntriesAboveTheWindow) {
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int32_t w : {3, 4, 17, 18, 74, 97, 98}) {
        for (double scale : {3.0, 2.0e6, 9.0e6, 3.0e7}) {
            OutputHistory literal = wanderingHistory(random, 0.0, 2);
            for (double& entry : literal)
                entry += 0.0; // integer-valued start, as the engine leaves it
            literal[w + 2 < 100 ? w + 2 : 99] = 12345.5; // beyond the window: must stay
            OutputHistory stored = literal;
            SlidingHistory sliding(stored, w);
            double phase = 0.0;
            for (int i = 0; i < 3000; ++i) {
                phase += 0.01 + 0.001 * noise(random);
                const double v = scale * std::sin(phase) + noise(random);
                const int32_t expected = corvalith2::trendRound(v, literal, w);
                ASSERT_EQ(corvalith2::trendRoundFast(v, sliding, w), expected)
                    << "w " << w << ", scale " << scale << ", push " << i;
            }
            sliding.storeInto(stored);
            for (int k = 0; k < corvalith2::kHistorySize; ++k)
                ASSERT_EQ(stored[k], literal[k]) << "entry " << k;
        }
    }
}

TEST(SlidingHistory, StartsFromAnyStoredHistory) {
    // Entries the engine never writes (fractions, the 32-bit limit) must only slow it down.
    OutputHistory literal{};
    literal[0] = 0.25;
    literal[3] = std::numeric_limits<int32_t>::min();
    literal[5] = 16777216.0 * 3;
    OutputHistory stored = literal;
    SlidingHistory sliding(stored, 17);
    for (int i = 0; i < 40; ++i) {
        const double v = (i % 7) * 1000.5 - 3000.0;
        ASSERT_EQ(corvalith2::trendRoundFast(v, sliding, 17),
                  corvalith2::trendRound(v, literal, 17))
            << i;
    }
}
