#pragma once

#include "band_split.h"

#include <algorithm>
#include <cmath>

namespace corvalith2 {

struct BandShapingCoefficients {
    double girthAmount;
    double girthWeight;
    double girthFactor;
    double skronkAmount;
    double skronkWeight;
    double scopeAmount;
    double scopeGain;

    static BandShapingCoefficients compute(double girth, double skronk, double scope,
                                           double rateScale) {
        BandShapingCoefficients k;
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

// Deliberately not pi/2: the same nine-digit constant is the multiplier and the limit.
constexpr double kShapeLimit = 1.57079633;

// A positive amount crossfades toward a sine saturation, a negative one toward an odd cosine
// curve; zero leaves the band untouched.
inline double shapeBand(double x, double amount) {
    if (amount > 0.0) {
        double c = x * kShapeLimit;
        if (c > kShapeLimit) c = kShapeLimit;
        if (c < -kShapeLimit) c = -kShapeLimit;
        return x * (1.0 - amount) + std::sin(c) * amount;
    }
    if (amount < 0.0) {
        const double t = std::fabs(x) * kShapeLimit;
        const double b = t > kShapeLimit ? 1.0 : 1.0 - std::cos(t);
        if (x > 0.0) x = x * (amount + 1.0) - (b * amount) * kShapeLimit;
        if (x < 0.0) x = (amount + 1.0) * x + (b * amount) * kShapeLimit;
        return x;
    }
    return x;
}

// Reshapes three of a channel's bands and adds all four back together, innermost first.
inline double shapeAndSum(const BandShapingCoefficients& k, const Bands& bands) {
    const double bottomScaled = bands.bottom * k.girthFactor;
    const double lowerShaped = shapeBand(bands.lower, k.girthAmount);
    double sum = lowerShaped * k.girthWeight + bottomScaled;
    const double upperShaped = shapeBand(bands.upper, k.skronkAmount);
    sum = upperShaped * k.skronkWeight + sum;
    const double topShaped = shapeBand(bands.top, k.scopeAmount);
    return topShaped * k.scopeGain + sum;
}

} // namespace corvalith2
