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

// The stages from the input to the glue, on doubles.
struct ChainStages {
    InputStage input;
    // The split's stages keep each field's two channels side by side (StereoDouble), as the
    // fast chain's lanes hold them: its loads and stores of the split's many fields are one
    // for both channels.
    SlewPredictorOf<StereoDouble> slew;
    SplitStageOf<StereoDouble> upperSplit, lowerSplit;
    GlueStage glueL, glueR;
    OutputClipper clipL, clipR;

    // Every field of every stage, in declaration order; of a split stage's field, the left
    // channel's value, then the right's.
    template <class Visit, class Self> static void forEachField(Visit&& visit, Self& s) {
        InputStage::forEachField(visit, s.input);
        auto bothChannels = [&visit](auto& stereo) {
            visit(stereo.left);
            visit(stereo.right);
        };
        SlewPredictorOf<StereoDouble>::forEachField(bothChannels, s.slew);
        for (auto* split : {&s.upperSplit, &s.lowerSplit})
            SplitStageOf<StereoDouble>::forEachField(bothChannels, *split);
        for (auto* glue : {&s.glueL, &s.glueR})
            GlueStage::forEachField(visit, *glue);
        for (auto* clip : {&s.clipL, &s.clipR})
            OutputClipper::forEachField(visit, *clip);
    }
};

// Everything the audio path keeps from one sample, and one processing call, to the next.
// Each member starts at its stage's start value; nothing resets it afterwards.
struct EngineState : ChainStages {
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
        ChainStages::forEachField(visit, s);
        TrendRounding::forEachField(visit, s.trend);
        NoiseDrawDither::forEachField(visit, s.noiseDraw);
        BenfordQuantizer::forEachField(visit, s.benford);
        visit(s.noiseL);
        visit(s.noiseR);
    }
};

static_assert(listsEveryField<InputStage>() && listsEveryField<SlewPredictor>() &&
                  listsEveryField<SlewPredictorOf<StereoDouble>>() &&
                  listsEveryField<SplitStageOf<StereoDouble>>() &&
                  listsEveryField<BandSplitCoefficients>() &&
                  listsEveryField<BandShapingCoefficients>() && listsEveryField<SplitStage>() &&
                  listsEveryField<GlueStage>() && listsEveryField<OutputClipper>() &&
                  listsEveryField<TrendRounding>() && listsEveryField<NoiseDrawDither>() &&
                  listsEveryField<BenfordQuantizer>(),
              "a state field is missing from its struct's forEachField");

} // namespace corvalith2
