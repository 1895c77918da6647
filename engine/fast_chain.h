#pragma once

#include "cpu_features.h"
#include "exact_floor.h"
#include "lead_digit_fast.h"
#include "literal_chain.h"
#include "noise_draw_fast.h"
#include "slope_sum.h"
#include "stereo_pair.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace corvalith2 {

// The same chain as runBlockLiteral, computing the same bits, arranged for speed: the state is
// copied into locals before the loop and written back after it, so that the host's buffers
// cannot alias it; the two channels, independent after the input stage, run side by side in
// the lanes of a Pair; the clipper's and the glue's choices are lane selects instead of
// branches, skipped by one test on the frames where no channel clips or outruns the glue's
// step; floors make no library call; the noise-draw modes pick their draws from states
// generated ahead (noise_draw_fast.h); the trend's slope sum, the history shift and the
// leading digit take the constant-time forms whose exactness slope_sum.h and
// lead_digit_fast.h argue, falling back to the literal forms where that argument does not
// hold; the stages run as passes over runs of frames (see runBlock). The only
// calls left in the loops are the sines and cosines the chain must evaluate.
namespace fast {

struct SlewLanes {
    Pair hist0, diff1a, diff2a, diff3a, hist1, diff1b, diff2b, diff3b, hist2, diff1c, diff2c, hist3,
        diff1d, out, pred, factor;

    SlewLanes(const SlewPredictor& l, const SlewPredictor& r)
        : hist0(pairOf(l.hist0, r.hist0)), diff1a(pairOf(l.diff1a, r.diff1a)),
          diff2a(pairOf(l.diff2a, r.diff2a)), diff3a(pairOf(l.diff3a, r.diff3a)),
          hist1(pairOf(l.hist1, r.hist1)), diff1b(pairOf(l.diff1b, r.diff1b)),
          diff2b(pairOf(l.diff2b, r.diff2b)), diff3b(pairOf(l.diff3b, r.diff3b)),
          hist2(pairOf(l.hist2, r.hist2)), diff1c(pairOf(l.diff1c, r.diff1c)),
          diff2c(pairOf(l.diff2c, r.diff2c)), hist3(pairOf(l.hist3, r.hist3)),
          diff1d(pairOf(l.diff1d, r.diff1d)), out(pairOf(l.out, r.out)),
          pred(pairOf(l.pred, r.pred)), factor(pairOf(l.factor, r.factor)) {}

    void storeInto(SlewPredictor& l, SlewPredictor& r) const {
        const Pair SlewLanes::*members[] = {
            &SlewLanes::hist0,  &SlewLanes::diff1a, &SlewLanes::diff2a, &SlewLanes::diff3a,
            &SlewLanes::hist1,  &SlewLanes::diff1b, &SlewLanes::diff2b, &SlewLanes::diff3b,
            &SlewLanes::hist2,  &SlewLanes::diff1c, &SlewLanes::diff2c, &SlewLanes::hist3,
            &SlewLanes::diff1d, &SlewLanes::out,    &SlewLanes::pred,   &SlewLanes::factor};
        double SlewPredictor::*fields[] = {
            &SlewPredictor::hist0,  &SlewPredictor::diff1a, &SlewPredictor::diff2a,
            &SlewPredictor::diff3a, &SlewPredictor::hist1,  &SlewPredictor::diff1b,
            &SlewPredictor::diff2b, &SlewPredictor::diff3b, &SlewPredictor::hist2,
            &SlewPredictor::diff1c, &SlewPredictor::diff2c, &SlewPredictor::hist3,
            &SlewPredictor::diff1d, &SlewPredictor::out,    &SlewPredictor::pred,
            &SlewPredictor::factor};
        for (int i = 0; i < 16; ++i) {
            l.*fields[i] = leftOf(this->*members[i]);
            r.*fields[i] = rightOf(this->*members[i]);
        }
    }

    // SlewPredictor::step on both lanes. Only the histories, out and factor carry from one
    // sample to the next; the diffs and pred are rewritten before they are read, so they stay
    // in locals and reach the members only where `record` asks (the last step of a run), which
    // keeps them out of the registers the skewed split needs.
    template <bool record = false>
    CORVALITH2_ALWAYS_INLINE Pair step(Pair slewCap, Pair slewCoef, Pair x) {
        const Pair half = both(0.5);
        const Pair d1a = hist0 - x;
        const Pair d1b = hist1 - hist0;
        const Pair d1c = hist2 - hist1;
        const Pair d1d = hist3 - hist2;
        const Pair d2a = d1b - d1a;
        const Pair d2b = d1c - d1b;
        const Pair d2c = d1d - d1c;
        const Pair d3a = d2b - d2a;
        const Pair d3b = d2c - d2b;
        const Pair q = (hist0 + d1c) + d3b;
        const Pair h = (d3a + d3b) * half;
        const Pair p = -(q - h);
        factor = capAbove((absOf(x - p) * half) + (factor * half), slewCap);
        hist3 = hist2;
        hist2 = hist1;
        hist1 = hist0;
        hist0 = (p * factor) + x;
        const Pair newOut = x - ((slewCoef * x) + (p * half));
        const Pair slewLow = (out + newOut) * half;
        out = newOut;
        if constexpr (record) {
            diff1a = d1a, diff1b = d1b, diff1c = d1c, diff1d = d1d;
            diff2a = d2a, diff2b = d2b, diff2c = d2c;
            diff3a = d3a, diff3b = d3b;
            pred = p;
        }
        return slewLow;
    }
};

struct SplitLanes {
    Pair hist0, diff1a, diff2a, hist1, diff1b, diff2b, hist2, diff1c, diff3, factor, pred, prevPred;

    SplitLanes(const SplitStage& l, const SplitStage& r)
        : hist0(pairOf(l.hist0, r.hist0)), diff1a(pairOf(l.diff1a, r.diff1a)),
          diff2a(pairOf(l.diff2a, r.diff2a)), hist1(pairOf(l.hist1, r.hist1)),
          diff1b(pairOf(l.diff1b, r.diff1b)), diff2b(pairOf(l.diff2b, r.diff2b)),
          hist2(pairOf(l.hist2, r.hist2)), diff1c(pairOf(l.diff1c, r.diff1c)),
          diff3(pairOf(l.diff3, r.diff3)), factor(pairOf(l.factor, r.factor)),
          pred(pairOf(l.pred, r.pred)), prevPred(pairOf(l.prevPred, r.prevPred)) {}

    void storeInto(SplitStage& l, SplitStage& r) const {
        const Pair SplitLanes::*members[] = {
            &SplitLanes::hist0,  &SplitLanes::diff1a, &SplitLanes::diff2a, &SplitLanes::hist1,
            &SplitLanes::diff1b, &SplitLanes::diff2b, &SplitLanes::hist2,  &SplitLanes::diff1c,
            &SplitLanes::diff3,  &SplitLanes::factor, &SplitLanes::pred,   &SplitLanes::prevPred};
        double SplitStage::*fields[] = {
            &SplitStage::hist0,  &SplitStage::diff1a, &SplitStage::diff2a, &SplitStage::hist1,
            &SplitStage::diff1b, &SplitStage::diff2b, &SplitStage::hist2,  &SplitStage::diff1c,
            &SplitStage::diff3,  &SplitStage::factor, &SplitStage::pred,   &SplitStage::prevPred};
        for (int i = 0; i < 12; ++i) {
            l.*fields[i] = leftOf(this->*members[i]);
            r.*fields[i] = rightOf(this->*members[i]);
        }
    }

    // SplitStage::step on both lanes.
    CORVALITH2_ALWAYS_INLINE Pair step(Pair scale, Pair cap, Pair mix, Pair a) {
        const Pair half = both(0.5);
        diff1a = ((hist0 - a) + diff1a) * half;
        diff1b = ((hist1 - hist0) + diff1b) * half;
        diff1c = ((hist2 - hist1) + diff1c) * half;
        diff2a = ((diff1b - diff1a) + diff2a) * half;
        diff2b = ((diff1c - diff1b) + diff2b) * half;
        diff3 = ((diff2b - diff2a) + diff3) * half;
        const Pair p = (((hist0 + diff1b) + diff3) + pred) * half;
        factor = capAbove((((absOf(a - p) * scale) * both(8.0)) + factor) * half, cap);
        hist2 = hist1;
        hist1 = hist0;
        pred = (mix * a) + p;
        hist0 = ((both(1.0) - factor) * a) + (factor * pred);
        const Pair low = (prevPred + pred) * half;
        prevPred = pred;
        return low;
    }
};

CORVALITH2_ALWAYS_INLINE Pair sinOfLanes(Pair x) {
    return pairOf(std::sin(leftOf(x)), std::sin(rightOf(x)));
}

// Which curve shapeBand applies, by the sign of the amount.
enum class ShapeCurve { none, sine, cosine };

inline ShapeCurve shapeCurveOf(double amount) {
    if (amount > 0.0) return ShapeCurve::sine;
    if (amount < 0.0) return ShapeCurve::cosine;
    return ShapeCurve::none;
}

// shapeBand on both lanes, for an amount of the curve's sign.
template <ShapeCurve curve> CORVALITH2_ALWAYS_INLINE Pair shapeLanes(Pair x, double amount) {
    const Pair limit = both(kShapeLimit);
    if constexpr (curve == ShapeCurve::sine) {
        const Pair c = capBelow(capAbove(x * limit, limit), -limit);
        return x * both(1.0 - amount) + sinOfLanes(c) * both(amount);
    } else if constexpr (curve == ShapeCurve::cosine) {
        const Pair t = absOf(x) * limit;
        const double tL = leftOf(t), tR = rightOf(t);
        const Pair b = pairOf(tL > kShapeLimit ? 1.0 : 1.0 - std::cos(tL),
                              tR > kShapeLimit ? 1.0 : 1.0 - std::cos(tR));
        const Pair amountPlusOne = both(amount + 1.0);
        const Pair curveTerm = (b * both(amount)) * limit;
        x = select(x > both(0.0), x * amountPlusOne - curveTerm, x);
        x = select(x < both(0.0), amountPlusOne * x + curveTerm, x);
        return x;
    } else {
        return x;
    }
}

// One band of a run shaped in place, in a loop of its own: the curve is chosen once, and
// little but the band's value lives across the calls.
CORVALITH2_ALWAYS_INLINE void shapeRun(Pair* band, int32_t n, double amount) {
    switch (shapeCurveOf(amount)) {
    case ShapeCurve::sine:
        for (int32_t i = 0; i < n; ++i)
            band[i] = shapeLanes<ShapeCurve::sine>(band[i], amount);
        break;
    case ShapeCurve::cosine:
        for (int32_t i = 0; i < n; ++i)
            band[i] = shapeLanes<ShapeCurve::cosine>(band[i], amount);
        break;
    case ShapeCurve::none:
        break;
    }
}

struct ClipperLanes {
    Pair clipLast;
    PairMask wasPos, wasNeg;

    ClipperLanes(const OutputClipper& l, const OutputClipper& r)
        : clipLast(pairOf(l.clipLast, r.clipLast)), wasPos(masksOf(l.clipWasPos, r.clipWasPos)),
          wasNeg(masksOf(l.clipWasNeg, r.clipWasNeg)) {}

    void storeInto(OutputClipper& l, OutputClipper& r) const {
        l.clipLast = leftOf(clipLast);
        r.clipLast = rightOf(clipLast);
        l.clipWasPos = leftOf(wasPos);
        r.clipWasPos = rightOf(wasPos);
        l.clipWasNeg = leftOf(wasNeg);
        r.clipWasNeg = rightOf(wasNeg);
    }

    // OutputClipper::step on both lanes. Where neither channel holds a clipped value or
    // crosses the threshold, which is most frames, the held value is emitted and the new one
    // held (no clamp can apply below the threshold); elsewhere each branch is a select of both
    // outcomes.
    CORVALITH2_ALWAYS_INLINE Pair step(Pair driveOutFactor, Pair bandSum) {
        const Pair threshold = both(OutputClipper::kThreshold);
        Pair x = bandSum * driveOutFactor;
        if (!anyOf(wasPos | wasNeg | (absOf(x) > threshold))) {
            const Pair clipOut = clipLast;
            clipLast = x;
            return clipOut;
        }
        const Pair aScale = both(OutputClipper::kMapAScale);
        const Pair aOffset = both(OutputClipper::kMapAOffset);
        const Pair bScale = both(OutputClipper::kMapBScale);
        const Pair bOffset = both(OutputClipper::kMapBOffset);
        x = capBelow(capAbove(x, both(4.0)), both(-4.0));
        const Pair reshapedPos =
            select(clipLast > x, x * aScale + aOffset, clipLast * bScale + bOffset);
        clipLast = select(wasPos, reshapedPos, clipLast);
        wasPos = x > threshold;
        x = select(wasPos, clipLast * aScale + aOffset, x);
        const Pair reshapedNeg =
            select(x > clipLast, x * aScale - aOffset, clipLast * bScale - bOffset);
        clipLast = select(wasNeg, reshapedNeg, clipLast);
        wasNeg = x < -threshold;
        x = select(wasNeg, clipLast * aScale - aOffset, x);
        const Pair clipOut = clipLast;
        clipLast = x;
        return clipOut;
    }
};

// GlueStage::step on both lanes, given cos(glueFollow * glueFollow) of the previous follower.
CORVALITH2_ALWAYS_INLINE Pair glueLanes(Pair& follow, Pair cosOfSquare, const GlueCoefficients& k,
                                        Pair clipOut) {
    const Pair slewStep = cosOfSquare * both(k.glueSlew);
    const Pair diff = clipOut - follow;
    // Nearly always both channels move by less than a step and the follower takes the
    // clipper's output; predicted, that test also frees the next cosine from waiting on this
    // one.
    if (anyOf(absOf(diff) > slewStep)) {
        Pair candidate = select(diff > slewStep, follow + slewStep, clipOut);
        candidate = select(-diff > slewStep, follow - slewStep, candidate);
        follow = candidate;
    } else {
        follow = clipOut;
    }
    return both(k.clipWeight) * clipOut + follow * both(k.glueMix);
}

// Mode 1's correction and rounding (TrendRounding::leakyRound) on both channels at once.
template <Floors floors>
CORVALITH2_ALWAYS_INLINE Pair leakyRoundLanes(bool leakFlip, Pair scaled, Pair& leakA, Pair& leakB,
                                              Pair& leakErr, SlidingHistoryLanes& history) {
    const Pair k = both(TrendRounding::kLeak);
    Pair leakCorr;
    if (leakFlip) {
        leakA = leakA * k + leakErr;
        leakB = leakB * k - leakErr;
        leakCorr = leakA;
    } else {
        leakA = leakA * k - leakErr;
        leakB = leakB * k + leakErr;
        leakCorr = leakB;
    }
    const Pair y = scaled + leakCorr;
    const Pair chosen = trendRoundLanes<floors>(y, history);
    leakErr = (floorLanes<floors>(y) - chosen) * k;
    return chosen;
}

// BenfordQuantizer's tentative costing of one digit, as written: the raised counter in place
// while the nine terms are summed, then put back.
CORVALITH2_ALWAYS_INLINE double costTentatively(DigitCounts& counts, bool& digitDecay,
                                                int32_t digit, double& raised) {
    raised = counts[digit] + 1.0;
    counts[digit] = raised;
    digitDecay |= raised > BenfordQuantizer::kDecayTrigger;
    double cost = 0.0;
    for (int d = 1; d <= 9; ++d)
        cost = (digitExpected[d] - counts[d]) + cost;
    counts[digit] = raised - 1.0;
    return cost;
}

// BenfordQuantizer::stepChannel's costing where the candidates' digits differ, with one
// costing where both book the same digit and the tentative count comes out the same: the cost
// and the decay request are then the same by construction, and so is the restored count.
// Books the winner's digit; true if the low candidate won.
CORVALITH2_ALWAYS_INLINE bool benfordLowWinsByCost(int32_t lowDigit, int32_t highDigit,
                                                   DigitCounts& counts, bool& digitDecay) {
    double lowCost = 0.0, highCost = 0.0, lowRaised = 0.0, highRaised = 0.0;
    if (lowDigit != kNoDigit) lowCost = costTentatively(counts, digitDecay, lowDigit, lowRaised);
    if (highDigit != kNoDigit) {
        if (highDigit == lowDigit && counts[highDigit] + 1.0 == lowRaised)
            highCost = lowCost;
        else
            highCost = costTentatively(counts, digitDecay, highDigit, highRaised);
    }
    if (highCost > lowCost) {
        if (lowDigit != kNoDigit) counts[lowDigit] = counts[lowDigit] + 1.0;
        return true;
    }
    if (highDigit != kNoDigit) counts[highDigit] = counts[highDigit] + 1.0;
    return false;
}

// The digit bookkeeping of BenfordQuantizer::stepChannel for one channel, given the leading
// digits of floor(x) and ceil(x): books the chosen candidate's digit, decays the counts where
// that was asked, and tells whether the low candidate was chosen. Where both candidates have
// the same digit (or none) and the raised count survives being put back and raised again, the
// two costs are equal, so the comparison picks the high candidate whatever the sums are: only
// the booking and the decay request remain, the booked count being the tentative one. That is
// most samples; the sums are formed only where the digits differ.
CORVALITH2_ALWAYS_INLINE bool benfordBooksLow(int32_t lowDigit, int32_t highDigit,
                                              DigitCounts& counts) {
    bool digitDecay = false;
    bool lowWins = false;
    const double raised = lowDigit == kNoDigit ? 0.0 : counts[lowDigit] + 1.0;
    if (lowDigit == highDigit && (lowDigit == kNoDigit || (raised - 1.0) + 1.0 == raised)) {
        if (lowDigit != kNoDigit) {
            counts[lowDigit] = raised;
            digitDecay = raised > BenfordQuantizer::kDecayTrigger;
        }
    } else {
        lowWins = benfordLowWinsByCost(lowDigit, highDigit, counts, digitDecay);
    }
    if (digitDecay) {
        for (int d = 1; d <= 9; ++d)
            counts[d] = counts[d] * 0.99;
    }
    return lowWins;
}

// BenfordQuantizer::stepChannel on both channels: the candidates, the carried error and the
// written value in the lanes, the digits and counts channel by channel. Where x and x + 1 lie
// in the 32-bit range, which is nearly always, the floors come from truncation, ceil(x) is
// floor(x) or the next integer, and the digits are taken from the integers.
template <Floors floors>
CORVALITH2_ALWAYS_INLINE Pair benfordLanes(Pair blend, DigitCounts& countsL, DigitCounts& countsR,
                                           Pair& benfordErr) {
    const Pair one = both(1.0);
    const Pair scaled = blend * both(kStepsPerUnit);
    const Pair x = scaled - benfordErr;
    const Pair xPlusOne = x + one;
    Pair lowCand, highCand;
    int32_t lowDigitL, highDigitL, lowDigitR, highDigitR;
    // |x| below 2^31 - 1 puts x + 1 in the range too.
    if (allOf(absOf(x) < both(2147483647.0))) {
        if constexpr (floors == Floors::byRoundingInstruction) {
            lowCand = floorLanes<floors>(x);
            highCand = floorLanes<floors>(xPlusOne);
        } else {
            // Only x = -0.0 has a floor whose sign truncation loses; x + 1 is never -0.0.
            lowCand = copySign(floorInInt32Range(x), x);
            highCand = floorInInt32Range(xPlusOne);
        }
        int32_t lowWholeL, lowWholeR;
        wholesOf(lowCand, lowWholeL, lowWholeR);
        const PairMask fractional = lowCand < x;
        leadDigitsOfWholeNeighbours(lowWholeL, leftOf(fractional), lowDigitL, highDigitL);
        leadDigitsOfWholeNeighbours(lowWholeR, rightOf(fractional), lowDigitR, highDigitR);
    } else {
        lowCand = pairOf(floorWithoutCall(leftOf(x)), floorWithoutCall(rightOf(x)));
        highCand = pairOf(floorWithoutCall(leftOf(xPlusOne)), floorWithoutCall(rightOf(xPlusOne)));
        leadDigitsOfNeighbours(leftOf(lowCand), ceilWithoutCall(leftOf(x)), lowDigitL, highDigitL);
        leadDigitsOfNeighbours(rightOf(lowCand), ceilWithoutCall(rightOf(x)), lowDigitR,
                               highDigitR);
    }
    const bool lowL = benfordBooksLow(lowDigitL, highDigitL, countsL);
    const bool lowR = benfordBooksLow(lowDigitR, highDigitR, countsR);
    // The low candidate wins only where the digits differ, which is rare.
    const Pair chosen = lowL || lowR ? select(masksOf(lowL, lowR), lowCand, highCand) : highCand;
    benfordErr = (chosen - scaled) + benfordErr;
    const Pair limit = absOf(x);
    benfordErr = capBelow(capAbove(benfordErr, limit), -limit);
    return capBelow(capAbove(x * both(kUnitsPerStep), one), both(-1.0));
}

// FloatDither::stepChannel with the exponent read from the bits and 2^(e + 62) built from
// them. Zero, subnormal, infinite and not-a-number values, and exponents whose power would
// leave the normal range, take the literal form.
template <class Sample>
CORVALITH2_ALWAYS_INLINE double floatDitherChannelFast(double v, uint32_t& noise) {
    const double r = std::is_same_v<Sample, float> ? static_cast<double>(static_cast<float>(v)) : v;
    uint64_t bits;
    std::memcpy(&bits, &r, sizeof bits);
    const int32_t biasedExponent = static_cast<int32_t>((bits >> 52) & 0x7FF);
    if (biasedExponent == 0 || biasedExponent > 1983)
        return FloatDither<Sample>::stepChannel(v, noise);
    const int32_t e = biasedExponent - 1022; // frexp's exponent: r = m * 2^e, 0.5 <= |m| < 1
    noise = xorshiftStep(noise);
    const double t =
        (static_cast<double>(noise) - 2147483647.0) * FloatDither<Sample>::fpNoiseDepth;
    const uint64_t powerBits = static_cast<uint64_t>(e + 62 + 1023) << 52;
    double g;
    std::memcpy(&g, &powerBits, sizeof g);
    return g * t + v;
}

// The first frame from `from` up to `to` whose sample the input guard replaces in either
// channel, or `to`; two frames at a time.
template <class Sample>
CORVALITH2_ALWAYS_INLINE int32_t firstGuardedFrame(const Sample* inL, const Sample* inR,
                                                   int32_t from, int32_t to) {
    const Pair threshold = both(kGuardThreshold), largest = both(kLargestFinite);
    const auto kept = [&](Pair samples) {
        const Pair magnitude = absOf(samples);
        return (magnitude >= threshold) & (magnitude <= largest);
    };
    int32_t frame = from;
    for (; frame + 1 < to; frame += 2) {
        const PairMask keptBoth = kept(pairAt(inL + frame)) & kept(pairAt(inR + frame));
        if (!allOf(keptBoth)) return leftOf(keptBoth) ? frame + 1 : frame;
    }
    if (frame < to && !(guardKeeps(static_cast<double>(inL[frame])) &&
                        guardKeeps(static_cast<double>(inR[frame]))))
        return frame;
    return to;
}

template <class Sample, OutputMode mode, Floors floors>
void runBlock(EngineState& s, const BlockValues& b, const Sample* const* inputs,
              Sample* const* outputs, int32_t sampleFrames) {
    const Sample* inL = inputs[0];
    const Sample* inR = inputs[1];
    Sample* outL = outputs[0];
    Sample* outR = outputs[1];

    const double driveGain = b.input.driveGain;
    const double sidepassCoef = b.input.sidepassCoef;
    const double sidepassRetain = b.input.sidepassRetain;
    const Pair slewCap = both(b.split.slewCap), slewCoef = both(b.split.slewCoef);
    const Pair upperScale = both(b.split.upperScale), upperCap = both(b.split.upperCap),
               upperMix = both(b.split.upperMix);
    const Pair lowerScale = both(b.split.lowerScale), lowerCap = both(b.split.lowerCap),
               lowerMix = both(b.split.lowerMix);
    const BandShapingCoefficients shaping = b.shaping;
    const Pair girthFactor = both(shaping.girthFactor), girthWeight = both(shaping.girthWeight),
               skronkWeight = both(shaping.skronkWeight), scopeGain = both(shaping.scopeGain);
    const Pair driveOutFactor = both(b.clipper.driveOutFactor);
    const GlueCoefficients glue = b.glue;
    const int32_t w = b.histWindow;
    constexpr int32_t kRun = 64;

    double sideLowA = s.input.sideLowA, sideLowB = s.input.sideLowB, sideLow2 = s.input.sideLow2;
    bool sideLowFlip = s.input.sideLowFlip;
    // sin(sideLow2) again only when its argument moved: with Sidepas 0 it stays put.
    double sineArgument = sideLow2, sineOfArgument = std::sin(sideLow2);
    SlewLanes slew(s.slewL, s.slewR);
    SplitLanes upper(s.upperSplitL, s.upperSplitR);
    SplitLanes lower(s.lowerSplitL, s.lowerSplitR);
    ClipperLanes clipper(s.clipL, s.clipR);
    Pair follow = pairOf(s.glueL.glueFollow, s.glueR.glueFollow);
    uint32_t noiseL = s.noiseL, noiseR = s.noiseR;

    constexpr bool trend = mode == kModeMulv || mode == kModeQuorvane;
    // Sized only where a trend mode runs; the others keep a one-entry stand-in.
    std::conditional_t<trend, SlidingHistoryLanes, int> history = [&] {
        if constexpr (trend)
            return SlidingHistoryLanes(s.trend.outHistL, s.trend.outHistR, w);
        else
            return 0;
    }();
    Pair leakA = pairOf(s.trend.leakAL, s.trend.leakAR);
    Pair leakB = pairOf(s.trend.leakBL, s.trend.leakBR);
    Pair leakErr = pairOf(s.trend.leakErrL, s.trend.leakErrR);
    bool leakFlip = s.trend.leakFlip;
    constexpr bool drawsAhead = mode == kModeTrisell || mode == kModeBrevant;
    [[maybe_unused]] constexpr NoiseDrawKind drawKind =
        mode == kModeTrisell ? NoiseDrawKind::trisell : NoiseDrawKind::brevant;
    using Ahead = NoiseAhead<drawKind, kMaxLeftAdvance * kRun + 2>;
    // The noise states ahead of modes 2 and 3; the others keep a one-entry stand-in.
    std::conditional_t<drawsAhead, Ahead, int> aheadL = [&] {
        if constexpr (drawsAhead)
            return Ahead(noiseL);
        else
            return 0;
    }();
    std::conditional_t<drawsAhead, Ahead, int> aheadR = [&] {
        if constexpr (drawsAhead)
            return Ahead(noiseR);
        else
            return 0;
    }();
    if constexpr (mode == kModeBrevant) {
        aheadL.setCurrentDraw(aheadL.currentUnit() - s.noiseDraw.prevDrawL);
        aheadR.setCurrentDraw(aheadR.currentUnit() - s.noiseDraw.prevDrawR);
    }
    // Before frames are output: the states they may draw.
    auto reserveDraws = [&](int32_t frames) {
        if constexpr (drawsAhead) {
            Ahead::reserveBoth(aheadL, kMaxLeftAdvance * frames, aheadR, kMaxRightAdvance * frames);
        }
    };
    DigitCounts digitCountL = s.benford.digitCountL, digitCountR = s.benford.digitCountR;
    Pair benfordErr = pairOf(s.benford.benfordErrL, s.benford.benfordErrR);

    // The chain runs over short runs of frames in loops whose work the processor can overlap:
    // the input stage (its sine); the band split, skewed by a frame per stage, beside the
    // previous run's output mode (no calls, so the split's recurrences stay in registers);
    // each shaped band (its sines or cosines, the curve chosen once per run); the clipper and
    // the glue (and there mode 4, see outputsBesideGlue). The band split is bound by the latency of
    // its recurrences, the rest by throughput (the glue's cosine waits on the previous one only
    // where a channel moves by a step or more). No stage feeds an earlier one, except the noise
    // that modes 2, 3 and 5 advance and the input guard reads: there a run ends before a frame
    // whose sample the guard replaces, and the run before it is finished first, so that the guard
    // reads the noise as the frames before it left it.
    constexpr bool advancesNoise =
        mode == kModeTrisell || mode == kModeBrevant || mode == kModeBypass;
    struct Run {
        Pair top[kRun], upper[kRun], lower[kRun], bottom[kRun];
        Pair slewLow[kRun], upperLow[kRun];
    };
    Run run;
    Pair splitIn[kRun];

    auto inputFrame = [&](int32_t frame) CORVALITH2_ALWAYS_INLINE_LAMBDA {
        const double inputL = guardInput(static_cast<double>(inL[frame]), noiseL);
        const double inputR = guardInput(static_cast<double>(inR[frame]), noiseR);
        const double l = inputL * driveGain;
        const double r = inputR * driveGain;
        const double mid = l + r;
        const double side = l - r;
        const double sNew = side * sidepassCoef;
        double first;
        if (sideLowFlip) {
            sideLowA = sideLowA * sidepassRetain + sNew;
            first = sideLowA;
        } else {
            sideLowB = sideLowB * sidepassRetain + sNew;
            first = sideLowB;
        }
        sideLow2 = sideLow2 * sidepassRetain + first * sidepassCoef;
        if (std::memcmp(&sideLow2, &sineArgument, sizeof sideLow2) != 0) {
            sineArgument = sideLow2;
            sineOfArgument = std::sin(sideLow2);
        }
        const double sideOut = side - sineOfArgument;
        sideLowFlip = !sideLowFlip;
        return pairOf((sideOut + mid) * 0.5, (mid - sideOut) * 0.5);
    };
    // The band sum of frame f, its bands shaped.
    auto bandSumOf = [&](const Run& run, int32_t f) CORVALITH2_ALWAYS_INLINE_LAMBDA {
        const Pair bottomScaled = run.bottom[f] * girthFactor;
        Pair sum = run.lower[f] * girthWeight + bottomScaled;
        sum = run.upper[f] * skronkWeight + sum;
        return run.top[f] * scopeGain + sum;
    };
    auto clipAndGlueFrame = [&](Pair bandSum) CORVALITH2_ALWAYS_INLINE_LAMBDA {
        const Pair followSquared = follow * follow;
        const Pair cosOfSquare =
            pairOf(std::cos(leftOf(followSquared)), std::cos(rightOf(followSquared)));
        const Pair clipOut = clipper.step(driveOutFactor, bandSum);
        return glueLanes(follow, cosOfSquare, glue, clipOut);
    };
    auto outputFrame = [&](Pair blend, int32_t frame) CORVALITH2_ALWAYS_INLINE_LAMBDA {
        const double blendL = leftOf(blend), blendR = rightOf(blend);

        double finalL, finalR;
        if constexpr (trend) {
            const Pair scaled = blend * both(kStepsPerUnit);
            Pair chosen;
            if constexpr (mode == kModeMulv) {
                chosen = trendRoundLanes<floors>(scaled, history);
            } else {
                chosen = leakyRoundLanes<floors>(leakFlip, scaled, leakA, leakB, leakErr, history);
                leakFlip = !leakFlip;
            }
            const Pair written = chosen * both(kUnitsPerStep);
            finalL = leftOf(written);
            finalR = rightOf(written);
        } else if constexpr (drawsAhead) {
            const Pair written = noiseDrawFast<drawKind, floors>(aheadL, aheadR, blend);
            finalL = leftOf(written);
            finalR = rightOf(written);
        } else if constexpr (mode == kModeZell) {
            const Pair written = benfordLanes<floors>(blend, digitCountL, digitCountR, benfordErr);
            finalL = leftOf(written);
            finalR = rightOf(written);
        } else if constexpr (mode == kModeBypass) {
            finalL = floatDitherChannelFast<Sample>(blendL, noiseL);
            finalR = floatDitherChannelFast<Sample>(blendR, noiseR);
        } else {
            finalL = blendL;
            finalR = blendR;
        }
        outL[frame] = static_cast<Sample>(finalL);
        outR[frame] = static_cast<Sample>(finalR);
    };

    // Mode 4's digits and counts, channel by channel, cost less beside the glue's cosines than
    // in the band split's loop, where the other modes run faster (measured both ways).
    constexpr bool outputsBesideGlue = mode == kModeZell;
    Pair blends[2][kRun];
    int32_t pendingStart = 0, pendingCount = 0, pending = 0;
    for (int32_t start = 0; start < sampleFrames;) {
        int32_t n = sampleFrames - start < kRun ? sampleFrames - start : kRun;
        if constexpr (advancesNoise) {
            n = firstGuardedFrame(inL, inR, start + 1, start + n) - start;
            if (pendingCount > 0 && firstGuardedFrame(inL, inR, start, start + 1) == start) {
                reserveDraws(pendingCount);
                for (int32_t i = 0; i < pendingCount; ++i)
                    outputFrame(blends[pending][i], pendingStart + i);
                pendingCount = 0;
            }
            if constexpr (drawsAhead) {
                noiseL = aheadL.current();
                noiseR = aheadR.current();
            }
        }
        for (int32_t i = 0; i < n; ++i)
            splitIn[i] = inputFrame(start + i);
        // The band split, skewed: pass i runs the slew predictors on frame i, the upper split
        // stages on frame i - 1 and the lower ones on frame i - 2, so that the three
        // recurrences of one pass are independent of each other and overlap in full.
        const int32_t passes = n + 2 > pendingCount ? n + 2 : pendingCount;
        reserveDraws(pendingCount);
        auto pass = [&](int32_t i, bool slewStep, bool lastSlewStep, bool upperStep, bool lowerStep,
                        bool output) CORVALITH2_ALWAYS_INLINE_LAMBDA {
            if (slewStep) {
                run.slewLow[i] = lastSlewStep ? slew.step<true>(slewCap, slewCoef, splitIn[i])
                                              : slew.step(slewCap, slewCoef, splitIn[i]);
                run.top[i] = splitIn[i] - run.slewLow[i];
            }
            if (upperStep) {
                const int32_t f = i - 1;
                run.upperLow[f] = upper.step(upperScale, upperCap, upperMix, run.slewLow[f]);
                run.upper[f] = run.slewLow[f] - run.upperLow[f];
            }
            if (lowerStep) {
                const int32_t f = i - 2;
                const Pair bottom = lower.step(lowerScale, lowerCap, lowerMix, run.upperLow[f]);
                run.lower[f] = run.upperLow[f] - bottom;
                run.bottom[f] = bottom;
            }
            if (output) outputFrame(blends[pending][i], pendingStart + i);
        };
        auto edgePass = [&](int32_t i) CORVALITH2_ALWAYS_INLINE_LAMBDA {
            pass(i, i < n, i == n - 1, i >= 1 && i <= n, i >= 2 && i <= n + 1, i < pendingCount);
        };
        // The passes in which every step runs, without the tests of the first and last ones;
        // the run's last slew step, which records the slew's scratch values, is left to them.
        const int32_t fullEnd = n - 1 < pendingCount || outputsBesideGlue ? n - 1 : pendingCount;
        int32_t i = 0;
        for (; i < passes && i < 2; ++i)
            edgePass(i);
        for (; i < fullEnd; ++i)
            pass(i, true, false, true, true, !outputsBesideGlue);
        for (; i < passes; ++i)
            edgePass(i);
        shapeRun(run.lower, n, shaping.girthAmount);
        shapeRun(run.upper, n, shaping.skronkAmount);
        shapeRun(run.top, n, shaping.scopeAmount);
        pending = 1 - pending;
        for (int32_t i = 0; i < n; ++i) {
            blends[pending][i] = clipAndGlueFrame(bandSumOf(run, i));
            if constexpr (outputsBesideGlue) outputFrame(blends[pending][i], start + i);
        }
        pendingStart = start;
        pendingCount = outputsBesideGlue ? 0 : n;
        start += n;
    }
    reserveDraws(pendingCount);
    for (int32_t i = 0; i < pendingCount; ++i)
        outputFrame(blends[pending][i], pendingStart + i);
    if constexpr (drawsAhead) {
        noiseL = aheadL.current();
        noiseR = aheadR.current();
    }

    s.input.sideLowA = sideLowA;
    s.input.sideLowB = sideLowB;
    s.input.sideLow2 = sideLow2;
    s.input.sideLowFlip = sideLowFlip;
    slew.storeInto(s.slewL, s.slewR);
    upper.storeInto(s.upperSplitL, s.upperSplitR);
    lower.storeInto(s.lowerSplitL, s.lowerSplitR);
    clipper.storeInto(s.clipL, s.clipR);
    s.glueL.glueFollow = leftOf(follow);
    s.glueR.glueFollow = rightOf(follow);
    if constexpr (trend) history.storeInto(s.trend.outHistL, s.trend.outHistR);
    if constexpr (mode == kModeQuorvane) {
        s.trend.leakAL = leftOf(leakA);
        s.trend.leakAR = rightOf(leakA);
        s.trend.leakBL = leftOf(leakB);
        s.trend.leakBR = rightOf(leakB);
        s.trend.leakErrL = leftOf(leakErr);
        s.trend.leakErrR = rightOf(leakErr);
        s.trend.leakFlip = leakFlip;
    }
    if constexpr (mode == kModeBrevant) {
        // The units the last frame took (see noiseDrawFast).
        if (sampleFrames > 0) {
            s.noiseDraw.prevDrawL = aheadL.currentUnit();
            s.noiseDraw.prevDrawR = aheadR.currentUnit();
        }
    }
    if constexpr (mode == kModeZell) {
        s.benford.digitCountL = digitCountL;
        s.benford.digitCountR = digitCountR;
        s.benford.benfordErrL = leftOf(benfordErr);
        s.benford.benfordErrR = rightOf(benfordErr);
    }
    s.noiseL = noiseL;
    s.noiseR = noiseR;
}

#if defined(CORVALITH2_SSE2_PAIRS) && !defined(__SSE4_1__) &&                                      \
    (defined(__GNUC__) || defined(__clang__))
#define CORVALITH2_DISPATCHES_ROUNDING 1
// The chain built for processors with SSE4.1: everything it calls is inlined into it and
// compiled for them, so that no function shared with the rest of the program is built with
// instructions that other processors lack.
template <class Sample, OutputMode mode>
__attribute__((target("sse4.1"), flatten)) void
runBlockWithRoundingInstruction(EngineState& s, const BlockValues& b, const Sample* const* inputs,
                                Sample* const* outputs, int32_t sampleFrames) {
    runBlock<Sample, mode, Floors::byRoundingInstruction>(s, b, inputs, outputs, sampleFrames);
}
#endif

} // namespace fast

// The fast chain for this processor: with its floors by the rounding instruction where the
// processor has one (cpu_features.h), by truncation elsewhere.
template <class Sample, OutputMode mode> struct FastChain {
    static void run(EngineState& s, const BlockValues& b, const Sample* const* inputs,
                    Sample* const* outputs, int32_t sampleFrames) {
#if defined(CORVALITH2_DISPATCHES_ROUNDING)
        if (processorRoundsToIntegers())
            return fast::runBlockWithRoundingInstruction<Sample, mode>(s, b, inputs, outputs,
                                                                       sampleFrames);
        fast::runBlock<Sample, mode, Floors::byTruncation>(s, b, inputs, outputs, sampleFrames);
#elif defined(__SSE4_1__) || defined(__aarch64__)
        fast::runBlock<Sample, mode, Floors::byRoundingInstruction>(s, b, inputs, outputs,
                                                                    sampleFrames);
#else
        fast::runBlock<Sample, mode, Floors::byTruncation>(s, b, inputs, outputs, sampleFrames);
#endif
    }
};

// The fast chain with its floors by truncation whatever the processor has: the form that
// processors without SSE4.1 run, for the tests to compare on any machine.
template <class Sample, OutputMode mode> struct FastChainByTruncation {
    static void run(EngineState& s, const BlockValues& b, const Sample* const* inputs,
                    Sample* const* outputs, int32_t sampleFrames) {
        fast::runBlock<Sample, mode, Floors::byTruncation>(s, b, inputs, outputs, sampleFrames);
    }
};

} // namespace corvalith2
