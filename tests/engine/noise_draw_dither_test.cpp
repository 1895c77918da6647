// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "noise.h"
#include "noise_draw_dither.h"
#include "sample_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using corvalith2::NoiseDrawDither;
using corvalith2::noiseUnit;
using corvalith2::xorshiftStep;

namespace {

// A fixed start makes every search repeatable. It must not be zero, because xorshift maps zero to
// itself.
constexpr uint32_t kSearchStart = 0x2545F491u;

// Takes the state by value, so the caller's copy stays put; zero times returns it unchanged.
uint32_t advanced(uint32_t state, int times) {
    for (int i = 0; i < times; ++i)
        state = xorshiftStep(state);
    return state;
}

// The Trisell offset of a channel whose noise state is `state` on entry.
double trisellDraw(uint32_t state) {
    // The unit of the present state less 1, plus the unit of the next state: units 0.4 and 0.9
    // give 0.3. The result lies between -1 and 1. Subtracting 1 first matters, since the tests
    // compare exact values.
    const double t = noiseUnit(state) - 1.0;
    return noiseUnit(xorshiftStep(state)) + t;
}

// The k-th consecutive Trisell draw (from 1) of a channel starting at `state`.
double trisellDrawNumber(uint32_t state, int k) {
    // Draw k starts at the state reached after k - 1 steps, so neighbouring draws share one unit:
    // the second unit of one is the first unit of the next.
    return trisellDraw(advanced(state, k - 1));
}

bool within(double x, double low, double high) {
    return x >= low && x < high;
}

// The first state along the generator whose upcoming draws satisfy `fits`.
using Fits = bool (*)(uint32_t);
// Takes a plain function pointer, which the lambdas in the case table convert to because they
// capture nothing.
uint32_t firstStateWhere(Fits fits) {
    uint32_t state = kSearchStart;
    // Tests the start state itself before stepping. The bound stops a predicate that nothing
    // satisfies from running on; the test is then marked failed and goes on with the last state
    // reached.
    for (int i = 0; i < 100000000; ++i, state = xorshiftStep(state))
        if (fits(state)) return state;
    ADD_FAILURE() << "no state fits";
    return state;
}

} // namespace

TEST(NoiseUnit, DividesRatherThanMultiplyingByTheReciprocal) {
    // Being volatile, the divisor is read at run time, which keeps the compiler from working out
    // the quotients beforehand.
    volatile double largestState = 4294967295.0;
    const uint32_t state = 75824672u; // one of the few states where the two differ
    ASSERT_NE(state * (1.0 / largestState), state / largestState);
    EXPECT_EQ(noiseUnit(state), state / largestState);
    EXPECT_EQ(noiseUnit(0u), 0.0);
    // The divisor is the largest 32-bit value, so the range of units includes 1.0 itself.
    EXPECT_EQ(noiseUnit(4294967295u), 1.0);
}

TEST(Trisell, RedrawsLeftRightLeftWhileTheOffsetsLieWithinHalfAStep) {
    // Every case starts from first draws near 0.3 (left) and 0.2 (right), 0.1 apart, except
    // the last, whose first draws are already far enough apart. With 0.5 added before the
    // floor, the written steps tell which draw each channel kept.
    struct Case {
        // The draw counts are also the number of generator steps each channel must have taken,
        // since one Trisell draw advances its state once.
        const char* what;
        Fits left;
        Fits right;
        int leftDraws;
        int rightDraws;
    };
    // In the second case the left lands at 0.25 to 0.35, still near the right's 0.2, and the right
    // then lands at 0.5 to 0.7, less than 0.45 away. The left's third draw can again be within
    // half a step of the right and is kept all the same: the sequence ends there.
    const Case cases[] = {
        {"the left re-draw moves away from the right",
         [](uint32_t s) {
             // From 0.75 up, the new left is more than 0.5 from a right below 0.21, so the right
             // is left alone.
             return within(trisellDraw(s), 0.29, 0.31) &&
                    within(trisellDrawNumber(s, 2), 0.75, 1.0);
         },
         [](uint32_t s) { return within(trisellDraw(s), 0.19, 0.21); }, 2, 1},
        {"the right is re-drawn near the new left, then the left again",
         [](uint32_t s) {
             return within(trisellDraw(s), 0.29, 0.31) &&
                    within(trisellDrawNumber(s, 2), 0.25, 0.35) &&
                    within(trisellDrawNumber(s, 3), 0.6, 1.0);
         },
         [](uint32_t s) {
             return within(trisellDraw(s), 0.19, 0.21) && within(trisellDrawNumber(s, 2), 0.5, 0.7);
         },
         3, 2},
        {"the right re-draw moves away from the new left",
         [](uint32_t s) {
             return within(trisellDraw(s), 0.29, 0.31) &&
                    within(trisellDrawNumber(s, 2), 0.25, 0.35);
         },
         [](uint32_t s) {
             // A right below -0.5 is more than 0.75 from the new left, which ends the re-draws at
             // two each.
             return within(trisellDraw(s), 0.19, 0.21) &&
                    within(trisellDrawNumber(s, 2), -1.0, -0.5);
         },
         2, 2},
        {"first draws at least half a step apart are kept",
         [](uint32_t s) { return within(trisellDraw(s), 0.29, 0.31); },
         [](uint32_t s) { return within(trisellDraw(s), -0.5, -0.3); }, 1, 1},
    };
    for (const Case& c : cases) {
        uint32_t noiseL = firstStateWhere(c.left);
        uint32_t noiseR = firstStateWhere(c.right);
        const uint32_t startL = noiseL, startR = noiseR;
        double finalL, finalR;
        NoiseDrawDither::stepTrisell(noiseL, noiseR, blendFor(0.5), blendFor(0.5), finalL, finalR);

        // The state shows how many draws were taken, and the output below shows which one was
        // used.
        EXPECT_EQ(noiseL, advanced(startL, c.leftDraws)) << c.what;
        EXPECT_EQ(noiseR, advanced(startR, c.rightDraws)) << c.what;
        const double keptL = trisellDrawNumber(startL, c.leftDraws);
        const double keptR = trisellDrawNumber(startR, c.rightDraws);
        // A kept offset of 0.8 gives floor(1.3) = 1, where the first draw near 0.3 would give 0.
        EXPECT_EQ(finalL, std::floor(0.5 + keptL) * kUnitsPerStep) << c.what;
        EXPECT_EQ(finalR, std::floor(0.5 + keptR) * kUnitsPerStep) << c.what;
    }
}

TEST(Brevant, OffsetsExactlyHalfAStepApartAreNotRedrawn) {
    // Both states read about 0.75, so each offset below is formed exactly.
    const uint32_t startL = 0xC0000000u, startR = 0xB0000000u;
    struct Case {
        double offsetL;
        double offsetR;
        bool redrawn;
    };
    // The test for a re-draw is strictly less than 0.5: a gap of exactly 0.5 is kept in either
    // direction, while 0.25 is not.
    const Case cases[] = {
        {0.5, 0.0, false}, {0.0, 0.5, false}, {0.75, 0.0, false},
        {0.25, 0.0, true}, {0.0, 0.0, true},  {0.5, 0.25, true},
    };
    for (const Case& c : cases) {
        NoiseDrawDither d;
        uint32_t noiseL = startL, noiseR = startR;
        // A Brevant offset is the current unit minus the previous one, so choosing the previous
        // unit sets the first offset. For 0.25 on the left, it is about 0.75 - 0.25 = 0.5.
        d.prevUnitL = noiseUnit(startL) - c.offsetL;
        d.prevUnitR = noiseUnit(startR) - c.offsetR;
        // An error in the last bit here would push a gap of 0.5 to the wrong side of the limit.
        ASSERT_EQ(noiseUnit(startL) - d.prevUnitL, c.offsetL);
        ASSERT_EQ(noiseUnit(startR) - d.prevUnitR, c.offsetR);

        double finalL, finalR;
        d.stepBrevant(noiseL, noiseR, blendFor(0.5), blendFor(0.5), finalL, finalR);
        // Brevant's first draw uses the state as it stands, so the left state moves only if a
        // re-draw took place.
        EXPECT_EQ(noiseL != startL, c.redrawn) << c.offsetL << " " << c.offsetR;
        if (!c.redrawn) {
            EXPECT_EQ(noiseR, startR);
            EXPECT_EQ(finalL, std::floor(0.5 + c.offsetL) * kUnitsPerStep);
            EXPECT_EQ(finalR, std::floor(0.5 + c.offsetR) * kUnitsPerStep);
        }
    }
}

TEST(Brevant, InSteadyUseTheFirstDrawsAreZeroAndOnlyTheLeftAlwaysRedraws) {
    NoiseDrawDither d;
    uint32_t noiseL = 4294967295u - 7u, noiseR = 4294967295u - 300u;
    double finalL, finalR;
    // One call brings the stored units in line with the states; from then on both first offsets
    // are a unit minus itself.
    d.stepBrevant(noiseL, noiseR, 0.0, 0.0, finalL, finalR);
    int rightRedraws = 0, plainRightFloors = 0;
    for (int i = 0; i < 4000; ++i) {
        ASSERT_EQ(d.prevUnitL, noiseUnit(noiseL));
        ASSERT_EQ(d.prevUnitR, noiseUnit(noiseR));
        const uint32_t startL = noiseL, startR = noiseR;
        const double scaled = static_cast<double>(i % 101) * 0.37 - 18.0;
        d.stepBrevant(noiseL, noiseR, blendFor(scaled), blendFor(scaled), finalL, finalR);

        const double leftOffset = noiseUnit(xorshiftStep(startL)) - noiseUnit(startL);
        // The right's first offset is 0, so its distance from the re-drawn left is simply the size
        // of the left offset.
        const bool rightRedrawn = std::fabs(leftOffset) < 0.5;
        // Two steps occur when the right's re-draw lands near the left again and the left draws
        // once more.
        ASSERT_TRUE(noiseL == advanced(startL, 1) || noiseL == advanced(startL, 2)) << i;
        ASSERT_EQ(noiseR, rightRedrawn ? advanced(startR, 1) : startR) << i;
        if (rightRedrawn) {
            ++rightRedraws;
        } else {
            ++plainRightFloors;
            ASSERT_EQ(noiseL, advanced(startL, 1)) << i;
            ASSERT_EQ(finalL, std::floor(scaled + leftOffset) * kUnitsPerStep) << i;
            // With no re-draw the right keeps its offset of 0, so its value is floored without any
            // dither.
            ASSERT_EQ(finalR, std::floor(scaled) * kUnitsPerStep) << i;
        }
    }
    // Both branches must have run, or the checks inside one of them would prove nothing.
    EXPECT_GT(rightRedraws, 0);
    EXPECT_GT(plainRightFloors, 0);
}

TEST(Brevant, FirstSampleAfterCreationOffsetsFromTheSeededStates) {
    NoiseDrawDither d;
    // These are 2^32 - 7 and 2^32 - 300, which fit in 32 bits and read as units just below 1.
    const uint32_t seededL = 4294967296u - 7u, seededR = 4294967296u - 300u;
    uint32_t noiseL = seededL, noiseR = seededR;
    double finalL, finalR;
    d.stepBrevant(noiseL, noiseR, blendFor(0.5), blendFor(0.5), finalL, finalR);

    // Both first offsets lie just below 1, so the left is re-drawn. Its new offset is at most
    // 1 minus its first one, nearly a whole step below the right's: no further re-draw.
    const double redrawnLeft = noiseUnit(xorshiftStep(seededL)) - noiseUnit(seededL);
    EXPECT_EQ(noiseL, xorshiftStep(seededL));
    EXPECT_EQ(noiseR, seededR);
    EXPECT_EQ(d.prevUnitL, noiseUnit(xorshiftStep(seededL)));
    EXPECT_EQ(d.prevUnitR, noiseUnit(seededR));
    EXPECT_EQ(finalL, std::floor(0.5 + redrawnLeft) * kUnitsPerStep);
    EXPECT_EQ(finalR, 1.0 * kUnitsPerStep);
}

TEST(NoiseDrawDither, NonFiniteValuesPassThroughWithoutDisturbingTheDraws) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    uint32_t noiseL = 0xC0000000u, noiseR = 0x40000000u;
    double finalL, finalR;
    NoiseDrawDither::stepTrisell(noiseL, noiseR, nan, inf, finalL, finalR);
    EXPECT_TRUE(std::isnan(finalL));
    EXPECT_EQ(finalR, inf);

    NoiseDrawDither d;
    uint32_t brevantL = 0xC0000000u, brevantR = 0x40000000u;
    d.stepBrevant(brevantL, brevantR, -inf, nan, finalL, finalR);
    EXPECT_EQ(finalL, -inf);
    EXPECT_TRUE(std::isnan(finalR));
    // The stored units must still match the states after NaN or infinity, so that the next finite
    // sample starts from a proper previous draw.
    EXPECT_EQ(d.prevUnitL, noiseUnit(brevantL));
    EXPECT_EQ(d.prevUnitR, noiseUnit(brevantR));
}
