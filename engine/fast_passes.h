#pragma once

#include "band_shaping.h"
#include "band_split.h"
#include "block_values.h"
#include "engine_state.h"
#include "glue_stage.h"
#include "input_guard.h"
#include "input_stage.h"
#include "lane_values.h"
#include "output_clipper.h"
#include "state_fields.h"

#include <cstdint>

namespace corvalith2 {
namespace fast {

// The passes the fast chain (fast_chain.h) runs over each run of frames, each stage's own
// step on both channels in the lanes of a Pair.
constexpr int32_t kRunFrames = 64;

// The input stage over a run: its one sine a frame, taken again only when its argument moved.
template <class Sample>
CORVALITH2_ALWAYS_INLINE void inputPass(InputStage& input, RepeatedArgumentSine& sine,
                                        const InputCoefficients& k, const Sample* inL,
                                        const Sample* inR, int32_t n, uint32_t noiseL,
                                        uint32_t noiseR, Pair* splitIn) {
    for (int32_t i = 0; i < n; ++i) {
        const double inputL = guardInput(static_cast<double>(inL[i]), noiseL);
        const double inputR = guardInput(static_cast<double>(inR[i]), noiseR);
        double splitInL, splitInR;
        input.stepWith(k, inputL, inputR, splitInL, splitInR, sine);
        splitIn[i] = pairOf(splitInL, splitInR);
    }
}

// The band split of both channels, its per-block values in both lanes.
struct SplitLanes {
    SlewPredictorOf<Pair> slew;
    SplitStageOf<Pair> upper, lower;
    Pair slewCap, slewCoef, upperScale, upperCap, upperMix, lowerScale, lowerCap, lowerMix;

    SplitLanes(const EngineState& s, const BandSplitCoefficients& k)
        : slew(lanesOf(s.slewL, s.slewR)), upper(lanesOf(s.upperSplitL, s.upperSplitR)),
          lower(lanesOf(s.lowerSplitL, s.lowerSplitR)), slewCap(both(k.slewCap)),
          slewCoef(both(k.slewCoef)), upperScale(both(k.upperScale)), upperCap(both(k.upperCap)),
          upperMix(both(k.upperMix)), lowerScale(both(k.lowerScale)), lowerCap(both(k.lowerCap)),
          lowerMix(both(k.lowerMix)) {}

    void storeInto(EngineState& s) const {
        storeLanes(slew, s.slewL, s.slewR);
        storeLanes(upper, s.upperSplitL, s.upperSplitR);
        storeLanes(lower, s.lowerSplitL, s.lowerSplitR);
    }
};

// A run's bands frame by frame, and the lows the split's stages hand on.
struct RunBands {
    Pair top[kRunFrames], upper[kRunFrames], lower[kRunFrames], bottom[kRunFrames];
    Pair slewLow[kRunFrames], upperLow[kRunFrames];
};

// Pass i of the skewed split: the slew predictors on frame i, the upper split stages on frame
// i - 1, the lower ones on frame i - 2, each where asked. The run's last slew step records the
// slew's scratch values.
CORVALITH2_ALWAYS_INLINE void splitPassStep(SplitLanes& split, const Pair* splitIn, RunBands& run,
                                            int32_t i, bool slewStep, bool lastSlewStep,
                                            bool upperStep, bool lowerStep) {
    if (slewStep) {
        run.slewLow[i] = lastSlewStep
                             ? split.slew.step<true>(split.slewCap, split.slewCoef, splitIn[i])
                             : split.slew.step<false>(split.slewCap, split.slewCoef, splitIn[i]);
        run.top[i] = splitIn[i] - run.slewLow[i];
    }
    if (upperStep) {
        const int32_t f = i - 1;
        run.upperLow[f] =
            split.upper.step(split.upperScale, split.upperCap, split.upperMix, run.slewLow[f]);
        run.upper[f] = run.slewLow[f] - run.upperLow[f];
    }
    if (lowerStep) {
        const int32_t f = i - 2;
        const Pair bottom =
            split.lower.step(split.lowerScale, split.lowerCap, split.lowerMix, run.upperLow[f]);
        run.lower[f] = run.upperLow[f] - bottom;
        run.bottom[f] = bottom;
    }
}

// The band split over a run of n frames, skewed by a frame per stage so that the three
// recurrences of one pass are independent of each other and overlap in full, beside the
// previous run's output mode where it runs here (modes.writePending, no calls, so the split's
// recurrences stay in registers).
template <class Modes>
CORVALITH2_ALWAYS_INLINE void skewedSplitPass(SplitLanes& split, const Pair* splitIn, int32_t n,
                                              RunBands& run, Modes& modes) {
    const int32_t pending = modes.pendingCount;
    const int32_t passes = n + 2 > pending ? n + 2 : pending;
    auto edgePass = [&](int32_t i) CORVALITH2_ALWAYS_INLINE_LAMBDA {
        splitPassStep(split, splitIn, run, i, i < n, i == n - 1, i >= 1 && i <= n,
                      i >= 2 && i <= n + 1);
        if (i < pending) modes.writePending(i);
    };
    // The passes in which every step runs, without the tests of the first and last ones; the
    // run's last slew step is left to them.
    const int32_t fullEnd = n - 1 < pending || Modes::kBesideGlue ? n - 1 : pending;
    int32_t i = 0;
    for (; i < passes && i < 2; ++i)
        edgePass(i);
    for (; i < fullEnd; ++i) {
        splitPassStep(split, splitIn, run, i, true, false, true, true);
        if constexpr (!Modes::kBesideGlue) modes.writePending(i);
    }
    for (; i < passes; ++i)
        edgePass(i);
}

// One band of a run shaped in place, in a loop of its own: the curve is chosen once, and
// little but the band's value lives across the calls.
CORVALITH2_ALWAYS_INLINE void shapeRun(Pair* band, int32_t n, double amount) {
    switch (shapeCurveOf(amount)) {
    case ShapeCurve::sine:
        for (int32_t i = 0; i < n; ++i)
            band[i] = shapeBandWith<ShapeCurve::sine>(band[i], amount);
        break;
    case ShapeCurve::cosine:
        for (int32_t i = 0; i < n; ++i)
            band[i] = shapeBandWith<ShapeCurve::cosine>(band[i], amount);
        break;
    case ShapeCurve::none:
        break;
    }
}

// The clipper and the glue of both channels.
struct ClipGlueLanes {
    ClipperCoefficients clipperCoefficients;
    GlueCoefficients glueCoefficients;
    OutputClipperOf<Pair> clipper;
    GlueStageOf<Pair> glue;

    ClipGlueLanes(const EngineState& s, const BlockValues& b)
        : clipperCoefficients(b.clipper), glueCoefficients(b.glue),
          clipper(lanesOf(s.clipL, s.clipR)), glue(lanesOf(s.glueL, s.glueR)) {}

    void storeInto(EngineState& s) const {
        storeLanes(clipper, s.clipL, s.clipR);
        storeLanes(glue, s.glueL, s.glueR);
    }

    // The glue's cosine is taken first, of the follower as it stands: it waits on the previous
    // frame's follower only, not on this frame's clipper.
    CORVALITH2_ALWAYS_INLINE Pair step(Pair bandSum) {
        const Pair cosOfSquare = glue.cosOfSquare();
        const Pair clipOut = clipper.stepSkippingUnclipped(clipperCoefficients, bandSum);
        return glue.stepSkippingSlewLimit(glueCoefficients, cosOfSquare, clipOut);
    }
};

// The shaping of a run's bands, then frame by frame their sum, the clipper and the glue, into
// `blends`; besideGlue(blend, i) runs after each frame's glue.
template <class BesideGlue>
CORVALITH2_ALWAYS_INLINE void
shapeClipGluePass(RunBands& run, int32_t n, const BandShapingCoefficients& shaping,
                  ClipGlueLanes& clipGlue, Pair* blends, BesideGlue&& besideGlue) {
    shapeRun(run.lower, n, shaping.girthAmount);
    shapeRun(run.upper, n, shaping.skronkAmount);
    shapeRun(run.top, n, shaping.scopeAmount);
    for (int32_t i = 0; i < n; ++i) {
        blends[i] = clipGlue.step(
            sumShapedBands(shaping, run.top[i], run.upper[i], run.lower[i], run.bottom[i]));
        besideGlue(blends[i], i);
    }
}

} // namespace fast
} // namespace corvalith2
