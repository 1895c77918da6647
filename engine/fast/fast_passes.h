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
#include "lane_values.h"
#include "noise.h"
#include "output_clipper.h"
#include "state_fields.h"

#include <cstdint>

namespace corvalith2 {
namespace fast {

// The passes the fast chain (fast_chain.h) runs over each run of frames, each stage's own
// step on both channels in the lanes of a Pair.
constexpr int32_t kRunFrames = 64;

// The input stage over a run: its one sine a frame, taken again only when its argument moved.
// The guard reads the noise given, or with kNoiseAdvances that noise moved one step a frame,
// as mode 5 moves it.
template <bool kNoiseAdvances = false, class Sample>
CORVALITH2_ALWAYS_INLINE void inputPass(InputStage& input, RepeatedArgumentSine& sine,
                                        const InputCoefficients& k, const Sample* inL,
                                        const Sample* inR, int32_t n, uint32_t noiseL,
                                        uint32_t noiseR, Pair* splitIn) {
    for (int32_t i = 0; i < n; ++i) {
        const double inputL = guardInput(static_cast<double>(inL[i]), noiseL);
        const double inputR = guardInput(static_cast<double>(inR[i]), noiseR);
        if constexpr (kNoiseAdvances) {
            noiseL = xorshiftStep(noiseL);
            noiseR = xorshiftStep(noiseR);
        }
        double splitInL, splitInR;
        input.stepWith(k, inputL, inputR, splitInL, splitInR, sine);
        splitIn[i] = pairOf(splitInL, splitInR);
    }
}

// The band split of both channels, its per-block values in both lanes.
struct SplitLanes {
    SlewPredictorOf<Pair> slew;
    SplitStageOf<Pair> upper, lower;
    BandSplitCoefficientsOf<Pair> k;

    SplitLanes(const EngineState& s, const BandSplitCoefficientsOf<Pair>& coefficients)
        : slew(lanesOf(s.slew)), upper(lanesOf(s.upperSplit)), lower(lanesOf(s.lowerSplit)),
          k(coefficients) {}

    void storeInto(EngineState& s, FiniteCheck& check) const {
        storeLanes(slew, s.slew, check);
        storeLanes(upper, s.upperSplit, check);
        storeLanes(lower, s.lowerSplit, check);
    }
};

// The bands of the frames between the split and the finishing, and the lows the split's stages
// hand on, kept by frame number modulo kRingFrames: the finishing trails the split by
// kFinishingLag frames, so no more frames than that and the one being split are in flight.
constexpr int32_t kFinishingLag = 3;
constexpr int32_t kRingFrames = 8;
static_assert(kFinishingLag >= 3, "a frame's lower bands come out of the pass two frames on");
static_assert((kRingFrames & (kRingFrames - 1)) == 0 && kRingFrames > kFinishingLag,
              "the ring holds every frame in flight");

struct FrameBands {
    Pair top, upper, lower, bottom;
    Pair slewLow, upperLow;
};

struct BandRing {
    FrameBands frames[kRingFrames];

    CORVALITH2_ALWAYS_INLINE FrameBands& operator[](int32_t frame) {
        return frames[frame & (kRingFrames - 1)];
    }
};

// The split's three stages, each on the frame given: the slew predictors take the split's input
// (and, on the run's last slew step, record their scratch values), the upper split stages the
// slew's low, the lower ones the upper stage's low.
template <class Split>
CORVALITH2_ALWAYS_INLINE void slewStep(Split& split, Pair x, BandRing& ring, int32_t frame,
                                       bool recordScratch) {
    FrameBands& bands = ring[frame];
    bands.slewLow = recordScratch
                        ? split.slew.template step<true>(split.k.slewCap, split.k.slewCoef, x)
                        : split.slew.template step<false>(split.k.slewCap, split.k.slewCoef, x);
    bands.top = x - bands.slewLow;
}

CORVALITH2_ALWAYS_INLINE void upperStep(SplitLanes& split, BandRing& ring, int32_t frame) {
    FrameBands& bands = ring[frame];
    bands.upperLow =
        split.upper.step(split.k.upperScale, split.k.upperCap, split.k.upperMix, bands.slewLow);
    bands.upper = bands.slewLow - bands.upperLow;
}

CORVALITH2_ALWAYS_INLINE void lowerStep(SplitLanes& split, BandRing& ring, int32_t frame) {
    FrameBands& bands = ring[frame];
    bands.bottom =
        split.lower.step(split.k.lowerScale, split.k.lowerCap, split.k.lowerMix, bands.upperLow);
    bands.lower = bands.upperLow - bands.bottom;
}

// The later split stages of pass f, in the two slots between the finishing's three parts: the
// upper stages on frame f - 1 in the first, the lower ones on f - 2 in the second.
template <int slot>
CORVALITH2_ALWAYS_INLINE void laterSplitStages(SplitLanes& split, BandRing& ring, int32_t f) {
    if constexpr (slot == 0)
        upperStep(split, ring, f - 1);
    else
        lowerStep(split, ring, f - 2);
}

// The same where the pipeline fills or drains: each stage only if its frame has begun.
CORVALITH2_ALWAYS_INLINE void laterSplitStagesWhere(SplitLanes& split, BandRing& ring, int32_t f,
                                                    bool upper, bool lower) {
    if (upper) upperStep(split, ring, f - 1);
    if (lower) lowerStep(split, ring, f - 2);
}

// The clipper and the glue of both channels.
struct ClipGlueLanes {
    ClipperCoefficients clipperCoefficients;
    GlueCoefficients glueCoefficients;
    double glueSlewBound;
    OutputClipperOf<Pair> clipper;
    GlueStageOf<Pair> glue;
    // Whether the last frame needed the glue's cosine, and so whether this one takes it early;
    // kept from one call to the next.
    bool cosineAhead;

    ClipGlueLanes(const EngineState& s, const BlockValues& b)
        : clipperCoefficients(b.clipper), glueCoefficients(b.glue),
          glueSlewBound(GlueStageOf<Pair>::slewBoundOf(b.glue)), clipper(lanesOf(s.clipL, s.clipR)),
          glue(lanesOf(s.glueL, s.glueR)), cosineAhead(s.glueCosineAhead) {}

    void storeInto(EngineState& s, FiniteCheck& check) const {
        storeLanes(clipper, s.clipL, s.clipR, check);
        storeLanes(glue, s.glueL, s.glueR, check);
        s.glueCosineAhead = cosineAhead;
    }

    // The glue's cosine is taken only where it may count (GlueStageOf::mayNeedCosine). Where
    // the last frame needed it, as in runs of loud or noisy frames, it is taken first, of the
    // follower as it stands: it then waits on the previous frame's follower only, not on this
    // frame's clipper, and a frame that turns out not to need it costs only the call. Elsewhere
    // the clipper runs first and the cosine only if the frame needs it.
    CORVALITH2_ALWAYS_INLINE Pair step(Pair bandSum) {
        if (cosineAhead) {
            const Pair cosOfSquare = glue.cosOfSquare();
            const Pair clipOut = clipper.stepSkippingUnclipped(clipperCoefficients, bandSum);
            cosineAhead = glue.mayNeedCosine(glueSlewBound, clipOut);
            return glue.stepSkippingSlewLimit(glueCoefficients, cosOfSquare, clipOut);
        }
        const Pair clipOut = clipper.stepSkippingUnclipped(clipperCoefficients, bandSum);
        if (!glue.mayNeedCosine(glueSlewBound, clipOut))
            return glue.stepTakingClipOut(glueCoefficients, clipOut);
        cosineAhead = true;
        return glue.stepSkippingSlewLimit(glueCoefficients, glue.cosOfSquare(), clipOut);
    }
};

// What happens to a frame after the split: the shaping of its three upper bands, then their
// sum, the clipper, the glue and `output(blend, frame)`, the output mode's step. A frame is
// finished in three parts, one band's shaping in each of the first two and the rest in the
// third, so that the split beside it can put one of its stages between each part's calls.
template <class Output> struct Finishing {
    BandRing& ring;
    const ShapingLanes& shaping;
    ClipGlueLanes& clipGlue;
    Output output;

    template <int part> CORVALITH2_ALWAYS_INLINE void finishPart(int32_t frame) {
        FrameBands& bands = ring[frame];
        if constexpr (part == 0) {
            bands.lower = shapeBand(bands.lower, shaping.girthCurve, shaping.girth);
        } else if constexpr (part == 1) {
            bands.upper = shapeBand(bands.upper, shaping.skronkCurve, shaping.skronk);
        } else {
            bands.top = shapeBand(bands.top, shaping.scopeCurve, shaping.scope);
            output(clipGlue.step(sumShapedBands(shaping.weights, bands.top, bands.upper,
                                                bands.lower, bands.bottom)),
                   frame);
        }
    }

    CORVALITH2_ALWAYS_INLINE void finish(int32_t frame) {
        finishPart<0>(frame);
        finishPart<1>(frame);
        finishPart<2>(frame);
    }
};

template <class Output>
Finishing<Output> finishingOf(BandRing& ring, const ShapingLanes& shaping, ClipGlueLanes& clipGlue,
                              Output output) {
    return {ring, shaping, clipGlue, output};
}

// The band split and the finishing as one pipeline over the frames of a call: pass f runs the
// slew predictors on frame f, the upper split stages on f - 1, the lower ones on f - 2, and
// finishes frame f - kFinishingLag. The split is bound by the latency of its recurrences, the
// finishing by the throughput of its calls (the shaped bands' sines and cosines, the glue's
// cosines), and side by side each fills the other's idle cycles: skewed, the split's three
// recurrences are independent of each other, and its stages sit between the finishing's parts,
// so that each stage's dependent path overlaps calls rather than waiting in line with the other
// two. The pipeline starts at frame `from` (the call's first frame, or one after which it was
// drained) and keeps going from one run to the next; it is drained where a call ends (the
// input guard reads the noise the frames before leave from the mode's kernel, which knows it
// ahead).
template <class Split, class Finishing> class SplitPipeline {
  public:
    SplitPipeline(Split& split, BandRing& ring, Finishing& finishing)
        : split_(split), ring_(ring), finishing_(finishing) {}

    // How many frames the passes over [start, end) finish.
    int32_t finishedBy(int32_t start, int32_t end) const {
        const int32_t first = start - kFinishingLag > from_ ? start - kFinishingLag : from_;
        return end - kFinishingLag > first ? end - kFinishingLag - first : 0;
    }

    // The passes of frames [start, end), their split inputs from splitIn[0].
    CORVALITH2_ALWAYS_INLINE void run(const Pair* splitIn, int32_t start, int32_t end) {
        const int32_t steady = from_ + kFinishingLag;
        int32_t f = start;
        for (; f < end - 1 && f < steady; ++f)
            edgePass(splitIn[f - start], f, false);
        for (; f < end - 1; ++f) {
            slewStep(split_, splitIn[f - start], ring_, f, false);
            finishing_.template finishPart<0>(f - kFinishingLag);
            laterSplitStages<0>(split_, ring_, f);
            finishing_.template finishPart<1>(f - kFinishingLag);
            laterSplitStages<1>(split_, ring_, f);
            finishing_.template finishPart<2>(f - kFinishingLag);
        }
        if (f < end) edgePass(splitIn[f - start], f, true);
        end_ = end;
    }

    // How many frames drain() finishes.
    int32_t unfinished() const {
        const int32_t first = end_ - kFinishingLag > from_ ? end_ - kFinishingLag : from_;
        return end_ - first;
    }

    // The split's last stages on the frames it has begun, and the finishing of every frame not
    // yet finished.
    CORVALITH2_ALWAYS_INLINE void drain() {
        laterSplitStagesWhere(split_, ring_, end_, end_ - 1 >= from_, end_ - 2 >= from_);
        if (end_ - 1 >= from_) lowerStep(split_, ring_, end_ - 1);
        const int32_t first = end_ - kFinishingLag > from_ ? end_ - kFinishingLag : from_;
        for (int32_t g = first; g < end_; ++g)
            finishing_.finish(g);
        from_ = end_;
    }

  private:
    CORVALITH2_ALWAYS_INLINE void edgePass(Pair x, int32_t f, bool last) {
        slewStep(split_, x, ring_, f, last);
        laterSplitStagesWhere(split_, ring_, f, f - 1 >= from_, f - 2 >= from_);
        if (f - kFinishingLag >= from_) finishing_.finish(f - kFinishingLag);
    }

    Split& split_;
    BandRing& ring_;
    Finishing& finishing_;
    int32_t from_ = 0; // the frame the pipeline last started at
    int32_t end_ = 0;  // one past the last frame whose slew step has run
};

} // namespace fast
} // namespace corvalith2
