// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "band_split.h"
#include "fast/lane_values.h"

#include <algorithm>
#include <cmath>

namespace corvalith2 {

// The shaping's per-block values, on values of type V: doubles as computed, both channels'
// lanes in the fast chain (inBothLanes, state_fields.h).
template <class V> struct BandShapingCoefficientsOf {
    V girthAmount;
    V girthWeight;
    V girthFactor;
    V skronkAmount;
    V skronkWeight;
    V scopeAmount;
    V scopeGain;

    template <class Visit, class... Self>
    static constexpr void forEachField(Visit&& visit, Self&... k) {
        visit(k.girthAmount...);
        visit(k.girthWeight...);
        visit(k.girthFactor...);
        visit(k.skronkAmount...);
        visit(k.skronkWeight...);
        visit(k.scopeAmount...);
        visit(k.scopeGain...);
    }

    static BandShapingCoefficientsOf compute(double girth, double skronk, double scope,
                                             double rateScale) {
        BandShapingCoefficientsOf k;
        k.girthAmount = girth * 0.5 - 0.25;
        k.girthWeight = 1.0 - std::fabs(k.girthAmount) * k.girthAmount;
        k.girthFactor = std::max(1.0, (girth * 0.25 - 0.125) + 1.0);
        k.skronkAmount = skronk - 0.5;
        k.skronkWeight = std::fabs(k.skronkAmount) * k.skronkAmount + 1.0;
        k.scopeAmount = scope - 0.5;
        const double g = std::fabs(k.scopeAmount) * k.scopeAmount + 1.0;
        k.scopeGain = g > 1.0 ? std::pow(g, std::sqrt(rateScale) + 3.0) : g;
        return k;
    }
};

using BandShapingCoefficients = BandShapingCoefficientsOf<double>;

// Deliberately not pi/2: the same nine-digit constant is the multiplier and the limit.
constexpr double kShapeLimit = 1.57079633;

// Which curve a band's amount selects, by its sign; fixed for a block.
enum class ShapeCurve { none, sine, cosine };

inline ShapeCurve shapeCurveOf(double amount) {
    if (amount > 0.0) return ShapeCurve::sine;
    if (amount < 0.0) return ShapeCurve::cosine;
    return ShapeCurve::none;
}

// A band's amount and what its shaping forms of the amount alone: per-block values, in the
// type the shaping multiplies by (a double, or a Pair holding it in both lanes).
template <class C> struct ShapeTermsOf {
    C amount;
    C keep; // 1 - amount: the sine curve's share of the band itself
    C grow; // amount + 1: the cosine curve's slope

    template <class Visit, class... Self>
    static constexpr void forEachField(Visit&& visit, Self&... t) {
        visit(t.amount...);
        visit(t.keep...);
        visit(t.grow...);
    }
};

inline ShapeTermsOf<double> shapeTermsOf(double amount) {
    return {amount, 1.0 - amount, amount + 1.0};
}

// A positive amount crossfades toward a sine saturation, a negative one toward an odd cosine
// curve; zero leaves the band untouched. The amount must be of the curve's sign.
template <ShapeCurve curve, class V, class C>
CORVALITH2_ALWAYS_INLINE V shapeBandWith(V x, const ShapeTermsOf<C>& terms) {
    if constexpr (curve == ShapeCurve::sine) {
        const V c = capBelow(capAbove(x * kShapeLimit, kShapeLimit), -kShapeLimit);
        return x * terms.keep + sinOf(c) * terms.amount;
    } else if constexpr (curve == ShapeCurve::cosine) {
        const V t = absOf(x) * kShapeLimit;
        // Beyond the limit the curve is flat, and its cosine is not taken.
        const V b = eachLane(t, [](auto tLane) -> decltype(tLane) {
            if (tLane > kShapeLimit) return 1.0;
            return 1.0 - cosOf(tLane);
        });
        const V curveTerm = (b * terms.amount) * kShapeLimit;
        x = select(x > 0.0, x * terms.grow - curveTerm, x);
        x = select(x < 0.0, terms.grow * x + curveTerm, x);
        return x;
    } else {
        return x;
    }
}

template <class V, class C>
CORVALITH2_ALWAYS_INLINE V shapeBand(V x, ShapeCurve curve, const ShapeTermsOf<C>& terms) {
    switch (curve) {
    case ShapeCurve::sine:
        return shapeBandWith<ShapeCurve::sine>(x, terms);
    case ShapeCurve::cosine:
        return shapeBandWith<ShapeCurve::cosine>(x, terms);
    case ShapeCurve::none:
        break;
    }
    return x;
}

template <class V> V shapeBand(V x, double amount) {
    return shapeBand(x, shapeCurveOf(amount), shapeTermsOf(amount));
}

// The four bands added back together, the three upper ones already shaped, innermost first;
// `k` holds the weights (BandShapingCoefficients, or BandShapingCoefficientsOf<Pair> in the
// lanes).
template <class V, class Weights>
CORVALITH2_ALWAYS_INLINE V sumShapedBands(const Weights& k, V top, V upper, V lower, V bottom) {
    const V bottomScaled = bottom * k.girthFactor;
    V sum = lower * k.girthWeight + bottomScaled;
    sum = upper * k.skronkWeight + sum;
    return top * k.scopeGain + sum;
}

// Reshapes three of a channel's bands and adds all four back together.
template <class V> V shapeAndSum(const BandShapingCoefficients& k, const BandsOf<V>& bands) {
    const V lower = shapeBand(bands.lower, k.girthAmount);
    const V upper = shapeBand(bands.upper, k.skronkAmount);
    const V top = shapeBand(bands.top, k.scopeAmount);
    return sumShapedBands(k, top, upper, lower, bands.bottom);
}

} // namespace corvalith2
