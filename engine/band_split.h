// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "fast/lane_values.h"
#include "rate_scale.h"

#include <algorithm>
#include <cmath>

namespace corvalith2 {

// The slew predictor's recursion stays stable only while its factor is below 2/3; its cap
// grows with the rate and would pass that near 218 kHz, so above 192 kHz it keeps the cap it
// has there.
constexpr double kSlewCapRateScaleLimit = rateScaleFor(192000.0f);

// The split's per-block values, on values of type V: doubles as computed, both channels' lanes
// in the fast chain (inBothLanes, state_fields.h).
template <class V> struct BandSplitCoefficientsOf {
    V slewCap;
    V slewCoef;
    V upperScale;
    V upperCap;
    V upperMix;
    V lowerScale;
    V lowerCap;
    V lowerMix;

    template <class Visit, class... Self>
    static constexpr void forEachField(Visit&& visit, Self&... k) {
        visit(k.slewCap...);
        visit(k.slewCoef...);
        visit(k.upperScale...);
        visit(k.upperCap...);
        visit(k.upperMix...);
        visit(k.lowerScale...);
        visit(k.lowerCap...);
        visit(k.lowerMix...);
    }

    static BandSplitCoefficientsOf compute(double skronk, double rateScale) {
        BandSplitCoefficientsOf k;
        k.slewCap = std::sqrt(std::min(rateScale, kSlewCapRateScaleLimit)) * 0.3;
        k.slewCoef = 0.457 - (rateScale * 0.017);
        k.upperScale = 0.35 - (skronk * 0.25);
        k.upperCap = k.upperScale * 0.5;
        k.upperMix = 1.0 - ((k.upperScale * 0.157) + 0.68);
        k.lowerScale = (skronk * 0.25) + 0.45;
        k.lowerCap = k.lowerScale * 0.5;
        k.lowerMix = 1.0 - ((k.lowerScale * 0.157) + 0.68);
        return k;
    }
};
using BandSplitCoefficients = BandSplitCoefficientsOf<double>;

// First stage of a channel's split: a third-order slew predictor. Its output is averaged over
// two samples into slewLow; what it removes is the top band. The diff and pred members are
// scratch, rewritten every sample before they are read.
template <class V> struct SlewPredictorOf {
    V hist0{};
    V diff1a{};
    V diff2a{};
    V diff3a{};
    V hist1{};
    V diff1b{};
    V diff2b{};
    V diff3b{};
    V hist2{};
    V diff1c{};
    V diff2c{};
    V hist3{};
    V diff1d{};
    V out{};
    V pred{};
    V factor{};

    template <class Visit, class... Self>
    static constexpr void forEachField(Visit&& visit, Self&... s) {
        visit(s.hist0...);
        visit(s.diff1a...);
        visit(s.diff2a...);
        visit(s.diff3a...);
        visit(s.hist1...);
        visit(s.diff1b...);
        visit(s.diff2b...);
        visit(s.diff3b...);
        visit(s.hist2...);
        visit(s.diff1c...);
        visit(s.diff2c...);
        visit(s.hist3...);
        visit(s.diff1d...);
        visit(s.out...);
        visit(s.pred...);
        visit(s.factor...);
    }

    // Returns slewLow; the top band is x - slewLow. The scratch values reach the members only
    // where `recordScratch` asks: the fast chain records them on a run's last step alone, which
    // keeps them out of the registers its skewed split needs.
    template <bool recordScratch = true>
    CORVALITH2_ALWAYS_INLINE V step(V slewCap, V slewCoef, V x) {
        const V d1a = hist0 - x;
        const V d1b = hist1 - hist0;
        const V d1c = hist2 - hist1;
        const V d1d = hist3 - hist2;
        const V d2a = d1b - d1a;
        const V d2b = d1c - d1b;
        const V d2c = d1d - d1c;
        const V d3a = d2b - d2a;
        const V d3b = d2c - d2b;
        const V q = (hist0 + d1c) + d3b;
        const V h = (d3a + d3b) * 0.5;
        const V p = -(q - h);
        factor = capAbove((absOf(x - p) * 0.5) + (factor * 0.5), slewCap);
        hist3 = hist2;
        hist2 = hist1;
        hist1 = hist0;
        hist0 = (p * factor) + x;
        const V newOut = x - ((slewCoef * x) + (p * 0.5));
        const V slewLow = (out + newOut) * 0.5;
        out = newOut;
        if constexpr (recordScratch) {
            diff1a = d1a, diff1b = d1b, diff1c = d1c, diff1d = d1d;
            diff2a = d2a, diff2b = d2b, diff2c = d2c;
            diff3a = d3a, diff3b = d3b;
            pred = p;
        }
        return slewLow;
    }
};

// An adaptive split: smoothed differences predict the next value, and the stage's low is the
// two-sample average of that prediction. What it removes is one band.
template <class V> struct SplitStageOf {
    V hist0{};
    V diff1a{};
    V diff2a{};
    V hist1{};
    V diff1b{};
    V diff2b{};
    V hist2{};
    V diff1c{};
    V diff3{};
    V factor{};
    V pred{};
    V prevPred{};

    template <class Visit, class... Self>
    static constexpr void forEachField(Visit&& visit, Self&... s) {
        visit(s.hist0...);
        visit(s.diff1a...);
        visit(s.diff2a...);
        visit(s.hist1...);
        visit(s.diff1b...);
        visit(s.diff2b...);
        visit(s.hist2...);
        visit(s.diff1c...);
        visit(s.diff3...);
        visit(s.factor...);
        visit(s.pred...);
        visit(s.prevPred...);
    }

    // Returns the stage's low; its band is a - low.
    CORVALITH2_ALWAYS_INLINE V step(V scale, V cap, V mix, V a) {
        diff1a = ((hist0 - a) + diff1a) * 0.5;
        diff1b = ((hist1 - hist0) + diff1b) * 0.5;
        diff1c = ((hist2 - hist1) + diff1c) * 0.5;
        diff2a = ((diff1b - diff1a) + diff2a) * 0.5;
        diff2b = ((diff1c - diff1b) + diff2b) * 0.5;
        diff3 = ((diff2b - diff2a) + diff3) * 0.5;
        const V p = (((hist0 + diff1b) + diff3) + pred) * 0.5;
        factor = capAbove((((absOf(a - p) * scale) * 8.0) + factor) * 0.5, cap);
        hist2 = hist1;
        hist1 = hist0;
        pred = (mix * a) + p;
        hist0 = ((1.0 - factor) * a) + (factor * pred);
        const V low = (prevPred + pred) * 0.5;
        prevPred = pred;
        return low;
    }
};

using SlewPredictor = SlewPredictorOf<double>;
using SplitStage = SplitStageOf<double>;

template <class V> struct BandsOf {
    V top;
    V upper;
    V lower;
    V bottom;
};
using Bands = BandsOf<double>;

// One channel's chain: slew predictor, upper split stage, lower split stage (or anything that
// steps as they do).
template <class V, class Slew, class Split>
CORVALITH2_ALWAYS_INLINE BandsOf<V> splitChannel(const BandSplitCoefficientsOf<V>& k, Slew& slew,
                                                 Split& upper, Split& lower, V splitIn) {
    const V slewLow = slew.step(k.slewCap, k.slewCoef, splitIn);
    const V upperLow = upper.step(k.upperScale, k.upperCap, k.upperMix, slewLow);
    const V bottom = lower.step(k.lowerScale, k.lowerCap, k.lowerMix, upperLow);
    return {splitIn - slewLow, slewLow - upperLow, upperLow - bottom, bottom};
}

} // namespace corvalith2
