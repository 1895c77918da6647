#include "engine.h"

#include "band_shaping.h"
#include "block_values.h"
#include "float_dither.h"
#include "fp_environment.h"
#include "input_guard.h"
#include "state_recovery.h"

#include <cmath>
#include <cstdlib>

namespace corvalith2 {

int standardSeedDraw() {
    return std::rand() & 0x7FFF;
}

Engine::Engine(SeedDraw seedDraw) {
    state_.noiseL = seedNoiseState(seedDraw);
    state_.noiseR = seedNoiseState(seedDraw);
}

namespace {

enum OutputMode : int32_t {
    kModeMulv = 0,
    kModeQuorvane,
    kModeTrisell,
    kModeBrevant,
    kModeZell,
    kModeBypass,
    kModeUnchanged, // any other ditherMode
};

template <class Sample, OutputMode mode>
void runBlock(EngineState& s, const BlockValues& b, const Sample* const* inputs,
              Sample* const* outputs, int32_t sampleFrames) {
    const Sample* inL = inputs[0];
    const Sample* inR = inputs[1];
    Sample* outL = outputs[0];
    Sample* outR = outputs[1];
    for (int32_t i = 0; i < sampleFrames; ++i) {
        const double inputL = guardInput(static_cast<double>(inL[i]), s.noiseL);
        const double inputR = guardInput(static_cast<double>(inR[i]), s.noiseR);

        double splitInL, splitInR;
        s.input.step(b.input, inputL, inputR, splitInL, splitInR);
        const Bands bandsL = splitChannel(b.split, s.slewL, s.upperSplitL, s.lowerSplitL, splitInL);
        const Bands bandsR = splitChannel(b.split, s.slewR, s.upperSplitR, s.lowerSplitR, splitInR);
        const double bandSumL = shapeAndSum(b.shaping, bandsL);
        const double bandSumR = shapeAndSum(b.shaping, bandsR);
        const double clipOutL = s.clipL.step(b.clipper, bandSumL);
        const double clipOutR = s.clipR.step(b.clipper, bandSumR);
        const double blendL = s.glueL.step(b.glue, clipOutL);
        const double blendR = s.glueR.step(b.glue, clipOutR);

        double finalL, finalR;
        if constexpr (mode == kModeMulv) {
            s.trend.stepMulv(b.histWindow, blendL, blendR, finalL, finalR);
        } else if constexpr (mode == kModeQuorvane) {
            s.trend.stepQuorvane(b.histWindow, blendL, blendR, finalL, finalR);
        } else if constexpr (mode == kModeTrisell) {
            NoiseDrawDither::stepTrisell(s.noiseL, s.noiseR, blendL, blendR, finalL, finalR);
        } else if constexpr (mode == kModeBrevant) {
            s.noiseDraw.stepBrevant(s.noiseL, s.noiseR, blendL, blendR, finalL, finalR);
        } else if constexpr (mode == kModeZell) {
            s.benford.step(blendL, blendR, finalL, finalR);
        } else if constexpr (mode == kModeBypass) {
            FloatDither<Sample>::step(s.noiseL, s.noiseR, blendL, blendR, finalL, finalR);
        } else {
            finalL = blendL;
            finalR = blendR;
        }
        outL[i] = static_cast<Sample>(finalL);
        outR[i] = static_cast<Sample>(finalR);
    }
}

} // namespace

template <class Sample>
void Engine::process(const Sample* const* inputs, Sample* const* outputs, int32_t sampleFrames,
                     float sampleRate) {
    const DefaultFloatingPointEnvironment ieeeDefault;
    const BlockValues block = BlockValues::compute(sampleRate, parameters_.snapshot());
    if (sampleFrames <= 0) return;

    switch (block.ditherMode) {
    case kModeMulv:
        runBlock<Sample, kModeMulv>(state_, block, inputs, outputs, sampleFrames);
        break;
    case kModeQuorvane:
        runBlock<Sample, kModeQuorvane>(state_, block, inputs, outputs, sampleFrames);
        break;
    case kModeTrisell:
        runBlock<Sample, kModeTrisell>(state_, block, inputs, outputs, sampleFrames);
        break;
    case kModeBrevant:
        runBlock<Sample, kModeBrevant>(state_, block, inputs, outputs, sampleFrames);
        break;
    case kModeZell:
        runBlock<Sample, kModeZell>(state_, block, inputs, outputs, sampleFrames);
        break;
    case kModeBypass:
        runBlock<Sample, kModeBypass>(state_, block, inputs, outputs, sampleFrames);
        break;
    default:
        runBlock<Sample, kModeUnchanged>(state_, block, inputs, outputs, sampleFrames);
        break;
    }

    if (!holdsOnlyFiniteValues(state_)) restartKeepingNoise(state_);
}

void Engine::processReplacing(const float* const* inputs, float* const* outputs,
                              int32_t sampleFrames, float sampleRate) {
    process(inputs, outputs, sampleFrames, sampleRate);
}

void Engine::processDoubleReplacing(const double* const* inputs, double* const* outputs,
                                    int32_t sampleFrames, float sampleRate) {
    process(inputs, outputs, sampleFrames, sampleRate);
}

} // namespace corvalith2
