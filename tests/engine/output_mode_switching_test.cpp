// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "engine.h"
#include "finite_state.h"
#include "noise.h"
#include "noise_draw_dither.h"
#include "parameters.h"
#include "sample_steps.h"
#include "state_recovery.h"
#include "stereo_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using corvalith2::Engine;
using corvalith2::EngineState;
using corvalith2::noiseUnit;
using corvalith2::xorshiftStep;

namespace {

// The parts of the engine state an output mode works on.
enum StateGroup : unsigned {
    // One bit for each part, so that a mode's parts combine into a mask, such as kNoise |
    // kPrevDraws = 16 + 4 = 20.
    kHistories = 1u << 0,
    kLeaks = 1u << 1,
    kPrevDraws = 1u << 2,
    kDigitCounts = 1u << 3,
    kNoise = 1u << 4,
};
// changedGroups looks only at the groups listed here, so a new bit has to be added to this list as
// well.
constexpr StateGroup kAllGroups[] = {kHistories, kLeaks, kPrevDraws, kDigitCounts, kNoise};

struct OutputMode {
    const char* label;
    float dither;
    // The exact set of groups a block in this mode changes: one group too many fails the test just
    // as one missing does.
    unsigned groups;
};
// Each dither value lies in the middle of its mode's range.
const OutputMode kModes[] = {
    {"Mulv", static_cast<float>(0.5 / 5.999), kHistories},
    {"Quorvane", static_cast<float>(1.5 / 5.999), kHistories | kLeaks},
    {"Trisell", static_cast<float>(2.5 / 5.999), kNoise},
    {"Brevant", static_cast<float>(3.5 / 5.999), kNoise | kPrevDraws},
    {"Zell", static_cast<float>(4.5 / 5.999), kDigitCounts},
    {"Bypass", static_cast<float>(5.5 / 5.999), kNoise},
};
const OutputMode kUnchangedOutput = {"unchanged", 1.5f, 0};

bool sameGroup(const EngineState& a, const EngineState& b, StateGroup group) {
    switch (group) {
    case kHistories:
        return a.trend.outHistL == b.trend.outHistL && a.trend.outHistR == b.trend.outHistR;
    case kLeaks:
        return a.trend.leakAL == b.trend.leakAL && a.trend.leakBL == b.trend.leakBL &&
               a.trend.leakAR == b.trend.leakAR && a.trend.leakBR == b.trend.leakBR &&
               a.trend.leakErrL == b.trend.leakErrL && a.trend.leakErrR == b.trend.leakErrR &&
               a.trend.leakFlip == b.trend.leakFlip;
    case kPrevDraws:
        return a.noiseDraw.prevUnitL == b.noiseDraw.prevUnitL &&
               a.noiseDraw.prevUnitR == b.noiseDraw.prevUnitR;
    case kDigitCounts:
        return a.benford.digitCountL == b.benford.digitCountL &&
               a.benford.digitCountR == b.benford.digitCountR &&
               a.benford.benfordErrL == b.benford.benfordErrL &&
               a.benford.benfordErrR == b.benford.benfordErrR;
    case kNoise:
        return a.noiseL == b.noiseL && a.noiseR == b.noiseR;
    }
    // Reached only by a value that is not a single group; the callers pass one bit at a time.
    return false;
}

void copyGroups(EngineState& to, const EngineState& from, unsigned groups) {
    if (groups & kHistories) {
        to.trend.outHistL = from.trend.outHistL;
        to.trend.outHistR = from.trend.outHistR;
    }
    if (groups & kLeaks) {
        // kLeaks takes over everything in trend except the histories. The whole struct is copied
        // and the histories are put back, so they change only if kHistories is also set, in which
        // case the step above has already brought them over.
        const auto histL = to.trend.outHistL, histR = to.trend.outHistR;
        to.trend = from.trend;
        to.trend.outHistL = histL;
        to.trend.outHistR = histR;
    }
    if (groups & kPrevDraws) to.noiseDraw = from.noiseDraw;
    if (groups & kDigitCounts) to.benford = from.benford;
    if (groups & kNoise) {
        to.noiseL = from.noiseL;
        to.noiseR = from.noiseR;
    }
}

unsigned changedGroups(const EngineState& before, const EngineState& after) {
    unsigned changed = 0;
    for (StateGroup g : kAllGroups)
        if (!sameGroup(before, after, g)) changed |= g;
    return changed;
}

// Seeds the two noise states differently, so that a mix-up of channels shows.
int alternatingSeedDraw() {
    // The counter is static and runs on from engine to engine: draws 0, 2 and 4 give 7, draws 1, 3
    // and 5 give 300.
    static int draws = 0;
    return draws++ % 2 == 0 ? 7 : 300;
}

// Sets only the dither parameter; the others keep the values the engine was built with.
Engine engineIn(const OutputMode& mode) {
    Engine engine(alternatingSeedDraw);
    engine.setParameter(corvalith2::kDither, mode.dither);
    return engine;
}

// phase is a start position in frames, so signal(151, 200.0) carries on where signal(200, 0.0)
// ends. The samples stay within 0.8 on the left and 0.75 on the right.
template <class Sample> StereoBlock<Sample> signal(size_t frames, double phase) {
    StereoBlock<Sample> block(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) + phase;
        block.left[i] = static_cast<Sample>(0.6 * std::sin(t * 0.031) + 0.2 * std::sin(t * 0.7));
        block.right[i] = static_cast<Sample>(0.5 * std::cos(t * 0.043) - 0.25 * std::sin(t * 1.1));
    }
    return block;
}

// How many generator steps lead from `from` to `to`, or -1 if more than `limit`.
int stepsBetween(uint32_t from, uint32_t to, int limit) {
    // Compares before stepping, so equal states give 0, and limit itself is still tried. The -1
    // for not found also fails the lower bounds that the caller checks.
    for (int steps = 0; steps <= limit; ++steps, from = xorshiftStep(from))
        if (from == to) return steps;
    return -1;
}

bool onTheStepGrid(double value) {
    // A value is on the grid when it is a whole number of steps. A not-a-number equals nothing,
    // itself included, and so is off the grid.
    const double steps = value * kStepsPerUnit;
    return std::floor(steps) == steps;
}

template <class Sample> void expectEachDitherValueRunsItsStage() {
    // Odd, so that a flag flipped once for each frame ends in the other position; an even count
    // would bring it back.
    constexpr int frames = 255;
    const StereoBlock<Sample> in = signal<Sample>(frames, 0.0);
    for (int m = 0; m < 6; ++m) {
        const OutputMode& mode = kModes[m];
        Engine engine = engineIn(mode);
        // A copy, because process moves the engine's own state on, while the reference named after
        // reads that live state.
        const EngineState start = engine.state();
        const StereoBlock<Sample> out = in.process(engine);
        const EngineState& after = engine.state();
        EXPECT_EQ(changedGroups(start, after), mode.groups) << mode.label;

        // The limit of 765 steps lies above the largest bound below, 510, so a moderate overrun is
        // reported as a count and not as -1.
        const int advancedL = stepsBetween(start.noiseL, after.noiseL, 3 * frames);
        const int advancedR = stepsBetween(start.noiseR, after.noiseR, 3 * frames);
        if (m <= 3) {
            for (size_t i = 0; i < in.frames(); ++i)
                ASSERT_TRUE(onTheStepGrid(out.left[i]) && onTheStepGrid(out.right[i]))
                    << mode.label << " frame " << i;
        }
        switch (m) {
        case 1:
            EXPECT_FALSE(after.trend.leakFlip) << "an odd number of frames";
            break;
        case 2:
            // The left has no upper bound of its own, but more than 765 steps would come back as
            // -1 and fail here.
            EXPECT_GE(advancedL, frames);
            EXPECT_GE(advancedR, frames);
            EXPECT_LE(advancedR, 2 * frames);
            break;
        case 3:
            // The unit value kept for the next sample has to be the one made from the final noise
            // state of the same channel.
            EXPECT_EQ(after.noiseDraw.prevUnitL, noiseUnit(after.noiseL));
            EXPECT_EQ(after.noiseDraw.prevUnitR, noiseUnit(after.noiseR));
            // Every sample after the first re-draws the left at least once.
            EXPECT_GE(advancedL, frames - 1);
            EXPECT_LE(advancedL, 2 * frames);
            // The right channel may end without any step, so 0 is allowed; the check still rejects
            // -1.
            EXPECT_GE(advancedR, 0);
            EXPECT_LE(advancedR, frames);
            break;
        case 4:
            // A not-a-number fails too, since its comparison with 1.0 is false.
            for (size_t i = 0; i < in.frames(); ++i)
                ASSERT_TRUE(std::fabs(out.left[i]) <= 1.0 && std::fabs(out.right[i]) <= 1.0);
            break;
        case 5:
            // Exactly one generator step for each frame on each channel.
            EXPECT_EQ(advancedL, frames);
            EXPECT_EQ(advancedR, frames);
            break;
        }
    }
    Engine unchanged = engineIn(kUnchangedOutput);
    const EngineState start = unchanged.state();
    in.process(unchanged);
    EXPECT_EQ(changedGroups(start, unchanged.state()), 0u);
}

// Mode B runs a block, mode A one, then B again. A must leave what B alone uses as B left it,
// and B's second block must match that of an engine that never ran A: it ran the block between
// with the output unchanged, which moves the filters as A's block does and no output mode's
// state, and then took over what A's block left in A's own state, the shared one and the noise.
template <class Sample> void expectEveryModeContinuesAfterAnother() {
    const StereoBlock<Sample> first = signal<Sample>(200, 0.0);
    const StereoBlock<Sample> between = signal<Sample>(151, 200.0); // odd, so a stray flip shows
    const StereoBlock<Sample> second = signal<Sample>(200, 350.0);
    for (const OutputMode& b : kModes) {
        for (const OutputMode& a : kModes) {
            // Compares addresses, so only the same table entry is skipped and the 30 ordered pairs
            // of different modes run.
            if (&a == &b) continue;
            // For B = Quorvane and A = Mulv this leaves kLeaks, since both use the histories; with
            // the two swapped it is empty. The noise is left out here and handed over by
            // copyGroups below.
            const unsigned onlyB = b.groups & ~a.groups & ~kNoise;
            Engine engine = engineIn(b);
            first.process(engine);
            // Taken before A runs; it serves both as the state to compare with and as the start of
            // the reference engine.
            const Engine beforeA = engine;

            engine.setParameter(corvalith2::kDither, a.dither);
            between.process(engine);
            for (StateGroup g : kAllGroups) {
                if (onlyB & g) {
                    EXPECT_TRUE(sameGroup(beforeA.state(), engine.state(), g))
                        << a.label << " touched " << b.label << "'s state";
                }
            }

            Engine neverRanA = beforeA;
            neverRanA.setParameter(corvalith2::kDither, kUnchangedOutput.dither);
            between.process(neverRanA);
            // Has to come after the block in between and before B's second one: the reference then
            // holds A's changes to these groups without having run A. For A = Brevant the groups
            // are kPrevDraws and kNoise.
            copyGroups(neverRanA.state(), engine.state(), a.groups | kNoise);
            neverRanA.setParameter(corvalith2::kDither, b.dither);

            engine.setParameter(corvalith2::kDither, b.dither);
            const StereoBlock<Sample> out = second.process(engine);
            const StereoBlock<Sample> reference = second.process(neverRanA);
            EXPECT_TRUE(out == reference) << b.label << " after " << a.label;
            // The states have to agree as well, which catches a difference that has not reached
            // the output yet.
            EXPECT_EQ(changedGroups(engine.state(), neverRanA.state()), 0u)
                << b.label << " after " << a.label;
        }
    }
}

std::vector<OutputMode> modesAndUnchangedOutput() {
    std::vector<OutputMode> modes(std::begin(kModes), std::end(kModes));
    modes.push_back(kUnchangedOutput);
    return modes;
}

template <class Sample> void expectNonFiniteSamplesPassEveryMode() {
    const Sample inf = std::numeric_limits<Sample>::infinity();
    const Sample nan = std::numeric_limits<Sample>::quiet_NaN();
    for (const OutputMode& mode : modesAndUnchangedOutput()) {
        for (Sample bad : {nan, inf, -inf}) {
            Engine engine = engineIn(mode);
            StereoBlock<Sample> poisoned = signal<Sample>(64, 0.0);
            // The bad values hit the left alone, then the right alone with the opposite sign, then
            // both channels in one frame.
            poisoned.left[10] = bad;
            poisoned.right[20] = -bad;
            poisoned.left[40] = bad;
            poisoned.right[40] = bad;
            // The output of this block is not checked; the call has to return, and the next block
            // has to come out finite.
            poisoned.process(engine);

            const StereoBlock<Sample> out = signal<Sample>(64, 64.0).process(engine);
            for (size_t i = 0; i < out.frames(); ++i)
                ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i]))
                    << mode.label << " after " << bad << ", frame " << i;
        }
    }
}

} // namespace

TEST(OutputModes, EachDitherValueRunsTheStageWithItsLabel) {
    expectEachDitherValueRunsItsStage<float>();
    expectEachDitherValueRunsItsStage<double>();
}

TEST(OutputModes, EveryModeContinuesItsStateAfterABlockInAnother) {
    expectEveryModeContinuesAfterAnother<float>();
    expectEveryModeContinuesAfterAnother<double>();
}

TEST(OutputModes, NonFiniteSamplesNeitherHangNorSpoilLaterBlocks) {
    expectNonFiniteSamplesPassEveryMode<float>();
    expectNonFiniteSamplesPassEveryMode<double>();
}

// A not-a-number or infinite parameter value is ignored: the parameter keeps its value, every
// block is what that value gives in the mode it selects, and the next finite value takes effect.
TEST(OutputModes, NonFiniteParameterValuesAreIgnoredInEveryMode) {
    const float inf = std::numeric_limits<float>::infinity();
    for (const OutputMode& mode : modesAndUnchangedOutput()) {
        for (int32_t index = 0; index < corvalith2::kNumParameters; ++index) {
            for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
                SCOPED_TRACE(testing::Message()
                             << mode.label << ", parameter " << index << " set to " << bad);
                Engine engine = engineIn(mode);
                // Gives the engine a history first, so that a state reset by the ignored call
                // would show against the copy.
                signal<double>(64, 0.0).process(engine);
                Engine neverSet = engine;
                engine.setParameter(index, bad);
                EXPECT_EQ(engine.getParameter(index), neverSet.getParameter(index));
                EXPECT_TRUE(signal<float>(64, 64.0).process(engine) ==
                            signal<float>(64, 64.0).process(neverSet));

                // The finite value goes to both engines, so if index is the dither parameter, a
                // change of mode happens in both alike.
                engine.setParameter(index, 0.3f);
                neverSet.setParameter(index, 0.3f);
                EXPECT_EQ(engine.getParameter(index), 0.3f);
                EXPECT_TRUE(signal<double>(64, 128.0).process(engine) ==
                            signal<double>(64, 128.0).process(neverSet));
            }
        }
    }
}

// Finite values far outside 0 to 1 are kept and computed with; where they overflow the chain,
// the call restarts the state.
TEST(OutputModes, HugeParameterValuesReachEveryModeAndLeaveTheStateFinite) {
    const float largest = std::numeric_limits<float>::max();
    for (const OutputMode& mode : modesAndUnchangedOutput()) {
        for (int32_t index = 0; index < corvalith2::kNumParameters; ++index) {
            for (float huge : {1e30f, largest, -largest}) {
                SCOPED_TRACE(testing::Message()
                             << mode.label << ", parameter " << index << " set to " << huge);
                Engine engine = engineIn(mode);
                // When index is the dither parameter, this replaces the value that selected the
                // mode.
                engine.setParameter(index, huge);
                // The comparison is exact: the value must be neither clamped nor rounded.
                EXPECT_EQ(engine.getParameter(index), huge);
                signal<double>(64, 0.0).process(engine);
                // Checked after each call, since a restart in the second block could hide what the
                // first one left behind.
                EXPECT_TRUE(holdsOnlyFiniteValues(engine.state()));
                signal<float>(64, 64.0).process(engine);
                EXPECT_TRUE(holdsOnlyFiniteValues(engine.state()));
            }
        }
    }
}
