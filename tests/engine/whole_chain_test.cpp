// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "control_settings.h"
#include "engine.h"
#include "parameters.h"
#include "runtime_math.h"
#include "stereo_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

using corvalith2::Engine;

namespace {

// Every control away from its default, with Girth and Scope on the sine curve and Skronk on the
// cosine curve; Dither 1.5 leaves the blended pair unchanged.
constexpr ControlSettings kSettings = {"whole chain", 0.6f, 0.3f, 0.7f, 0.35f, 0.8f, 0.65f};
constexpr float kSampleRate = 48000.0f;

Engine engineWith(const ControlSettings& s) {
    Engine engine([] { return 1; });
    applySettings(engine, s, 1.5f);
    return engine;
}

// The chain written out once more, straight from its formulas, sharing no code with the
// engine. It counts the branches it takes, so that a test can show which ones it reached.
class ReferenceChain {
  public:
    int topClips = 0, bottomClips = 0, slewLimitedFollows = 0, cosineCurves = 0;

    ReferenceChain(const ControlSettings& s, float sampleRate, uint32_t noise) : noise_(noise) {
        const double rateScale = static_cast<double>(sampleRate) * 2.2675736961451248e-05;
        const double sidepas = s.sidepas, glue = s.glue, scope = s.scope;
        const double skronk = s.skronk, girth = s.girth, drive = s.drive;

        const double driveAmount = drive - 0.5;
        driveGain_ = driveAmount + 1.0;
        // The cube is rounded to float and widened again. The tests compare for exact equality, so
        // leaving this rounding out can change the last digits and fail them.
        const double cube = static_cast<float>(runtimePow(sidepas, 3.0));
        sideCoef_ = cube * (0.1 / rateScale);
        sideRetain_ = 1.0 - sideCoef_;

        // Above 192 kHz the slew cap stays at its 192 kHz value.
        slewCap_ = runtimeSqrt(std::min(rateScale, 192000.0 * 2.2675736961451248e-05)) * 0.3;
        slewCoef_ = 0.457 - (rateScale * 0.017);
        // Skronk moves the two scales in opposite directions while their sum stays 0.8: at 0.35
        // they are 0.2625 and 0.5375. Each cap is half its scale.
        upper_.scale = 0.35 - (skronk * 0.25);
        upper_.cap = upper_.scale * 0.5;
        upper_.mix = 1.0 - ((upper_.scale * 0.157) + 0.68);
        lower_.scale = (skronk * 0.25) + 0.45;
        lower_.cap = lower_.scale * 0.5;
        lower_.mix = 1.0 - ((lower_.scale * 0.157) + 0.68);

        girthAmount_ = girth * 0.5 - 0.25;
        // Multiplying the amount by its own magnitude squares it but keeps its sign, so a positive
        // amount pulls the weight below 1. Girth 0.8 gives amount 0.15 and weight 0.9775.
        girthWeight_ = 1.0 - std::fabs(girthAmount_) * girthAmount_;
        const double rawGirthFactor = (girth * 0.25 - 0.125) + 1.0;
        girthFactor_ = rawGirthFactor > 1.0 ? rawGirthFactor : 1.0;
        skronkAmount_ = skronk - 0.5;
        skronkWeight_ = std::fabs(skronkAmount_) * skronkAmount_ + 1.0;
        scopeAmount_ = scope - 0.5;
        const double g = std::fabs(scopeAmount_) * scopeAmount_ + 1.0;
        // Only a gain above 1 is raised to the rate-dependent power. Scope 0.7 gives g = 1.04,
        // which at 48 kHz becomes 1.04 to the power 4.043, about 1.172; Scope 0.3 stays at 0.96.
        scopeGain_ = g > 1.0 ? runtimePow(g, runtimeSqrt(rateScale) + 3.0) : g;

        driveOutFactor_ = 1.0 - std::fabs(driveAmount) * driveAmount;

        glueSlew_ = ((1.0 - glue) * 0.333 + 0.25) / rateScale;
        glueMix_ = 1.0 - (1.0 - glue) * (1.0 - glue);
    }

    void frame(double inL, double inR, double& outL, double& outR) {
        // A not-a-number, an infinity and anything smaller than 1.18e-23, zero included, becomes
        // the same small constant: with noise 4294967295 it is about 5.07e-8.
        const auto guard = [this](double x) {
            return std::isfinite(x) && std::fabs(x) >= 1.18e-23 ? x : noise_ * 1.18e-17;
        };
        const double guardedL = guard(inL);
        const double guardedR = guard(inR);

        const double l = guardedL * driveGain_;
        const double r = guardedR * driveGain_;
        const double mid = l + r;
        const double side = l - r;
        const double s = side * sideCoef_;
        // The first stage has two memories used on alternate frames, while the second runs on
        // every frame. The reference is bound before the flag flips below, so one frame touches
        // one memory only.
        double& firstLow = useLowA_ ? sideLowA_ : sideLowB_;
        firstLow = firstLow * sideRetain_ + s;
        sideLow2_ = sideLow2_ * sideRetain_ + firstLow * sideCoef_;
        const double sideOut = side - runtimeSin(sideLow2_);
        useLowA_ = !useLowA_;

        outL = channel(left_, (sideOut + mid) * 0.5);
        outR = channel(right_, (mid - sideOut) * 0.5);
    }

  private:
    struct Slew {
        double h0 = 0, h1 = 0, h2 = 0, h3 = 0, out = 0, factor = 0;
    };
    // The differences are kept here too, because split() averages each with its own previous
    // value; slewPredict() works them out afresh on every call.
    struct Split {
        double h0 = 0, h1 = 0, h2 = 0, d1a = 0, d1b = 0, d1c = 0, d2a = 0, d2b = 0, d3 = 0;
        double factor = 0, pred = 0;
    };
    struct SplitSettings {
        double scale, cap, mix;
    };
    struct Channel {
        Slew slew;
        Split upper, lower;
        double clipLast = 0;
        bool clippedTop = false, clippedBottom = false;
        double follow = 0;
    };

    // Each stage takes the low output of the one before it, and the differences between
    // neighbouring outputs are the bands. Before shaping, top + upper + lower + bottom adds back
    // up to x, apart from rounding.
    double channel(Channel& c, double x) {
        const double slewLow = slewPredict(c.slew, x);
        const double upperLow = split(c.upper, upper_, slewLow);
        const double bottom = split(c.lower, lower_, upperLow);
        const double top = x - slewLow, upper = slewLow - upperLow, lower = upperLow - bottom;

        // The brackets fix the order of the additions. Regrouping them can change the rounding,
        // and the tests demand exact equality.
        const double bandSum =
            shape(top, scopeAmount_) * scopeGain_ +
            (shape(upper, skronkAmount_) * skronkWeight_ +
             (shape(lower, girthAmount_) * girthWeight_ + bottom * girthFactor_));
        return glueBlend(c, clip(c, bandSum));
    }

    // First step from empty history with x = 1 at 48 kHz: pred is -0.5, factor would be 0.75 but
    // is capped at about 0.313, h0 becomes about 0.844, newOut about 0.812 and the result about
    // 0.406.
    double slewPredict(Slew& p, double x) {
        const double d1a = p.h0 - x, d1b = p.h1 - p.h0, d1c = p.h2 - p.h1, d1d = p.h3 - p.h2;
        const double d2a = d1b - d1a, d2b = d1c - d1b, d2c = d1d - d1c;
        const double d3a = d2b - d2a, d3b = d2c - d2b;
        const double pred = -(((p.h0 + d1c) + d3b) - ((d3a + d3b) * 0.5));
        p.factor = (std::fabs(x - pred) * 0.5) + (p.factor * 0.5);
        if (p.factor > slewCap_) p.factor = slewCap_;
        // Oldest first, as each value has to be copied on before it is overwritten. h0 then takes
        // the input plus the scaled prediction, not the bare input.
        p.h3 = p.h2;
        p.h2 = p.h1;
        p.h1 = p.h0;
        p.h0 = (pred * p.factor) + x;
        const double newOut = x - ((slewCoef_ * x) + (pred * 0.5));
        const double low = (p.out + newOut) * 0.5;
        p.out = newOut;
        return low;
    }

    // The differences go from first to third order, each built from the fresh values of the order
    // below. From empty state with a = 1 and scale 0.2625, d3 is -0.125, p is -0.0625, factor is
    // capped at 0.13125, pred is about 0.216 and the result about 0.108.
    static double split(Split& st, const SplitSettings& k, double a) {
        const double oldH0 = st.h0, oldH1 = st.h1, oldH2 = st.h2;
        st.d1a = ((oldH0 - a) + st.d1a) * 0.5;
        st.d1b = ((oldH1 - oldH0) + st.d1b) * 0.5;
        st.d1c = ((oldH2 - oldH1) + st.d1c) * 0.5;
        st.d2a = ((st.d1b - st.d1a) + st.d2a) * 0.5;
        st.d2b = ((st.d1c - st.d1b) + st.d2b) * 0.5;
        st.d3 = ((st.d2b - st.d2a) + st.d3) * 0.5;
        const double p = (((oldH0 + st.d1b) + st.d3) + st.pred) * 0.5;
        st.factor = (((std::fabs(a - p) * k.scale) * 8.0) + st.factor) * 0.5;
        if (st.factor > k.cap) st.factor = k.cap;
        st.h2 = oldH1;
        st.h1 = oldH0;
        const double pred = (k.mix * a) + p;
        st.h0 = ((1.0 - st.factor) * a) + (st.factor * pred);
        const double low = (st.pred + pred) * 0.5;
        st.pred = pred;
        return low;
    }

    // A positive amount fades x towards a sine, a negative one towards a curve built from 1 - cos,
    // and zero returns x as it is. Amount 0.2 turns 0.5 into 0.4 + 0.2 * 0.7071, about 0.541.
    double shape(double x, double amount) {
        const double limit = 1.57079633;
        if (amount > 0.0) {
            double c = x * limit;
            // Beyond an input of 1 the angle is held at a quarter turn; without that the sine
            // would turn back down as the input grows.
            if (c > limit) c = limit;
            if (c < -limit) c = -limit;
            return x * (1.0 - amount) + runtimeSin(c) * amount;
        }
        if (amount < 0.0) {
            ++cosineCurves;
            const double t = std::fabs(x) * limit;
            const double b = t > limit ? 1.0 : 1.0 - runtimeCos(t);
            // The amount is negative, so subtracting the product adds to x: with amount -0.15, 0.5
            // becomes 0.425 + 0.069, about 0.494. The result stays positive, so the next line does
            // not act on it again.
            if (x > 0.0) x = x * (amount + 1.0) - (b * amount) * limit;
            if (x < 0.0) x = (amount + 1.0) * x + (b * amount) * limit;
        }
        return x;
    }

    // Works one frame behind: it returns the value stored by the previous call and stores the
    // current one, so a clipped value can still be reshaped once its successor is known. The first
    // call returns 0.
    double clip(Channel& c, double bandSum) {
        const double threshold = 0.9549925859;
        double x = bandSum * driveOutFactor_;
        if (x > 4.0) x = 4.0;
        if (x < -4.0) x = -4.0;
        // Both formulas are weighted averages with the threshold, the weights being about 0.26 and
        // 0.74. If 1.5 arrives while 0.5 is stored, 0.836 is stored next; if 0.2 then follows, the
        // stored value becomes 0.2 * 0.2609148 + 0.7058208, about 0.758, and that is returned.
        if (c.clippedTop)
            c.clipLast =
                c.clipLast > x ? x * 0.2609148 + 0.7058208 : c.clipLast * 0.7390851 + 0.2491717;
        c.clippedTop = x > threshold;
        if (c.clippedTop) {
            ++topClips;
            x = c.clipLast * 0.2609148 + 0.7058208;
        }
        if (c.clippedBottom)
            c.clipLast =
                x > c.clipLast ? x * 0.2609148 - 0.7058208 : c.clipLast * 0.7390851 - 0.2491717;
        c.clippedBottom = x < -threshold;
        if (c.clippedBottom) {
            ++bottomClips;
            x = c.clipLast * 0.2609148 - 0.7058208;
        }
        const double emitted = c.clipLast;
        c.clipLast = x;
        return emitted;
    }

    // The follower moves towards the clipper output by at most one step, and Glue sets its share
    // of the result. With Glue 0.3 at 48 kHz and the follower at 0, an input of 0.8 moves it to
    // about 0.444 and returns 0.49 * 0.8 + 0.51 * 0.444, about 0.618.
    double glueBlend(Channel& c, double clipOut) {
        const double step = runtimeCos(c.follow * c.follow) * glueSlew_;
        const double diff = clipOut - c.follow;
        double next = clipOut;
        if (diff > step) next = c.follow + step;
        if (-diff > step) next = c.follow - step;
        if (next != clipOut) ++slewLimitedFollows;
        c.follow = next;
        return (1.0 - glueMix_) * clipOut + c.follow * glueMix_;
    }

    double noise_;
    double driveGain_, sideCoef_, sideRetain_;
    double slewCap_, slewCoef_;
    SplitSettings upper_, lower_;
    double girthAmount_, girthWeight_, girthFactor_, skronkAmount_, skronkWeight_;
    double scopeAmount_, scopeGain_;
    double driveOutFactor_, glueSlew_, glueMix_;

    double sideLowA_ = 0, sideLowB_ = 0, sideLow2_ = 0;
    bool useLowA_ = true;
    Channel left_, right_;
};

// Loud enough to clip on both sides, the two channels unlike each other, with one exact zero,
// one value below the guard's threshold, a not-a-number and an infinity for the input guard.
StereoBlock<double> testSignal() {
    StereoBlock<double> block(101);
    for (size_t i = 0; i < block.frames(); ++i) {
        const double t = static_cast<double>(i);
        block.left[i] = 0.95 * std::sin(t * 0.19) + 0.3 * std::sin(t * 1.37);
        block.right[i] = 0.8 * std::sin(t * 0.11 + 0.4) - 0.35 * std::cos(t * 2.1);
    }
    block.right[5] = 0.0;
    block.left[60] = 1e-30;
    block.left[30] = std::numeric_limits<double>::quiet_NaN();
    block.right[70] = -std::numeric_limits<double>::infinity();
    return block;
}

StereoBlock<double> referenceOutput(const StereoBlock<double>& in, ReferenceChain& reference) {
    StereoBlock<double> out(in.frames());
    for (size_t i = 0; i < in.frames(); ++i)
        reference.frame(in.left[i], in.right[i], out.left[i], out.right[i]);
    return out;
}

StereoBlock<double> slice(const StereoBlock<double>& block, size_t begin, size_t end) {
    return StereoBlock<double>(
        std::vector<double>(block.left.begin() + begin, block.left.begin() + end),
        std::vector<double>(block.right.begin() + begin, block.right.begin() + end));
}

} // namespace

TEST(WholeChain, DoubleCallMatchesTheFormulasAcrossBlocks) {
    const StereoBlock<double> in = testSignal();
    // Above 192 kHz the slew cap no longer follows the rate.
    for (float rate : {kSampleRate, 384000.0f}) {
        ReferenceChain reference(kSettings, rate, 4294967295u);
        const StereoBlock<double> expected = referenceOutput(in, reference);
        // Equal outputs say nothing about a branch that was never entered, so the signal has to be
        // shown to reach these.
        EXPECT_GT(reference.topClips, 0);
        EXPECT_GT(reference.bottomClips, 0);
        EXPECT_GT(reference.slewLimitedFollows, 0);
        EXPECT_GT(reference.cosineCurves, 0);

        Engine engine = engineWith(kSettings);
        // Blocks of 1, 41 and 59 frames go through one engine, while the reference ran without a
        // break; state lost at a block edge would show up as a mismatch.
        const size_t cuts[] = {0, 1, 42, in.frames()};
        for (size_t b = 0; b + 1 < std::size(cuts); ++b) {
            const StereoBlock<double> out = slice(in, cuts[b], cuts[b + 1]).process(engine, rate);
            for (size_t i = 0; i < out.frames(); ++i) {
                const size_t frame = cuts[b] + i;
                ASSERT_EQ(out.left[i], expected.left[frame])
                    << rate << " Hz, left, frame " << frame;
                ASSERT_EQ(out.right[i], expected.right[frame])
                    << rate << " Hz, right, frame " << frame;
            }
        }
    }
}

TEST(WholeChain, FloatCallMatchesTheFormulas) {
    const StereoBlock<double> wide = testSignal();
    StereoBlock<float> in(wide.frames());
    StereoBlock<double> widened(wide.frames());
    // The reference gets the samples after narrowing to float, because the wider doubles would
    // differ from what the engine receives.
    for (size_t i = 0; i < wide.frames(); ++i) {
        in.left[i] = static_cast<float>(wide.left[i]);
        in.right[i] = static_cast<float>(wide.right[i]);
        widened.left[i] = in.left[i];
        widened.right[i] = in.right[i];
    }
    ReferenceChain reference(kSettings, kSampleRate, 4294967295u);
    const StereoBlock<double> expected = referenceOutput(widened, reference);

    Engine engine = engineWith(kSettings);
    const StereoBlock<float> out = in.process(engine, kSampleRate);
    for (size_t i = 0; i < out.frames(); ++i) {
        ASSERT_EQ(out.left[i], static_cast<float>(expected.left[i])) << "left, frame " << i;
        ASSERT_EQ(out.right[i], static_cast<float>(expected.right[i])) << "right, frame " << i;
    }
}

TEST(WholeChain, ChannelsNeverInfluenceEachOtherAfterTheInputStage) {
    // With Sidepas 0 and short binary fractions at a drive gain of 1.25, mid and side are
    // exact and the input stage hands each channel its own input: from there on a change in
    // one channel must leave the other channel's output bit for bit as it was.
    ControlSettings settings = kSettings;
    settings.sidepas = 0.0f;
    settings.drive = 0.75f;
    auto binaryFractions = [](int multiplier, int offset) {
        std::vector<double> v(300);
        for (size_t i = 0; i < v.size(); ++i) {
            // k runs from -999 to 999, and 0 is replaced by 1 because the input guard would swap
            // an exact zero for its noise value. For i = 0, multiplier 37 and offset 11, k is
            // -988.
            const int k = static_cast<int>((i * multiplier + offset) % 1999) - 999;
            v[i] = (k == 0 ? 1 : k) / 1024.0;
        }
        return v;
    };
    const std::vector<double> left = binaryFractions(37, 11), otherLeft = binaryFractions(53, 7);
    const std::vector<double> right = binaryFractions(41, 3), otherRight = binaryFractions(29, 5);

    Engine reference = engineWith(settings), leftChanged = engineWith(settings),
           rightChanged = engineWith(settings);
    const StereoBlock<double> base = StereoBlock<double>(left, right).process(reference);
    const StereoBlock<double> withOtherLeft =
        StereoBlock<double>(otherLeft, right).process(leftChanged);
    const StereoBlock<double> withOtherRight =
        StereoBlock<double>(left, otherRight).process(rightChanged);

    // Puts the unchanged channel of the other run beside the base's own other channel, so equality
    // with the base means that this channel did not move.
    EXPECT_TRUE(StereoBlock<double>(base.left, withOtherLeft.right) == base);
    EXPECT_TRUE(StereoBlock<double>(withOtherRight.left, base.right) == base);
    // The changed channel has to differ, or the checks above could pass with inputs that had no
    // effect.
    EXPECT_NE(withOtherLeft.left, base.left);
    EXPECT_NE(withOtherRight.right, base.right);
}
