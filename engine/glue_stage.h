#pragma once

#include "fast/lane_values.h"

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
template <class V> struct GlueStageOf {
    V glueFollow{};

    template <class Visit, class... Self>
    static constexpr void forEachField(Visit&& visit, Self&... s) {
        visit(s.glueFollow...);
    }

    V step(const GlueCoefficients& k, V clipOut) {
        return stepGivenCosine(k, cosOfSquare(), clipOut);
    }

    // The cosine the next step takes, of the follower as it stands.
    CORVALITH2_ALWAYS_INLINE V cosOfSquare() const { return cosOf(glueFollow * glueFollow); }

    CORVALITH2_ALWAYS_INLINE V stepGivenCosine(const GlueCoefficients& k, V cosOfSquare,
                                               V clipOut) {
        const V slewStep = cosOfSquare * k.glueSlew;
        const V diff = clipOut - glueFollow;
        V candidate = select(diff > slewStep, glueFollow + slewStep, clipOut);
        candidate = select(-diff > slewStep, glueFollow - slewStep, candidate);
        glueFollow = candidate;
        return blend(k, clipOut);
    }

    // The same step, faster where no channel moves by a step or more, which is nearly always:
    // the follower then takes the clipper's output. Predicted, that test also frees the next
    // cosine from waiting on this step.
    CORVALITH2_ALWAYS_INLINE V stepSkippingSlewLimit(const GlueCoefficients& k, V cosOfSquare,
                                                     V clipOut) {
        if (anyOf(absOf(clipOut - glueFollow) > cosOfSquare * k.glueSlew))
            return stepGivenCosine(k, cosOfSquare, clipOut);
        glueFollow = clipOut;
        return blend(k, clipOut);
    }

  private:
    CORVALITH2_ALWAYS_INLINE V blend(const GlueCoefficients& k, V clipOut) const {
        return k.clipWeight * clipOut + glueFollow * k.glueMix;
    }
};

using GlueStage = GlueStageOf<double>;

} // namespace corvalith2
