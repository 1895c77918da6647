#pragma once

#include "band_split.h"
#include "benford_quantizer.h"
#include "glue_stage.h"
#include "input_stage.h"
#include "noise_draw_dither.h"
#include "output_clipper.h"
#include "trend_rounding.h"

#include <cstdint>

namespace corvalith2 {

// Everything the audio path keeps from one sample, and one processing call, to the next.
// Each member starts at its stage's start value; nothing resets it afterwards.
struct EngineState {
    InputStage input;
    SlewPredictor slewL, slewR;
    SplitStage upperSplitL, upperSplitR, lowerSplitL, lowerSplitR;
    GlueStage glueL, glueR;
    OutputClipper clipL, clipR;
    TrendRounding trend;
    NoiseDrawDither noiseDraw;
    BenfordQuantizer benford;
    uint32_t noiseL = 0;
    uint32_t noiseR = 0;
};

} // namespace corvalith2
