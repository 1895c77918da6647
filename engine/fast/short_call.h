// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "band_shaping.h"
#include "band_split.h"
#include "block_lanes.h"
#include "block_values.h"
#include "engine_state.h"
#include "glue_stage.h"
#include "input_guard.h"
#include "input_stage.h"
#include "interfaces.h"
#include "output_clipper.h"
#include "state_fields.h"
#include "stereo_pair.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace corvalith2 {
namespace fast {

// Calls of at most this many frames take runShortCallWith below instead of the block loop,
// whose set-up (the state loaded into the lanes and stored back, the split pipeline filled and
// drained) costs more than a frame of the chain: hosts split their blocks at automation
// points, and some call one frame at a time. From two frames on the block loop, which overlaps
// one frame's split with the next frames', makes up for its set-up.
constexpr int32_t kShortCallFrames = 1;

// Whether every value of the chain's stages is finite after a call of one frame. A sum of
// values is finite only if each of them is (an infinity or a not-a-number makes every sum it
// enters non-finite), so one sum answers; only where it is not finite, as where finite values
// beyond half the range overflow it, is each value tested.
// Of the split it takes only each stage's hist0, the value a stage writes last: every other
// value the split keeps is either written this frame and leads to one of them through sums,
// differences, products and negations only (the slew predictor's out through the upper stage's
// input), each of which is non-finite wherever an operand is (an infinity less an infinity, or
// times zero, is not a number), or is last frame's value moved along a history, which the frame
// also reads into them. Where a factor's cap makes an infinite sum finite, the factor kept is
// finite. Over two frames a value moved along a history could escape, hence one frame.
inline bool stagesHoldOnlyFiniteValuesAfterOneFrame(const ChainStages& s) {
    static_assert(kShortCallFrames == 1, "the split's check holds for one frame");
    const Pair split =
        loadPair(s.slew.hist0) + (loadPair(s.upperSplit.hist0) + loadPair(s.lowerSplit.hist0));
    // The other stages' few values, every one of them (the input stage writes one of its two
    // alternating low-passes a frame), in four sums side by side, so that no long chain of
    // additions ends the call.
    double others[4] = {0.0, 0.0, 0.0, 0.0};
    int32_t next = 0;
    auto add = [&others, &next](auto value) CORVALITH2_ALWAYS_INLINE_LAMBDA {
        if constexpr (std::is_same_v<decltype(value), double>) {
            others[next] = others[next] + value;
            next = (next + 1) % 4;
        }
    };
    InputStage::forEachField(add, s.input);
    GlueStage::forEachField(add, s.glueL);
    GlueStage::forEachField(add, s.glueR);
    OutputClipper::forEachField(add, s.clipL);
    OutputClipper::forEachField(add, s.clipR);
    const double sum =
        ((leftOf(split) + rightOf(split)) + (others[0] + others[1])) + (others[2] + others[3]);
    if (std::isfinite(sum)) return true;

    bool allFinite = true;
    ChainStages::forEachField(
        [&allFinite](auto value) {
            if constexpr (std::is_same_v<decltype(value), double>)
                allFinite = allFinite && std::isfinite(value);
        },
        s);
    return allFinite;
}

// A stage kept with both channels side by side, stepped in the lanes: loaded just before its
// step and stored just after it, so that one stage's fields at a time take the registers.
template <template <class> class Stage> struct LanesInPlace {
    Stage<StereoDouble>& stored;

    template <class... Values> CORVALITH2_ALWAYS_INLINE Pair step(Values... values) {
        Stage<Pair> lanes = lanesOf(stored);
        const Pair out = lanes.step(values...);
        storeLanes(lanes, stored);
        return out;
    }
};

// The glue of one channel, its cosine taken only where it may count (GlueStageOf::
// mayNeedCosine); `neededCosine` tells whether it was.
CORVALITH2_ALWAYS_INLINE double glueStepOf(GlueStage& glue, const GlueCoefficients& k,
                                           double slewBound, double clipOut, bool& neededCosine) {
    neededCosine = glue.mayNeedCosine(slewBound, clipOut);
    if (!neededCosine) return glue.stepTakingClipOut(k, clipOut);
    return glue.stepSkippingSlewLimit(k, glue.cosOfSquare(), clipOut);
}

// The chain over a short call, frame by frame on the engine state itself: the split and the
// shaping of both channels in the lanes, each split stage loaded just before its step and
// stored just after it; the input stage, the clipper, the glue and the output mode's kernel in
// the fast forms the block loop uses, channel by channel. It computes the same bits as
// runBlockLiteral (literal_chain.h) and tells, as the block loop does, whether the chain's
// stages it wrote are all finite.
template <class Sample, class Kernel>
CORVALITH2_INLINE_UNDER_FLATTEN bool
runShortCallWith(EngineState& s, const BlockValues& b, const Sample* const* inputs,
                 Sample* const* outputs, int32_t sampleFrames) {
    static_assert(checkKernel<Kernel>());
    const Sample* inL = inputs[0];
    const Sample* inR = inputs[1];
    Sample* outL = outputs[0];
    Sample* outR = outputs[1];
    RepeatedArgumentSine sine(s.inputSine);
    const double glueSlewBound = GlueStage::slewBoundOf(b.glue);
    // The split's and the shaping's values in both lanes, read where they are used.
    const BandSplitCoefficientsOf<Pair>& splitLanes = b.lanes.split;
    const ShapingLanes& shaping = b.lanes.shaping;
    auto shapedSum = [&shaping](const BandsOf<Pair>& bands) CORVALITH2_ALWAYS_INLINE_LAMBDA {
        const Pair lower = shapeBand(bands.lower, shaping.girthCurve, shaping.girth);
        const Pair upper = shapeBand(bands.upper, shaping.skronkCurve, shaping.skronk);
        const Pair top = shapeBand(bands.top, shaping.scopeCurve, shaping.scope);
        return sumShapedBands(shaping.weights, top, upper, lower, bands.bottom);
    };
    typename Kernel::Memory memory(s, b);
    Kernel kernel(s, b, memory);
    uint32_t noiseL = s.noiseL, noiseR = s.noiseR;
    bool cosineL = false, cosineR = false;
    for (int32_t i = 0; i < sampleFrames; ++i) {
        if constexpr (Kernel::kAdvancesNoise) kernel.noiseInto(noiseL, noiseR);
        const double inputL = guardInput(static_cast<double>(inL[i]), noiseL);
        const double inputR = guardInput(static_cast<double>(inR[i]), noiseR);
        double splitInL, splitInR;
        s.input.stepWith(b.input, inputL, inputR, splitInL, splitInR, sine);
        LanesInPlace<SlewPredictorOf> slew{s.slew};
        LanesInPlace<SplitStageOf> upper{s.upperSplit}, lower{s.lowerSplit};
        const BandsOf<Pair> bands =
            splitChannel(splitLanes, slew, upper, lower, pairOf(splitInL, splitInR));
        const Pair bandSum = shapedSum(bands);
        const double clipOutL = s.clipL.stepSkippingUnclipped(b.clipper, leftOf(bandSum));
        const double clipOutR = s.clipR.stepSkippingUnclipped(b.clipper, rightOf(bandSum));
        const double blendL = glueStepOf(s.glueL, b.glue, glueSlewBound, clipOutL, cosineL);
        const double blendR = glueStepOf(s.glueR, b.glue, glueSlewBound, clipOutR, cosineR);
        double finalL, finalR;
        kernel.reserve(1);
        kernel.step(pairOf(blendL, blendR), finalL, finalR);
        outL[i] = static_cast<Sample>(finalL);
        outR[i] = static_cast<Sample>(finalR);
    }
    s.inputSine = sine.cached();
    // As the block loop leaves it: whether the last frame needed the glue's cosine.
    s.glueCosineAhead = cosineL || cosineR;
    kernel.storeInto(s, sampleFrames);
    return stagesHoldOnlyFiniteValuesAfterOneFrame(s);
}

} // namespace fast
} // namespace corvalith2
