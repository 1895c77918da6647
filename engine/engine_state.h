// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "band_shaping.h"
#include "band_split.h"
#include "benford_quantizer.h"
#include "glue_stage.h"
#include "input_stage.h"
#include "noise_draw_dither.h"
#include "output_clipper.h"
#include "state_fields.h"
#include "trend_rounding.h"

#include <cstdint>

namespace corvalith2 {

// The stages from the input to the glue, on values of type V (doubles in the engine state).
template <class V> struct ChainStagesOf {
    InputStageOf<V> input;
    SlewPredictorOf<V> slewL, slewR;
    SplitStageOf<V> upperSplitL, upperSplitR, lowerSplitL, lowerSplitR;
    GlueStageOf<V> glueL, glueR;
    OutputClipperOf<V> clipL, clipR;

    // Every field of every stage, in declaration order.
    template <class Visit, class Self> static void forEachField(Visit&& visit, Self& s) {
        InputStageOf<V>::forEachField(visit, s.input);
        for (auto* slew : {&s.slewL, &s.slewR})
            SlewPredictorOf<V>::forEachField(visit, *slew);
        for (auto* split : {&s.upperSplitL, &s.upperSplitR, &s.lowerSplitL, &s.lowerSplitR})
            SplitStageOf<V>::forEachField(visit, *split);
        for (auto* glue : {&s.glueL, &s.glueR})
            GlueStageOf<V>::forEachField(visit, *glue);
        for (auto* clip : {&s.clipL, &s.clipR})
            OutputClipperOf<V>::forEachField(visit, *clip);
    }
};

// Everything the audio path keeps from one sample, and one processing call, to the next.
// Each member starts at its stage's start value; nothing resets it afterwards.
struct EngineState : ChainStagesOf<double> {
    TrendRounding trend;
    NoiseDrawDither noiseDraw;
    BenfordQuantizer benford;
    uint32_t noiseL = 0;
    uint32_t noiseR = 0;
    // The fast chain's last sine of the input stage's argument. Not a state of the audio path
    // (the sine of the same bits is the same whenever it is taken), so not among the fields.
    CachedSine inputSine;
    // Whether the fast chain's last frame needed the glue's cosine (ClipGlueLanes in
    // fast/fast_passes.h), so that the next call's first frame takes it early as the frames
    // within a call do. Only the order of the work, never a value, depends on it.
    bool glueCosineAhead = true;

    // Every field of every stage, in declaration order.
    template <class Visit, class Self> static void forEachField(Visit&& visit, Self& s) {
        ChainStagesOf<double>::forEachField(visit, s);
        TrendRounding::forEachField(visit, s.trend);
        NoiseDrawDither::forEachField(visit, s.noiseDraw);
        BenfordQuantizer::forEachField(visit, s.benford);
        visit(s.noiseL);
        visit(s.noiseR);
    }
};

static_assert(listsEveryField<InputStage>() && listsEveryField<SlewPredictor>() &&
                  listsEveryField<BandSplitCoefficients>() &&
                  listsEveryField<BandShapingCoefficients>() && listsEveryField<SplitStage>() &&
                  listsEveryField<GlueStage>() && listsEveryField<OutputClipper>() &&
                  listsEveryField<TrendRounding>() && listsEveryField<NoiseDrawDither>() &&
                  listsEveryField<BenfordQuantizer>(),
              "a state field is missing from its struct's forEachField");

} // namespace corvalith2
