// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "band_shaping.h"
#include "band_split.h"
#include "fast/block_lanes.h"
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
    // The split's and the shaping's values in both lanes, for the fast chain.
    fast::BlockLanes lanes;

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
        b.lanes = fast::BlockLanes::of(b.split, b.shaping);
        return b;
    }
};

// The last call's per-block values, computed again only when the sample rate or a parameter
// changed since: they are a pure function of those, so the kept values are exactly the ones a
// new computation would give. A change is a change of bits (0.0 and -0.0 differ), as compute
// sees them. Only the processing call touches it.
class BlockValuesCache {
  public:
    // Each parameter is read once and compared as it is read, without a call or a copy through
    // memory: the cache is asked once a call, and calls may be one frame.
    const BlockValues& valuesFor(float sampleRate, const ParameterSet& parameters) {
        float now[kNumParameters];
        uint32_t differences = bitsOf(sampleRate) ^ bitsOf(keptRate_);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 8
#endif
        for (int32_t i = 0; i < kNumParameters; ++i) {
            now[i] = parameters.value(static_cast<ParameterIndex>(i));
            differences |= bitsOf(now[i]) ^ bitsOf(kept_[i]);
        }
        if (!filled_ || differences != 0) {
            values_ = BlockValues::compute(sampleRate, widened(now));
            keptRate_ = sampleRate;
            std::memcpy(kept_, now, sizeof kept_);
            filled_ = true;
        }
        return values_;
    }

  private:
    static uint32_t bitsOf(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    // The values one call works with, widened to double once at its start.
    static ParameterValues widened(const float (&p)[kNumParameters]) {
        auto value = [&p](ParameterIndex index) { return static_cast<double>(p[index]); };
        return {value(kSidepas), value(kGlue),  value(kScope), value(kSkronk),
                value(kGirth),   value(kDrive), value(kDither)};
    }

    bool filled_ = false;
    float keptRate_ = 0.0f;
    float kept_[kNumParameters] = {};
    BlockValues values_{};
};

} // namespace corvalith2
