#pragma once

#include <cmath>

namespace corvalith2 {

struct ClipperCoefficients {
    double driveOutFactor;

    static ClipperCoefficients compute(double drive) {
        const double driveAmount = drive - 0.5;
        return {1.0 - std::fabs(driveAmount) * driveAmount};
    }
};

// A soft clipper that runs one sample late: each clipped value is held, and the next sample
// may still reshape it before it is emitted.
struct OutputClipper {
    static constexpr double kThreshold = 0.9549925859;
    static constexpr double kMapAScale = 0.2609148;
    static constexpr double kMapAOffset = 0.7058208;
    static constexpr double kMapBScale = 0.7390851;
    static constexpr double kMapBOffset = 0.2491717;

    double clipLast = 0.0;
    bool clipWasPos = false;
    bool clipWasNeg = false;

    double step(const ClipperCoefficients& k, double bandSum) {
        double x = bandSum * k.driveOutFactor;
        if (x > 4.0) x = 4.0;
        if (x < -4.0) x = -4.0;
        if (clipWasPos) {
            if (clipLast > x)
                clipLast = x * kMapAScale + kMapAOffset;
            else
                clipLast = clipLast * kMapBScale + kMapBOffset;
        }
        clipWasPos = false;
        if (x > kThreshold) {
            clipWasPos = true;
            x = clipLast * kMapAScale + kMapAOffset;
        }
        if (clipWasNeg) {
            if (x > clipLast)
                clipLast = x * kMapAScale - kMapAOffset;
            else
                clipLast = clipLast * kMapBScale - kMapBOffset;
        }
        clipWasNeg = false;
        if (x < -kThreshold) {
            clipWasNeg = true;
            x = clipLast * kMapAScale - kMapAOffset;
        }
        const double clipOut = clipLast;
        clipLast = x;
        return clipOut;
    }
};

} // namespace corvalith2
