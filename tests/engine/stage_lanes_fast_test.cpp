// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// Each stage's fast form against its literal step, stage by stage: the step instantiated on
// both channels in the lanes of a Pair (and the early-outs, caches and bookings the fast chain
// adds) must give, for every input, the bits the step gives on each channel's double. A
// failure names the stage and the first input at which they part.
#include "band_shaping.h"
#include "band_split.h"
#include "benford_quantizer.h"
#include "cpu_features.h"
#include "fast/benford_quantizer_fast.h"
#include "fast/fast_passes.h"
#include "fast/slope_sum.h"
#include "float_dither.h"
#include "glue_stage.h"
#include "input_guard.h"
#include "input_stage.h"
#include "music_signal.h"
#include "output_clipper.h"
#include "state_bits.h"
#include "trend_rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using corvalith2::both;
using corvalith2::Floors;
using corvalith2::leftOf;
using corvalith2::Pair;
using corvalith2::PairMask;
using corvalith2::pairOf;
using corvalith2::rightOf;

namespace {

// Music beyond full scale, with the values the stages branch on spliced in, at other frames
// in each channel: zeros of both signs, the smallest values, the clipper's threshold and the
// cosine curve's limit, values beyond the 32-bit range once scaled to steps, infinities and
// not-a-number.
struct StageInputs {
    std::vector<double> left, right;

    explicit StageInputs(double scale) {
        // Built once and shared by all the tests; each StageInputs scales its own copy. It must be
        // longer than 4302 frames, the index of the last edge value written below.
        static const MusicSignal music(44100.0, 6000);
        const double inf = std::numeric_limits<double>::infinity();
        const double edges[] = {0.0,
                                -0.0,
                                1e-300,
                                std::numeric_limits<double>::denorm_min(),
                                0.9549925859,
                                -0.9549925859,
                                1.0 / 1.57079633,
                                -1.0 / 1.57079633,
                                300.0,
                                -300.0,
                                1e10,
                                inf,
                                -inf,
                                std::nan("")};
        for (size_t i = 0; i < music.left.size(); ++i) {
            left.push_back(music.left[i] * scale);
            right.push_back(music.right[i] * scale);
        }
        // The edge values replace samples after scaling, so they reach the stages exactly as
        // listed. The right channel gets each one 41 frames after the left, at 3097 and 3138 for
        // the second, so one lane meets an edge while the other carries music. A branch wrongly
        // decided for both lanes together would show here.
        for (size_t e = 0; e < std::size(edges); ++e) {
            left[3000 + 97 * e] = edges[e];
            right[3000 + 97 * e + 41] = edges[e];
        }
    }
    size_t size() const { return left.size(); }
};

// Two not-a-numbers count as equal whatever their sign or payload. Everything else is compared by
// bits, which tells +0.0 from -0.0 where == would not.
bool sameBits(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || bitsOf(a) == bitsOf(b);
}
bool sameLanes(Pair lanes, double left, double right) {
    return sameBits(leftOf(lanes), left) && sameBits(rightOf(lanes), right);
}
// Lets sameState compare yes-or-no fields, held as a mask in the lanes and as a bool in each
// channel.
bool sameLanes(PairMask lanes, bool left, bool right) {
    return leftOf(lanes) == left && rightOf(lanes) == right;
}

// Whether every field of a per-channel stage on the lanes holds what the two channels' hold.
template <template <class> class Stage>
bool sameState(const Stage<Pair>& lanes, const Stage<double>& left, const Stage<double>& right) {
    // The generic lambda picks the sameLanes overload from each field's type, so a stage with both
    // numbers and flags needs no code of its own here.
    bool same = true;
    Stage<Pair>::forEachField(
        [&same](auto lane, auto l, auto r) { same = same && sameLanes(lane, l, r); }, lanes, left,
        right);
    return same;
}

// Runs `frame(left, right)`, which steps both forms and tells whether they agree, over the
// inputs; fails at the first input where they do not.
template <class Frame>
void expectAgreement(const std::string& stage, const StageInputs& in, Frame&& frame) {
    // The frame function moves both forms' state on, so it is called exactly once per input and in
    // order. The ASSERT leaves only this function: the calling test goes on with its next stage or
    // setting.
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_TRUE(frame(in.left[i], in.right[i]))
            << stage << ": first differing input is number " << i << " (left " << in.left[i]
            << ", right " << in.right[i] << ")";
}

template <Floors floors> void expectOutputModesAgree(const std::string& form) {
    const StageInputs in(1.5);
    // The literal state lives across all three window widths, and so do the stored histories. Each
    // width therefore starts from what the one before left, not from zeros.
    corvalith2::TrendRounding channels;
    corvalith2::OutputHistory storedL{}, storedR{};
    for (int32_t w : {3, 17, 98}) {
        // The window width is fixed when the lanes are built, so each width needs a new object,
        // loaded from the stored histories.
        corvalith2::SlidingHistoryLanes history(storedL, storedR, w);
        // The lanes' leak state is copied from the literal side at each width, so a difference
        // found at one width does not carry into the next.
        Pair leakA = pairOf(channels.leakAL, channels.leakAR);
        Pair leakB = pairOf(channels.leakBL, channels.leakBR);
        Pair leakErr = pairOf(channels.leakErrL, channels.leakErrR);
        bool leakFlip = channels.leakFlip;
        expectAgreement("trend rounding (mode 1), w " + std::to_string(w) + form, in,
                        [&](double l, double r) {
                            double finalL, finalR;
                            channels.stepQuorvane(w, l, r, finalL, finalR);
                            // The template argument chooses how this form takes its floors; the
                            // literal step has no such choice, so both variants are held to the
                            // same result.
                            const Pair got = corvalith2::quorvaneStep<floors>(
                                leakFlip, pairOf(l, r), leakA, leakB, leakErr, history);
                            // The lane step leaves the flip to its caller, while stepQuorvane
                            // turns its own. Without this line the two would part on the next
                            // frame.
                            leakFlip = !leakFlip;
                            return sameLanes(got, finalL, finalR) &&
                                   sameLanes(leakA, channels.leakAL, channels.leakAR) &&
                                   sameLanes(leakB, channels.leakBL, channels.leakBR) &&
                                   sameLanes(leakErr, channels.leakErrL, channels.leakErrR) &&
                                   leakFlip == channels.leakFlip;
                        });
        // During the run the history lives in the sliding window; only after this call do the
        // stored arrays hold it and bear comparison with the literal ones.
        history.storeInto(storedL, storedR);
        EXPECT_EQ(storedL, channels.outHistL) << "trend rounding (mode 1)" << form;
        EXPECT_EQ(storedR, channels.outHistR) << "trend rounding (mode 1)" << form;
    }

    corvalith2::BenfordQuantizer benford;
    benford.digitCountL[3] = 981.0; // a booking soon passes the decay trigger
    // Copied after the count above is raised, so both forms start alike. Only the left channel was
    // raised, so at first the decay is due in one channel and not in the other.
    corvalith2::DigitCounts countsL = benford.digitCountL, countsR = benford.digitCountR;
    Pair benfordErr{};
    expectAgreement("Benford quantizer (mode 4)" + form, in, [&](double l, double r) {
        double finalL, finalR;
        benford.step(l, r, finalL, finalR);
        const Pair got =
            corvalith2::benfordLanes<floors>(pairOf(l, r), countsL, countsR, benfordErr);
        // The digit counts are compared after every frame, because a wrong booking may not change
        // the output until much later.
        return sameLanes(got, finalL, finalR) &&
               sameLanes(benfordErr, benford.benfordErrL, benford.benfordErrR) &&
               countsL == benford.digitCountL && countsR == benford.digitCountR;
    });
}

} // namespace

TEST(StageLanes, BandSplitStagesInTheLanesStepAsOnEachChannel) {
    const StageInputs in(1.5);
    // The rate scales are 1 and about 4.35, since the coefficients depend on the rate.
    for (float rate : {44100.0f, 192000.0f}) {
        const auto k = corvalith2::BandSplitCoefficients::compute(0.3, rate / 44100.0);
        corvalith2::SlewPredictor slewL, slewR;
        // One lane state stands against two channel states, all three starting from their defaults
        // for each rate.
        corvalith2::SlewPredictorOf<Pair> slew;
        expectAgreement("slew predictor", in, [&](double l, double r) {
            const Pair got = slew.step(both(k.slewCap), both(k.slewCoef), pairOf(l, r));
            const double wantL = slewL.step(k.slewCap, k.slewCoef, l);
            const double wantR = slewR.step(k.slewCap, k.slewCoef, r);
            return sameLanes(got, wantL, wantR) && sameState(slew, slewL, slewR);
        });
        corvalith2::SplitStage splitL, splitR;
        corvalith2::SplitStageOf<Pair> split;
        // Fed with the raw inputs and not with the slew predictor's output, so a failure here
        // belongs to this stage alone.
        expectAgreement("split stage", in, [&](double l, double r) {
            const Pair got =
                split.step(both(k.upperScale), both(k.upperCap), both(k.upperMix), pairOf(l, r));
            const double wantL = splitL.step(k.upperScale, k.upperCap, k.upperMix, l);
            const double wantR = splitR.step(k.upperScale, k.upperCap, k.upperMix, r);
            return sameLanes(got, wantL, wantR) && sameState(split, splitL, splitR);
        });
    }
}

TEST(StageLanes, EachShapingCurveInTheLanesShapesAsOnEachChannel) {
    const StageInputs in(1.5);
    // Both signs and zero, since the sign of the amount can select another curve.
    for (double amount : {0.25, 0.5, 0.0, -0.25, -0.5}) {
        corvalith2::BandShapingCoefficients k{};
        k.girthAmount = amount;
        // The per-block values in the lanes, as the fast chain forms them once a block.
        const corvalith2::fast::ShapingLanes lanes(k);
        expectAgreement(
            "band shaping, amount " + std::to_string(amount), in, [&](double l, double r) {
                // Shaping keeps no state between samples, so the outputs are all there is to
                // compare. The literal form is given only the amount, while the lanes use the
                // curve prepared before the loop.
                const Pair got = corvalith2::shapeBand(pairOf(l, r), lanes.girthCurve, lanes.girth);
                return sameLanes(got, corvalith2::shapeBand(l, amount),
                                 corvalith2::shapeBand(r, amount));
            });
    }
}

TEST(StageLanes, ClipperAndGlueInTheLanesAndWithTheirEarlyOutsStepAsOnEachChannel) {
    const StageInputs in(2.0);
    const auto clipperK = corvalith2::ClipperCoefficients::compute(0.6);
    for (bool skipping : {false, true}) {
        corvalith2::OutputClipper clipL, clipR;
        corvalith2::OutputClipperOf<Pair> clip;
        expectAgreement(skipping ? "output clipper, skipping unclipped frames" : "output clipper",
                        in, [&](double l, double r) {
                            const Pair x = pairOf(l, r);
                            // A skipped frame must leave the state as the full step would, or the
                            // next clipped frame would start from stale values. That is why the
                            // state is compared on every frame and not just the output.
                            const Pair got = skipping ? clip.stepSkippingUnclipped(clipperK, x)
                                                      : clip.step(clipperK, x);
                            return sameLanes(got, clipL.step(clipperK, l),
                                             clipR.step(clipperK, r)) &&
                                   sameState(clip, clipL, clipR);
                        });
    }
    for (double glue : {0.0, 0.6, 1.0}) {
        const auto glueK = corvalith2::GlueCoefficients::compute(glue, 1.0);
        for (bool skipping : {false, true}) {
            corvalith2::GlueStage glueL, glueR;
            corvalith2::GlueStageOf<Pair> lanes;
            expectAgreement(std::string(skipping ? "glue, skipping the slew limit" : "glue") +
                                ", Glue " + std::to_string(glue),
                            in, [&](double l, double r) {
                                // The cosine is taken from the follower as it stands before this
                                // frame, so it has to be read before either step moves the
                                // follower.
                                const Pair x = pairOf(l, r), cosine = lanes.cosOfSquare();
                                const Pair got = skipping
                                                     ? lanes.stepSkippingSlewLimit(glueK, cosine, x)
                                                     : lanes.stepGivenCosine(glueK, cosine, x);
                                return sameLanes(got, glueL.step(glueK, l), glueR.step(glueK, r)) &&
                                       sameState(lanes, glueL, glueR);
                            });
        }
    }
}

// The glue's cosine is skipped where mayNeedCosine proves it cannot count. On followers up to
// and past full scale, with moves of the clipper's output that straddle both the step
// (c * glueSlew, where the literal step starts to limit) and the proof's bound on it
// ((1 - y^2/2) * glueSlew), by a few units in the last place up to a part in a million: the
// step without its cosine must give the literal step's bits wherever it is taken, and it must
// be taken for every move a part in a million short of the bound.
TEST(StageLanes, GlueSkipsItsCosineOnlyWhereTheStepIsTheSameWithoutIt) {
    // Both zeros, a square too small to represent, and the neighbours of 1 on each side. The loop
    // below adds 201 evenly spaced values from -1.02 to 1.02.
    std::vector<double> followers = {
        0.0,  -0.0, 1e-300, 1.0, -1.0, std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0),
        1.05, -1.05};
    for (int i = 0; i <= 200; ++i)
        followers.push_back(-1.02 + 2.04 * i / 200.0);
    const double nudges[] = {-1e-6, -0x1p-29, -0x1p-30, -0x1p-31, -1e-12, -0x1p-52,
                             0.0,   0x1p-52,  1e-12,    0x1p-30,  1e-6};
    int skipped = 0, taken = 0;
    for (double glue : {0.0, 0.6, 1.0}) {
        for (double rateScale : {1.0, 4.35}) {
            const auto k = corvalith2::GlueCoefficients::compute(glue, rateScale);
            // Depends only on the coefficients, so one value serves every follower and move under
            // them.
            const double bound = corvalith2::GlueStageOf<Pair>::slewBoundOf(k);
            for (double f : followers) {
                const double y = f * f;
                const double step = std::cos(y) * k.glueSlew;
                // The cosine of y is never below 1 - y^2/2, so a move within this bound is also
                // within the true step and needs no limiting. For a follower of 1, y is 1: the
                // bound is 0.5 * glueSlew and the true step about 0.54 * glueSlew.
                const double stepBound = (1.0 - y * y / 2.0) * k.glueSlew;
                for (double near : {step, stepBound}) {
                    for (double nudge : nudges) {
                        for (double sign : {1.0, -1.0}) {
                            const double move = sign * near * (1.0 + nudge);
                            // The right channel is the left one mirrored, so each case tries both
                            // signs at once and the lanes face the same distance from the limit.
                            corvalith2::GlueStage literalL{f}, literalR{-f};
                            corvalith2::GlueStageOf<Pair> lanes{pairOf(f, -f)};
                            const Pair clipOut = pairOf(f + move, -(f + move));
                            const bool mayNeed = lanes.mayNeedCosine(bound, clipOut);
                            // Skipping is demanded only while y is at most 1; beyond that the
                            // cosine may be computed without failing the test.
                            const bool shortOfBound =
                                y <= 1.0 && std::fabs(move) <= stepBound * (1.0 - 1e-6);
                            // This keeps the shortcut useful: a mayNeedCosine that always answered
                            // yes would give right results and still fail here.
                            ASSERT_FALSE(mayNeed && shortOfBound)
                                << "follower " << f << ", move " << move;
                            if (mayNeed) {
                                ++taken;
                                continue;
                            }
                            ++skipped;
                            // Reached only when mayNeedCosine has said no, which is the condition
                            // for taking the clipper's output without a limit. The literal steps
                            // get the same rounded sum f + move, so rounding in forming it cannot
                            // cause a difference.
                            const Pair got = lanes.stepTakingClipOut(k, clipOut);
                            ASSERT_TRUE(sameLanes(got, literalL.step(k, f + move),
                                                  literalR.step(k, -(f + move))) &&
                                        sameState(lanes, literalL, literalR))
                                << "Glue " << glue << ", follower " << f << ", move " << move
                                << " against a step of " << step;
                        }
                    }
                }
            }
        }
    }
    // Of 55440 moves tried, both answers must turn up often; otherwise the checks in the loop
    // could pass without having tested anything.
    EXPECT_GT(skipped, 1000);
    EXPECT_GT(taken, 1000);
}

TEST(StageLanes, InputStageWithItsRepeatedSineStepsAsWritten) {
    const StageInputs in(1.0);
    for (double sidepas : {0.0, 0.4}) {
        const auto k = corvalith2::InputCoefficients::compute(0.6, sidepas, 1.0);
        corvalith2::InputStage written, cached;
        // Seeded from the stage's starting state and kept outside the frame function, so what it
        // remembers carries from one frame to the next.
        corvalith2::RepeatedArgumentSine sine(cached.sideLow2);
        expectAgreement("input stage's repeated sine, Sidepas " + std::to_string(sidepas), in,
                        [&](double l, double r) {
                            double wantL, wantR, gotL, gotR;
                            written.step(k, l, r, wantL, wantR);
                            cached.stepWith(k, l, r, gotL, gotR, sine);
                            // Of the state, only sideLow2 is compared directly; a difference
                            // elsewhere would have to show in the outputs of this or later frames.
                            return sameBits(gotL, wantL) && sameBits(gotR, wantR) &&
                                   sameBits(cached.sideLow2, written.sideLow2);
                        });
    }
}

TEST(StageLanes, InputGuardFindsTheFirstReplacedFrameAsTheScalarTestDoes) {
    const StageInputs in(1.0);
    // The stretch is 1 + from % 64 frames long: from 7 it runs 8 frames, up to 15. As 7 and 64
    // share no factor, every length from 1 to 64 comes up, and the loop's limit keeps the end
    // inside the inputs.
    for (size_t from = 0; from + 64 <= in.size(); from += 7) {
        const int32_t to = static_cast<int32_t>(from + 1 + from % 64);
        // The scalar scan stops at the first frame where either channel would be replaced, and
        // ends at to when both channels are kept throughout.
        int32_t want = static_cast<int32_t>(from);
        while (want < to && corvalith2::guardKeeps(in.left[want]) &&
               corvalith2::guardKeeps(in.right[want]))
            ++want;
        ASSERT_EQ(corvalith2::firstGuardedFrame(in.left.data(), in.right.data(),
                                                static_cast<int32_t>(from), to),
                  want)
            << "input guard: frames " << from << " to " << to;
    }
}

TEST(StageLanes, FloatDitherFromTheBitsAddsTheNoiseOfItsLiteralStep) {
    const StageInputs in(1.0);
    // Both forms start from one noise state. Comparing it after each sample shows that the fast
    // form advances the noise alike, also for infinities and not-a-number.
    uint32_t written = 0x6A09E667u, fast = written;
    expectAgreement("float dither, float", in, [&](double l, double) {
        const double want = corvalith2::FloatDither<float>::stepChannel(l, written);
        return sameBits(corvalith2::FloatDither<float>::stepChannelFast(l, fast), want) &&
               fast == written;
    });
    expectAgreement("float dither, double", in, [&](double l, double) {
        // The factor takes the samples up near the top of the double range. The 300.0 edge stays
        // finite at 3e302, while 1e10 overflows to infinity.
        const double want = corvalith2::FloatDither<double>::stepChannel(l * 1e300, written);
        return sameBits(corvalith2::FloatDither<double>::stepChannelFast(l * 1e300, fast), want) &&
               fast == written;
    });
}

TEST(StageLanes, TrendAndBenfordModesInTheLanesRoundAsOnEachChannel) {
    expectOutputModesAgree<Floors::byTruncation>(", floors by truncation");
    // This form uses an instruction that not every processor has, so it runs only where the check
    // finds it; the truncating form above runs everywhere.
    if (corvalith2::processorRoundsToIntegers())
        expectOutputModesAgree<Floors::byRoundingInstruction>(
            ", floors by the rounding instruction");
}
