// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "band_split.h"
#include "engine_state.h"
#include "fast_passes.h"
#include "quad_lanes.h"

#include <cstdint>

namespace corvalith2 {
namespace fast {

#if defined(CORVALITH2_QUAD_LANES)

// The band split of both channels for the build for AVX. In the skewed pipeline a pass runs the
// upper split stages on one frame and the lower ones on the frame before, independent of each
// other and the same step with other per-block values: here they are one step on four lanes,
// the upper stages' in the low two and the lower stages' in the high two, which halves the
// split's operations and stores after the slew predictors.
struct SplitQuadLanes {
    SlewPredictorOf<Pair> slew;
    SplitStageOf<Quad> stages;
    // The slew predictors' per-block values in both lanes, and the split stages' in the quads
    // below, both from the stage's own list of them in the lanes (inBothLanes).
    struct SlewValues {
        Pair slewCap, slewCoef;
    } k;
    Quad scale, cap, mix;

    CORVALITH2_FOR_AVX SplitQuadLanes(const EngineState& s,
                                      const BandSplitCoefficientsOf<Pair>& lanes)
        : slew(lanesOf(s.slew)), k{lanes.slewCap, lanes.slewCoef},
          scale(quadOf(lanes.upperScale, lanes.lowerScale)),
          cap(quadOf(lanes.upperCap, lanes.lowerCap)), mix(quadOf(lanes.upperMix, lanes.lowerMix)) {
        SplitStageOf<Quad>::forEachField(
            [](Quad& quad, const StereoDouble& upper, const StereoDouble& lower)
                CORVALITH2_ALWAYS_INLINE_LAMBDA {
                    quad = quadOf(loadPair(upper), loadPair(lower));
                },
            stages, s.upperSplit, s.lowerSplit);
    }

    CORVALITH2_FOR_AVX void storeInto(EngineState& s, FiniteCheck& check) const {
        storeLanes(slew, s.slew, check);
        // As FiniteCheck does, four lanes at a time.
        Quad differences = quadOf(both(0.0), both(0.0));
        SplitStageOf<Quad>::forEachField(
            [&differences](const Quad& quad, StereoDouble& upper, StereoDouble& lower)
                CORVALITH2_ALWAYS_INLINE_LAMBDA {
                    storePair(upper, lowPairOf(quad));
                    storePair(lower, highPairOf(quad));
                    differences = bitsOr(differences, quad - quad);
                },
            stages, s.upperSplit, s.lowerSplit);
        check.add(lowPairOf(differences));
        check.add(highPairOf(differences));
    }

    // The upper stages on frame `upperFrame` and the lower ones on `lowerFrame`.
    CORVALITH2_FOR_AVX void step(BandRing& ring, int32_t upperFrame, int32_t lowerFrame) {
        FrameBands& upperBands = ring[upperFrame];
        FrameBands& lowerBands = ring[lowerFrame];
        const Quad in = quadOf(upperBands.slewLow, lowerBands.upperLow);
        const Quad low = stages.step(scale, cap, mix, in);
        const Quad band = in - low;
        upperBands.upperLow = lowPairOf(low);
        upperBands.upper = lowPairOf(band);
        lowerBands.bottom = highPairOf(low);
        lowerBands.lower = highPairOf(band);
    }

    // The same where only one of the two runs: the other's lanes keep their state, and what
    // they compute (of the running stage's input again) is dropped.
    CORVALITH2_FOR_AVX void stepUpperOnly(BandRing& ring, int32_t frame) {
        FrameBands& bands = ring[frame];
        const Quad in = quadOf(bands.slewLow, bands.slewLow);
        const Quad low = stepKeeping(halvesOf(false, true), in);
        bands.upperLow = lowPairOf(low);
        bands.upper = lowPairOf(in - low);
    }
    CORVALITH2_FOR_AVX void stepLowerOnly(BandRing& ring, int32_t frame) {
        FrameBands& bands = ring[frame];
        const Quad in = quadOf(bands.upperLow, bands.upperLow);
        const Quad low = stepKeeping(halvesOf(true, false), in);
        bands.bottom = highPairOf(low);
        bands.lower = highPairOf(in - low);
    }

  private:
    CORVALITH2_FOR_AVX Quad stepKeeping(QuadMask kept, Quad in) {
        const SplitStageOf<Quad> before = stages;
        const Quad low = stages.step(scale, cap, mix, in);
        SplitStageOf<Quad>::forEachField(
            [kept](Quad& now, const Quad& old) { now = select(kept, old, now); }, stages, before);
        return low;
    }
};

// The lower stages alone, where the pipeline drains.
CORVALITH2_FOR_AVX void lowerStep(SplitQuadLanes& split, BandRing& ring, int32_t frame) {
    split.stepLowerOnly(ring, frame);
}

// Both later stages of pass f in the first slot, as one step.
template <int slot>
CORVALITH2_FOR_AVX void laterSplitStages(SplitQuadLanes& split, BandRing& ring, int32_t f) {
    if constexpr (slot == 0) split.step(ring, f - 1, f - 2);
}

CORVALITH2_FOR_AVX void laterSplitStagesWhere(SplitQuadLanes& split, BandRing& ring, int32_t f,
                                              bool upper, bool lower) {
    if (upper && lower)
        split.step(ring, f - 1, f - 2);
    else if (upper)
        split.stepUpperOnly(ring, f - 1);
    else if (lower)
        split.stepLowerOnly(ring, f - 2);
}

using SplitLanesForAvx = SplitQuadLanes;
#else
using SplitLanesForAvx = SplitLanes;
#endif

} // namespace fast
} // namespace corvalith2
