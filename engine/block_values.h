// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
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
#include <cstring>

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
        b.input = InputCoefficients::compute(p.drive, p.sidepas, b.rateScale);
        b.split = BandSplitCoefficients::compute(p.skronk, b.rateScale);
        b.shaping = BandShapingCoefficients::compute(p.girth, p.skronk, p.scope, b.rateScale);
        b.clipper = ClipperCoefficients::compute(p.drive);
        b.glue = GlueCoefficients::compute(p.glue, b.rateScale);
        b.histWindow = histWindowFor(b.rateScale);
        return b;
    }
};

// The last call's per-block values, computed again only when the sample rate or a parameter
// changed since: they are a pure function of those, so the kept values are exactly the ones a
// new computation would give. A change is a change of bits (0.0 and -0.0 differ), as compute
// sees them. Only the processing call touches it.
class BlockValuesCache {
  public:
    const BlockValues& valuesFor(float sampleRate, const ParameterValues& p) {
        if (!filled_ || !sameBits(sampleRate, sampleRate_) || !sameBits(p, parameters_)) {
            values_ = BlockValues::compute(sampleRate, p);
            sampleRate_ = sampleRate;
            parameters_ = p;
            filled_ = true;
        }
        return values_;
    }

  private:
    template <class T> static bool sameBits(const T& a, const T& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    static_assert(sizeof(ParameterValues) == 7 * sizeof(double), "no padding to compare");

    bool filled_ = false;
    float sampleRate_ = 0.0f;
    ParameterValues parameters_{};
    BlockValues values_{};
};

} // namespace corvalith2
