#pragma once

#include <cmath>

namespace corvalith2 {

struct GlueCoefficients {
    double glueSlew;
    double glueMix;
    double clipWeight;

    static GlueCoefficients compute(double glue, double rateScale) {
        const double slew = ((1.0 - glue) * 0.333 + 0.25) / rateScale;
        // The square as one product: a library pow differs from it in the last bit for some
        // values, and compilers rewrite pow(x, 2) into the product only when optimising.
        const double mix = 1.0 - (1.0 - glue) * (1.0 - glue);
        return {slew, mix, 1.0 - mix};
    }
};

// A slew-limited follower of the clipper's output, blended in by Glue. The step shrinks as
// the follower grows and scales with the rate, so its speed per second is rate-independent.
struct GlueStage {
    double glueFollow = 0.0;

    double step(const GlueCoefficients& k, double clipOut) {
        const double slewStep = std::cos(glueFollow * glueFollow) * k.glueSlew;
        const double diff = clipOut - glueFollow;
        double candidate = diff > slewStep ? glueFollow + slewStep : clipOut;
        if (-diff > slewStep) candidate = glueFollow - slewStep;
        glueFollow = candidate;
        return k.clipWeight * clipOut + glueFollow * k.glueMix;
    }
};

} // namespace corvalith2
