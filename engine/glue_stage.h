// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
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
        return stepTakingClipOut(k, clipOut);
    }

    // The step where no channel moves by more than its step: the follower takes the clipper's
    // output, and the cosine does not count.
    CORVALITH2_ALWAYS_INLINE V stepTakingClipOut(const GlueCoefficients& k, V clipOut) {
        glueFollow = clipOut;
        return blend(k, clipOut);
    }

    // Whether the step may need its cosine: false only where no channel can move by more than
    // its step, whatever the C library's cosine gives, so that stepTakingClipOut is the step.
    // `slewBound` is slewBoundOf(k), once a block.
    //
    // Why. Let y = f * f (the square the cosine takes, as computed), d = clipOut - f, and c the
    // library's cos(y). The step limits the slew only if d > c * glueSlew or -d > c * glueSlew;
    // otherwise (a not-a-number c or d included) the follower takes clipOut. For y <= 1:
    //   cos(y) >= 1 - y^2/2 >= 1/2 (the cosine's series alternates with falling terms), and
    //   the library's c is assumed within 2^-40 of cos(y) (thousands of units in the last
    //   place: any C library's cosine is within a few);
    //   q = 1 - 0.5 * (y * y), as computed, exceeds 1 - y^2/2 by at most 2^-52 (two roundings
    //   of numbers of at most 1);
    //   so q <= c + 2^-40 + 2^-52 <= c * (1 + 2^-38.9), since c >= 1/2 - 2^-40;
    //   slewBound = glueSlew * (1 - 2^-30) (glueSlew > 0), and the products q * slewBound and
    //   c * glueSlew round by at most 2^-53 each, so
    //     q * slewBound <= (c * glueSlew) * (1 - 2^-30 + 2^-38.9 + 2^-51) < c * glueSlew
    //   as the step computes it.
    // Hence |d| <= q * slewBound gives |d| <= c * glueSlew: neither test holds, and the cosine
    // cannot change the step. Above y = 1 (a follower beyond full scale), or for y not a
    // number, the cosine is taken. The margin costs nothing measurable: only a |d| within a
    // billionth of the bound takes a cosine it did not need.
    CORVALITH2_ALWAYS_INLINE bool mayNeedCosine(double slewBound, V clipOut) const {
        const V y = glueFollow * glueFollow;
        const V bound = (1.0 - 0.5 * (y * y)) * slewBound;
        return anyOf((y > 1.0) | (absOf(clipOut - glueFollow) > bound));
    }

    static double slewBoundOf(const GlueCoefficients& k) { return k.glueSlew * (1.0 - 0x1p-30); }

  private:
    CORVALITH2_ALWAYS_INLINE V blend(const GlueCoefficients& k, V clipOut) const {
        return k.clipWeight * clipOut + glueFollow * k.glueMix;
    }
};

using GlueStage = GlueStageOf<double>;

} // namespace corvalith2
