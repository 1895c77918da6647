#pragma once

#include <cmath>

namespace corvalith2 {

struct InputCoefficients {
    double driveGain;
    double sidepassCoef;
    double sidepassRetain; // 1 - sidepassCoef, shared by all three low-passes

    static InputCoefficients compute(double drive, double sidepass, double rateScale) {
        const double driveAmount = drive - 0.5;
        // The cube is rounded to single precision before it scales the coefficient.
        const double cube = static_cast<double>(static_cast<float>(std::pow(sidepass, 3.0)));
        const double sidepassCoef = cube * (0.1 / rateScale);
        return {driveAmount + 1.0, sidepassCoef, 1.0 - sidepassCoef};
    }
};

// Drive gain, mid/side, and the sine of a twice low-passed side subtracted from the side.
// The first low-pass alternates between two members from sample to sample.
struct InputStage {
    double sideLowA = 0.0;
    double sideLowB = 0.0;
    double sideLow2 = 0.0;
    bool sideLowFlip = true;

    void step(const InputCoefficients& k, double inputL, double inputR, double& splitInL,
              double& splitInR) {
        const double l = inputL * k.driveGain;
        const double r = inputR * k.driveGain;
        const double mid = l + r;
        const double side = l - r;
        const double s = side * k.sidepassCoef;
        double first;
        if (sideLowFlip) {
            sideLowA = sideLowA * k.sidepassRetain + s;
            first = sideLowA;
        } else {
            sideLowB = sideLowB * k.sidepassRetain + s;
            first = sideLowB;
        }
        sideLow2 = sideLow2 * k.sidepassRetain + first * k.sidepassCoef;
        const double sideOut = side - std::sin(sideLow2);
        sideLowFlip = !sideLowFlip;
        splitInL = (sideOut + mid) * 0.5;
        splitInR = (mid - sideOut) * 0.5;
    }
};

} // namespace corvalith2
