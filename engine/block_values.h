#pragma once

#include "band_shaping.h"
#include "band_split.h"
#include "glue_stage.h"
#include "input_stage.h"
#include "int_conversion.h"
#include "output_clipper.h"
#include "parameters.h"
#include "rate_scale.h"
#include "trend_rounding.h"

#include <cstdint>

namespace corvalith2 {

// Everything a processing call derives from the sample rate and the parameters, once,
// before its first sample.
struct BlockValues {
    double rateScale;
    int32_t ditherMode;
    InputCoefficients input;
    BandSplitCoefficients split;
    BandShapingCoefficients shaping;
    ClipperCoefficients clipper;
    GlueCoefficients glue;
    int32_t histWindow;

    static BlockValues compute(float sampleRate, const ParameterValues& p) {
        BlockValues b;
        b.rateScale = rateScaleFor(sampleRate);
        b.ditherMode = ditherModeFor(p.dither);
        b.input = InputCoefficients::compute(p.drive, p.sidepass, b.rateScale);
        b.split = BandSplitCoefficients::compute(p.skronk, b.rateScale);
        b.shaping = BandShapingCoefficients::compute(p.girth, p.skronk, p.scope, b.rateScale);
        b.clipper = ClipperCoefficients::compute(p.drive);
        b.glue = GlueCoefficients::compute(p.glue, b.rateScale);
        b.histWindow = histWindowFor(b.rateScale);
        return b;
    }
};

} // namespace corvalith2
