#pragma once

#include "rate_scale.h"

#include <algorithm>
#include <cmath>

namespace corvalith2 {

// The slew predictor's recursion stays stable only while its factor is below 2/3; its cap
// grows with the rate and would pass that near 218 kHz, so above 192 kHz it keeps the cap it
// has there.
constexpr double kSlewCapRateScaleLimit = rateScaleFor(192000.0f);

struct BandSplitCoefficients {
    double slewCap;
    double slewCoef;
    double upperScale;
    double upperCap;
    double upperMix;
    double lowerScale;
    double lowerCap;
    double lowerMix;

    static BandSplitCoefficients compute(double skronk, double rateScale) {
        BandSplitCoefficients k;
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

// First stage of a channel's split: a third-order slew predictor. Its output is averaged over
// two samples into slewLow; what it removes is the top band. The diff and pred members are
// scratch, rewritten every sample before they are read.
struct SlewPredictor {
    double hist0 = 0.0;
    double diff1a = 0.0;
    double diff2a = 0.0;
    double diff3a = 0.0;
    double hist1 = 0.0;
    double diff1b = 0.0;
    double diff2b = 0.0;
    double diff3b = 0.0;
    double hist2 = 0.0;
    double diff1c = 0.0;
    double diff2c = 0.0;
    double hist3 = 0.0;
    double diff1d = 0.0;
    double out = 0.0;
    double pred = 0.0;
    double factor = 0.0;

    // Returns slewLow; the top band is x - slewLow.
    double step(double slewCap, double slewCoef, double x) {
        diff1a = hist0 - x;
        diff1b = hist1 - hist0;
        diff1c = hist2 - hist1;
        diff1d = hist3 - hist2;
        diff2a = diff1b - diff1a;
        diff2b = diff1c - diff1b;
        diff2c = diff1d - diff1c;
        diff3a = diff2b - diff2a;
        diff3b = diff2c - diff2b;
        const double q = (hist0 + diff1c) + diff3b;
        const double h = (diff3a + diff3b) * 0.5;
        pred = -(q - h);
        factor = (std::fabs(x - pred) * 0.5) + (factor * 0.5);
        if (factor > slewCap) factor = slewCap;
        hist3 = hist2;
        hist2 = hist1;
        hist1 = hist0;
        hist0 = (pred * factor) + x;
        const double newOut = x - ((slewCoef * x) + (pred * 0.5));
        const double slewLow = (out + newOut) * 0.5;
        out = newOut;
        return slewLow;
    }
};

// An adaptive split: smoothed differences predict the next value, and the stage's low is the
// two-sample average of that prediction. What it removes is one band.
struct SplitStage {
    double hist0 = 0.0;
    double diff1a = 0.0;
    double diff2a = 0.0;
    double hist1 = 0.0;
    double diff1b = 0.0;
    double diff2b = 0.0;
    double hist2 = 0.0;
    double diff1c = 0.0;
    double diff3 = 0.0;
    double factor = 0.0;
    double pred = 0.0;
    double prevPred = 0.0;

    // Returns the stage's low; its band is a - low.
    double step(double scale, double cap, double mix, double a) {
        diff1a = ((hist0 - a) + diff1a) * 0.5;
        diff1b = ((hist1 - hist0) + diff1b) * 0.5;
        diff1c = ((hist2 - hist1) + diff1c) * 0.5;
        diff2a = ((diff1b - diff1a) + diff2a) * 0.5;
        diff2b = ((diff1c - diff1b) + diff2b) * 0.5;
        diff3 = ((diff2b - diff2a) + diff3) * 0.5;
        const double p = (((hist0 + diff1b) + diff3) + pred) * 0.5;
        factor = (((std::fabs(a - p) * scale) * 8.0) + factor) * 0.5;
        if (factor > cap) factor = cap;
        hist2 = hist1;
        hist1 = hist0;
        pred = (mix * a) + p;
        hist0 = ((1.0 - factor) * a) + (factor * pred);
        const double low = (prevPred + pred) * 0.5;
        prevPred = pred;
        return low;
    }
};

struct Bands {
    double top;
    double upper;
    double lower;
    double bottom;
};

// One channel's chain: slew predictor, upper split stage, lower split stage.
inline Bands splitChannel(const BandSplitCoefficients& k, SlewPredictor& slew, SplitStage& upper,
                          SplitStage& lower, double splitIn) {
    const double slewLow = slew.step(k.slewCap, k.slewCoef, splitIn);
    const double upperLow = upper.step(k.upperScale, k.upperCap, k.upperMix, slewLow);
    const double bottom = lower.step(k.lowerScale, k.lowerCap, k.lowerMix, upperLow);
    return {splitIn - slewLow, slewLow - upperLow, upperLow - bottom, bottom};
}

} // namespace corvalith2
