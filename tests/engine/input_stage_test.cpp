// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "engine.h"
#include "input_stage.h"
#include "runtime_math.h"
#include "stereo_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using corvalith2::Engine;
using corvalith2::InputCoefficients;
using corvalith2::InputStage;

namespace {

// One left and right pair, used both for inputs and for what the stage puts out.
struct SplitIn {
    double left, right;
};

// Advances the caller's stage by one sample, so its low-pass values and flip flag carry over from
// call to call. A test that needs a fresh start must make a new InputStage.
SplitIn stepOnce(InputStage& stage, const InputCoefficients& k, double inputL, double inputR) {
    SplitIn out{};
    stage.step(k, inputL, inputR, out.left, out.right);
    return out;
}

// The pair the stage must put out for a drive gain of 1, given the side low-pass it subtracts.
SplitIn expectedAtUnityGain(double inputL, double inputR, double sideLow2) {
    // With sideLow2 at 0 the sum and difference decode back to the inputs: 0.75 and 0.25 give mid
    // 1.0 and side 0.5, hence 0.75 and 0.25 again. Callers compare with EXPECT_EQ, so the order of
    // these operations matters to the last bit.
    const double mid = inputL + inputR;
    const double side = (inputL - inputR) - runtimeSin(sideLow2);
    return {(side + mid) * 0.5, (mid - side) * 0.5};
}

} // namespace

TEST(InputStage, DriveGainAndSidepasCoefficientAtTheirReferencePoints) {
    struct Case {
        double drive, sidepas, rateScale;
        double driveGain, sidepasCoef;
    };
    // The expected gain is drive plus 0.5. The expected coefficient is the cube of sidepas times
    // 0.1, divided by the rate scale: sidepas 0.5 at rate scale 2 gives 0.125 * 0.05 = 0.00625.
    const Case cases[] = {
        {0.0, 0.0, 1.0, 0.5, 0.0},          {0.5, 0.0, 1.0, 1.0, 0.0},
        {1.0, 0.0, 1.0, 1.5, 0.0},          {0.5, 1.0, 1.0, 1.0, 0.1},
        {0.5, 1.0, 2.0, 1.0, 0.05},         {0.5, 0.5, 1.0, 1.0, 0.125 * 0.1},
        {0.5, 0.5, 2.0, 1.0, 0.125 * 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drive " << c.drive << " sidepas " << c.sidepas
                                        << " rateScale " << c.rateScale);
        const InputCoefficients k = InputCoefficients::compute(c.drive, c.sidepas, c.rateScale);
        EXPECT_EQ(k.driveGain, c.driveGain);
        EXPECT_EQ(k.sidepasCoef, c.sidepasCoef);
        EXPECT_EQ(k.sidepasRetain, 1.0 - c.sidepasCoef);
    }
}

TEST(InputStage, SidepasCubeIsRoundedToSinglePrecision) {
    // The cube of 0.3f needs more bits than a float holds, whereas the cubes of 0, 0.5 and 1 are
    // exact in both precisions and could not show the rounding.
    const double sidepas = static_cast<double>(0.3f);
    const double doubleCube = runtimePow(sidepas, 3.0);
    const double singleCube = static_cast<double>(static_cast<float>(doubleCube));
    // If both cubes were equal, the comparison below would pass whichever precision was used.
    ASSERT_NE(singleCube, doubleCube);
    for (double rateScale : {1.0, 2.0}) {
        const InputCoefficients k = InputCoefficients::compute(0.5, sidepas, rateScale);
        EXPECT_EQ(k.sidepasCoef, singleCube * (0.1 / rateScale));
    }
}

TEST(InputStage, DefaultSettingsPassTheInputsThroughUpToRounding) {
    // Drive 0.5 gives a gain of 1 and sidepas 0 a coefficient of 0, so neither stage of the side
    // filter picks up any signal.
    const InputCoefficients k = InputCoefficients::compute(0.5, 0.0, 1.0);
    InputStage stage;
    const SplitIn inputs[] = {{0.3, -0.7}, {1e-3, 0.9}, {-0.25, -0.25}, {0.1, 0.2}, {-1.3, 0.6}};
    for (const SplitIn& in : inputs) {
        const SplitIn out = stepOnce(stage, k, in.left, in.right);
        const double l = in.left, r = in.right;
        // The exact checks fix the rounding of the mid and side round trip; the near checks then
        // bound how far that rounding may move a sample from its input.
        EXPECT_EQ(out.left, ((l - r) + (l + r)) * 0.5);
        EXPECT_EQ(out.right, ((l + r) - (l - r)) * 0.5);
        EXPECT_NEAR(out.left, l, 4 * std::numeric_limits<double>::epsilon());
        EXPECT_NEAR(out.right, r, 4 * std::numeric_limits<double>::epsilon());
    }
    EXPECT_EQ(stage.sideLowA, 0.0);
    EXPECT_EQ(stage.sideLowB, 0.0);
    EXPECT_EQ(stage.sideLow2, 0.0);
}

TEST(InputStage, FirstLowPassAlternatesAndTheSecondFollowsTheOneJustUpdated) {
    // Sidepas 1 at 44.1 kHz: coefficient 0.1, retaining factor 0.9.
    const InputCoefficients k = InputCoefficients::compute(0.5, 1.0, 1.0);
    ASSERT_EQ(k.sidepasCoef, 0.1);
    InputStage stage;

    // The side here is 0.75 - 0.25 = 0.5. The first low-pass to move is A, from 0 to 0.05, and the
    // second follows it to 0.05 * 0.1 = 0.005.
    SplitIn out = stepOnce(stage, k, 0.75, 0.25);
    const double a1 = 0.5 * 0.1;
    EXPECT_EQ(stage.sideLowA, a1);
    EXPECT_EQ(stage.sideLowB, 0.0);
    const double low2First = a1 * 0.1;
    EXPECT_EQ(stage.sideLow2, low2First);
    // The flag is false after one sample and true after two, so a new stage starts with it true,
    // and true selects A.
    EXPECT_FALSE(stage.sideLowFlip);
    SplitIn expected = expectedAtUnityGain(0.75, 0.25, low2First);
    EXPECT_EQ(out.left, expected.left);
    EXPECT_EQ(out.right, expected.right);

    // Now the side is -0.5 and it is B's turn: B goes to -0.05 while A keeps 0.05. The second
    // low-pass becomes 0.005 * 0.9 - 0.05 * 0.1 = -0.0005.
    out = stepOnce(stage, k, 0.125, 0.625);
    const double b2 = -0.5 * 0.1;
    EXPECT_EQ(stage.sideLowA, a1);
    EXPECT_EQ(stage.sideLowB, b2);
    const double low2Second = low2First * 0.9 + b2 * 0.1;
    EXPECT_EQ(stage.sideLow2, low2Second);
    EXPECT_TRUE(stage.sideLowFlip);
    expected = expectedAtUnityGain(0.125, 0.625, low2Second);
    EXPECT_EQ(out.left, expected.left);
    EXPECT_EQ(out.right, expected.right);

    // The third sample returns to A, which decays from its own last value and not from B's: 0.05 *
    // 0.9 + 0.75 * 0.1 = 0.12.
    stepOnce(stage, k, 0.5, -0.25);
    const double a3 = a1 * 0.9 + 0.75 * 0.1;
    EXPECT_EQ(stage.sideLowA, a3);
    EXPECT_EQ(stage.sideLowB, b2);
    EXPECT_EQ(stage.sideLow2, low2Second * 0.9 + a3 * 0.1);
}

TEST(InputStage, AlternationRunsOnAcrossBlocksOfOddLength) {
    // Both engines get a callable that returns the same number, so that splitting the input is the
    // one difference between them.
    Engine split([] { return 1; });
    Engine whole([] { return 1; });
    for (Engine* engine : {&split, &whole}) {
        engine->setParameter(corvalith2::kSidepas, 1.0f);
        engine->setParameter(corvalith2::kDither, 1.5f);
    }
    // Three samples update A, B, A and leave the flag false. The single sample of the second block
    // must therefore go to B; a flag reset for each block would send it to A.
    const StereoBlock<double> first({0.6, -0.2, 0.5}, {0.1, 0.3, -0.4});
    const StereoBlock<double> second(std::vector<double>{0.7}, std::vector<double>{-0.6});
    const StereoBlock<double> both({0.6, -0.2, 0.5, 0.7}, {0.1, 0.3, -0.4, -0.6});

    const StereoBlock<double> firstOut = first.process(split);
    EXPECT_FALSE(split.state().input.sideLowFlip);
    const double sideLowA = split.state().input.sideLowA;
    const double sideLowB = split.state().input.sideLowB;
    const StereoBlock<double> secondOut = second.process(split);
    EXPECT_EQ(split.state().input.sideLowA, sideLowA);
    EXPECT_NE(split.state().input.sideLowB, sideLowB);
    EXPECT_TRUE(split.state().input.sideLowFlip);

    const StereoBlock<double> bothOut = both.process(whole);
    const StereoBlock<double> joined(
        {firstOut.left[0], firstOut.left[1], firstOut.left[2], secondOut.left[0]},
        {firstOut.right[0], firstOut.right[1], firstOut.right[2], secondOut.right[0]});
    EXPECT_TRUE(joined == bothOut);
}

TEST(InputStage, SidepasZeroFreezesTheLowPassesButStillSubtractsTheirSine) {
    InputStage stage;
    const InputCoefficients raised = InputCoefficients::compute(0.5, 0.8, 1.0);
    // Seven steps with a constant side of 0.8 charge both alternating low-passes and the one after
    // them.
    for (int i = 0; i < 7; ++i)
        stepOnce(stage, raised, 0.5, -0.3);
    const InputStage frozen = stage;
    ASSERT_NE(frozen.sideLow2, 0.0);

    // A coefficient of 0 comes with a retaining factor of 1, so each update gives back the old
    // value. Three inputs let both A and B have a turn.
    const InputCoefficients off = InputCoefficients::compute(0.5, 0.0, 1.0);
    const SplitIn inputs[] = {{0.2, 0.1}, {-0.4, 0.3}, {0.0, 0.9}};
    for (const SplitIn& in : inputs) {
        const SplitIn out = stepOnce(stage, off, in.left, in.right);
        const SplitIn expected = expectedAtUnityGain(in.left, in.right, frozen.sideLow2);
        EXPECT_EQ(out.left, expected.left);
        EXPECT_EQ(out.right, expected.right);
    }
    EXPECT_EQ(stage.sideLowA, frozen.sideLowA);
    EXPECT_EQ(stage.sideLowB, frozen.sideLowB);
    EXPECT_EQ(stage.sideLow2, frozen.sideLow2);
}
