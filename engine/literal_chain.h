// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "band_shaping.h"
#include "band_split.h"
#include "block_values.h"
#include "engine_state.h"
#include "float_dither.h"
#include "input_guard.h"
#include "output_modes.h"
#include "state_fields.h"

#include <cstdint>

namespace corvalith2 {

// One channel's split, its stages taken out of the state's two channels and put back.
inline Bands splitChannelOf(ChainStages& s, const BandSplitCoefficients& k,
                            double StereoDouble::*channel, double splitIn) {
    SlewPredictor slew = channelOf(s.slew, channel);
    SplitStage upper = channelOf(s.upperSplit, channel);
    SplitStage lower = channelOf(s.lowerSplit, channel);
    const Bands bands = splitChannel(k, slew, upper, lower, splitIn);
    storeChannel(slew, s.slew, channel);
    storeChannel(upper, s.upperSplit, channel);
    storeChannel(lower, s.lowerSplit, channel);
    return bands;
}

// One frame's guarded inputs through the stages up to the glue, as each stage is written.
inline void throughGlue(ChainStages& s, const BlockValues& b, double inputL, double inputR,
                        double& blendL, double& blendR) {
    double splitInL, splitInR;
    s.input.step(b.input, inputL, inputR, splitInL, splitInR);
    const Bands bandsL = splitChannelOf(s, b.split, &StereoDouble::left, splitInL);
    const Bands bandsR = splitChannelOf(s, b.split, &StereoDouble::right, splitInR);
    const double bandSumL = shapeAndSum(b.shaping, bandsL);
    const double bandSumR = shapeAndSum(b.shaping, bandsR);
    const double clipOutL = s.clipL.step(b.clipper, bandSumL);
    const double clipOutR = s.clipR.step(b.clipper, bandSumR);
    blendL = s.glueL.step(b.glue, clipOutL);
    blendR = s.glueR.step(b.glue, clipOutR);
}

// One block through the chain exactly as each stage is written, stage by stage on the engine
// state. It is the reference the faster block loop (fast_chain.h) is tested against.
template <class Sample, OutputMode mode>
void runBlockLiteral(EngineState& s, const BlockValues& b, const Sample* const* inputs,
                     Sample* const* outputs, int32_t sampleFrames) {
    const Sample* inL = inputs[0];
    const Sample* inR = inputs[1];
    Sample* outL = outputs[0];
    Sample* outR = outputs[1];
    for (int32_t i = 0; i < sampleFrames; ++i) {
        const double inputL = guardInput(static_cast<double>(inL[i]), s.noiseL);
        const double inputR = guardInput(static_cast<double>(inR[i]), s.noiseR);
        double blendL, blendR;
        throughGlue(s, b, inputL, inputR, blendL, blendR);

        double finalL, finalR;
        OutputModeParts<mode>::template step<Sample>(s, b, blendL, blendR, finalL, finalR);
        outL[i] = static_cast<Sample>(finalL);
        outR[i] = static_cast<Sample>(finalR);
    }
}

// A class template, because runBlockInMode takes its Form as a template parameter, which a
// function template cannot be.
template <class Sample, OutputMode mode> struct LiteralChain {
    static void run(EngineState& s, const BlockValues& b, const Sample* const* inputs,
                    Sample* const* outputs, int32_t sampleFrames) {
        runBlockLiteral<Sample, mode>(s, b, inputs, outputs, sampleFrames);
    }
};

} // namespace corvalith2
