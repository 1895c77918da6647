// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "band_shaping.h"
#include "band_split.h"
#include "state_fields.h"

namespace corvalith2 {
namespace fast {

// The shaping's per-block values in both lanes, and the curve each band's amount selects.
struct ShapingLanes {
    ShapeCurve girthCurve = ShapeCurve::none, skronkCurve = ShapeCurve::none,
               scopeCurve = ShapeCurve::none;
    ShapeTermsOf<Pair> girth, skronk, scope;
    // The weights sumShapedBands reads, taken from the stage's values in the lanes; only they
    // are kept, since every lane kept is formed and stored once a call.
    struct Weights {
        Pair girthWeight, girthFactor, skronkWeight, scopeGain;
    } weights;

    ShapingLanes() = default;
    explicit ShapingLanes(const BandShapingCoefficients& k) : ShapingLanes(k, inBothLanes(k)) {}

    ShapingLanes(const BandShapingCoefficients& k, const BandShapingCoefficientsOf<Pair>& lanes)
        : girthCurve(shapeCurveOf(k.girthAmount)), skronkCurve(shapeCurveOf(k.skronkAmount)),
          scopeCurve(shapeCurveOf(k.scopeAmount)), girth(termsInLanes(k.girthAmount)),
          skronk(termsInLanes(k.skronkAmount)),
          scope(termsInLanes(k.scopeAmount)), weights{lanes.girthWeight, lanes.girthFactor,
                                                      lanes.skronkWeight, lanes.scopeGain} {}

  private:
    static ShapeTermsOf<Pair> termsInLanes(double amount) {
        return inBothLanes(shapeTermsOf(amount));
    }
};

// The per-block values the fast chain reads in both lanes, formed once with the values they
// come from (BlockValues) rather than once a call: a call of one frame would spend on forming
// them about as much as on its frame.
struct BlockLanes {
    BandSplitCoefficientsOf<Pair> split;
    ShapingLanes shaping;

    static BlockLanes of(const BandSplitCoefficients& split,
                         const BandShapingCoefficients& shaping) {
        return {inBothLanes(split), ShapingLanes(shaping)};
    }
};

} // namespace fast
} // namespace corvalith2
