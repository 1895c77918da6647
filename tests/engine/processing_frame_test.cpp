// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "block_values.h"
#include "engine.h"
#include "input_guard.h"
#include "output_modes.h"
#include "stereo_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <xmmintrin.h>
#endif

using corvalith2::BlockValues;
using corvalith2::Engine;
using corvalith2::guardInput;

namespace {

// scriptedDraw takes no argument, so its script and position are shared state that engineWithDraws
// resets for each engine.
std::vector<int> scriptedDraws;
size_t nextDraw = 0;
int scriptedDraw() {
    // The script must hold at least as many draws as the engine takes, since the index is not
    // checked.
    return scriptedDraws[nextDraw++];
}

// The script has to be in place before the Engine is built, because the constructor is what draws
// from it.
Engine engineWithDraws(std::vector<int> draws) {
    scriptedDraws = std::move(draws);
    nextDraw = 0;
    return Engine(scriptedDraw);
}

// A few thousand frames of a signal that moves every stage, far above the guard's threshold.
StereoBlock<double> musicLike(size_t frames) {
    StereoBlock<double> block(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i);
        // The peaks stay inside full scale: at most 0.6 + 0.3 + 0.05 = 0.95 on the left and 0.7 +
        // 0.2 + 0.04 = 0.94 on the right.
        block.left[i] = 0.6 * std::sin(t * 0.031) + 0.3 * std::sin(t * 0.57) + 0.05;
        block.right[i] = 0.7 * std::sin(t * 0.047 + 1.0) - 0.2 * std::cos(t * 1.3) - 0.04;
    }
    return block;
}

// Every draw is 1, so any two engines made here start with the same noise state, 4294967295 in
// both channels. The tests that compare two engines bit for bit depend on this.
Engine engineAtMode(float dither) {
    Engine engine([] { return 1; });
    engine.setParameter(corvalith2::kDither, dither);
    return engine;
}

} // namespace

TEST(NoiseSeeding, ZeroDrawsAreDrawnAgainAndEachStateIsTwoToThe32MinusTheDraw) {
    // The 0 is passed over, the left channel takes 7 and the right takes 300, giving 4294967289
    // and 4294966996. A draw of 0 would give 2^32, which wraps to a state of 0 in 32 bits.
    const Engine engine = engineWithDraws({0, 7, 300});
    EXPECT_EQ(engine.state().noiseL, 4294967296u - 7u);
    EXPECT_EQ(engine.state().noiseR, 4294967296u - 300u);
    EXPECT_EQ(nextDraw, 3u);
}

TEST(NoiseSeeding, StandardDrawStaysInFifteenBitsWhateverTheLibraryRange) {
    for (int i = 0; i < 10000; ++i) {
        const int r = corvalith2::standardSeedDraw();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
    const Engine engine;
    // The largest draw, 32767, gives the lowest state, 4294934529; the smallest usable draw, 1,
    // gives the highest, 4294967295.
    for (uint32_t state : {engine.state().noiseL, engine.state().noiseR}) {
        EXPECT_GE(state, 4294967296u - 32767u);
        EXPECT_LE(state, 4294967295u);
    }
}

TEST(InputGuard, ReplacesMagnitudesStrictlyBelowTheThresholdAndNonFiniteSamples) {
    const uint32_t noise = 4294967295u - 12345u;
    // About 5.07e-8. It depends on the noise state alone, so the sign or kind of the replaced
    // sample leaves no trace.
    const double replaced = static_cast<double>(noise) * 1.18e-17;
    struct Case {
        double sample;
        bool replacedExpected;
    };
    // The first two samples sit exactly on the threshold and are kept, since the comparison is
    // strict.
    const Case cases[] = {
        {1.18e-23, false},
        {-1.18e-23, false},
        {1.0e-24, true},
        {-1.0e-24, true},
        {0.0, true},
        {-0.0, true},
        {static_cast<double>(1.0e-30f), true},
        {std::numeric_limits<double>::denorm_min(), true},
        {0.5, false},
        {std::numeric_limits<double>::max(), false},
        {-std::numeric_limits<double>::max(), false},
        {std::numeric_limits<double>::infinity(), true},
        {-std::numeric_limits<double>::infinity(), true},
        {std::numeric_limits<double>::quiet_NaN(), true},
        {-std::numeric_limits<double>::quiet_NaN(), true},
        {std::numeric_limits<double>::signaling_NaN(), true},
    };
    for (const Case& c : cases) {
        const double guarded = guardInput(c.sample, noise);
        // Plain equality works for the not-a-number cases too, because a replaced sample is
        // compared with a finite value; a NaN let through would equal nothing and fail.
        EXPECT_EQ(guarded, c.replacedExpected ? replaced : c.sample) << c.sample;
    }
}

TEST(InputGuard, SilenceInTheFloatCallRunsAsTheChannelsNoiseValue) {
    // In the unchanged-output mode nothing advances the noise, so a silent block runs the
    // chain on the guard's value at every frame: the same as feeding that value directly.
    Engine silent = engineAtMode(1.5f);
    Engine direct = engineAtMode(1.5f);
    const uint32_t noiseL = silent.state().noiseL;
    const uint32_t noiseR = silent.state().noiseR;
    // The samples are tiny but not zero, so the guard must act on the threshold and not on a test
    // for zero.
    const StereoBlock<float> silence(64, 1.0e-30f);
    const StereoBlock<double> guardValues(
        std::vector<double>(64, static_cast<double>(noiseL) * 1.18e-17),
        std::vector<double>(64, static_cast<double>(noiseR) * 1.18e-17));

    const StereoBlock<float> fromSilence = silence.process(silent);
    const StereoBlock<double> fromValues = guardValues.process(direct);
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(fromSilence.left[i], static_cast<float>(fromValues.left[i]));
        EXPECT_EQ(fromSilence.right[i], static_cast<float>(fromValues.right[i]));
    }
    EXPECT_EQ(silent.state().noiseL, noiseL);
    EXPECT_EQ(silent.state().noiseR, noiseR);
}

TEST(ProcessingFrame, EmptyOrNegativeBlocksWriteNothingAndChangeNothing) {
    for (int32_t frames : {0, -1, -4096}) {
        Engine engine;
        // Copied before the call, so that running the same signal through both engines afterwards
        // reveals any state the empty call changed.
        Engine untouched = engine;
        double left[4] = {7.0, 7.0, 7.0, 7.0}, right[4] = {7.0, 7.0, 7.0, 7.0};
        // Inputs and outputs share the arrays, all holding 7.0, so a processed frame would
        // overwrite that value.
        const double* inputs[] = {left, right};
        double* outputs[] = {left, right};
        engine.processDoubleReplacing(inputs, outputs, frames, 44100.0f);
        for (double v : left)
            EXPECT_EQ(v, 7.0);

        const StereoBlock<double> signal = musicLike(256);
        EXPECT_TRUE(signal.process(engine) == signal.process(untouched)) << frames;
    }
}

TEST(ProcessingFrame, InPlaceBuffersGiveTheSameOutputAsSeparateOnes) {
    // One value for each mode from 0 to 5, then the unchanged-output mode: 0.2 gives 1.1998 and so
    // mode 1, 0.8 gives 4.7992 and so mode 4, and 1.5 gives 8, which is no listed mode.
    for (float dither : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.5f}) {
        Engine separate = engineAtMode(dither);
        Engine inPlace = engineAtMode(dither);
        const StereoBlock<double> signal = musicLike(300);
        const StereoBlock<double> expected = signal.process(separate);

        StereoBlock<double> buffers = signal;
        // Both pointer lists lead into the same copy, so a frame whose output were written before
        // its input had been read would differ from the separate run.
        const double* inputs[] = {buffers.left.data(), buffers.right.data()};
        double* outputs[] = {buffers.left.data(), buffers.right.data()};
        inPlace.processDoubleReplacing(inputs, outputs, 300, 44100.0f);
        EXPECT_TRUE(buffers == expected) << "dither " << dither;
    }
}

TEST(ProcessingFrame, FloatAndDoubleCallsContinueTheSameState) {
    // The unchanged-output mode adds no dither, which could differ between float and double; what
    // remains is the chain's own state.
    Engine switching = engineAtMode(1.5f);
    Engine doubleOnly = engineAtMode(1.5f);
    const StereoBlock<double> first = musicLike(128);
    first.process(switching);
    first.process(doubleOnly);

    StereoBlock<float> second(128);
    StereoBlock<double> secondAsDouble(128);
    for (size_t i = 0; i < 128; ++i) {
        second.left[i] = static_cast<float>(0.8 * std::sin(0.2 * static_cast<double>(i)));
        second.right[i] = static_cast<float>(-0.3 + 0.001 * static_cast<double>(i));
        // The float is made first and then widened, which is exact, so both engines see the same
        // number. Computing the double directly would give it digits the float lacks.
        secondAsDouble.left[i] = second.left[i];
        secondAsDouble.right[i] = second.right[i];
    }
    const StereoBlock<float> out = second.process(switching);
    const StereoBlock<double> reference = secondAsDouble.process(doubleOnly);
    for (size_t i = 0; i < 128; ++i) {
        EXPECT_EQ(out.left[i], static_cast<float>(reference.left[i]));
        EXPECT_EQ(out.right[i], static_cast<float>(reference.right[i]));
    }
}

TEST(BlockValues, RateScaleAndDitherMode) {
    corvalith2::ParameterValues p{0.0, 0.0, 0.5, 0.5, 0.5, 0.5, 1.0};
    EXPECT_EQ(BlockValues::compute(44100.0f, p).rateScale, 1.0);
    EXPECT_EQ(BlockValues::compute(88200.0f, p).rateScale, 2.0);

    struct Case {
        double dither;
        int32_t mode;
    };
    // The modes fit dither times 5.999 cut toward zero: 0.5 gives 2.9995 and so 2, -0.1 gives
    // -0.5999 and so 0, -0.2 gives -1.1998 and so -1. A product that no 32-bit integer can hold,
    // or not-a-number, must give the lowest integer; a plain C++ cast is undefined for those.
    const Case cases[] = {
        {1.0, 5},
        {0.5, 2},
        {0.0, 0},
        {1.5, 8},
        {1.0 / 5.999, 1},
        {std::nextafter(3.0 / 5.999, 0.0), 2},
        {-0.1, 0},
        {-0.2, -1},
        {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<int32_t>::min()},
        {1e30, std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) {
        p.dither = c.dither;
        EXPECT_EQ(BlockValues::compute(44100.0f, p).ditherMode, c.mode) << c.dither;
    }
}

TEST(BlockValues, EachModesDitherValueSelectsThatMode) {
    corvalith2::ParameterValues p{0.0, 0.0, 0.5, 0.5, 0.5, 0.5, 1.0};
    for (corvalith2::OutputMode mode : corvalith2::kOutputModes) {
        p.dither = corvalith2::ditherValueFor(mode);
        EXPECT_EQ(corvalith2::outputModeOf(BlockValues::compute(44100.0f, p).ditherMode), mode)
            << corvalith2::outputModeName(mode);
    }
    // Values off either end of the mode list, as dither 1.5 and -0.2 produce them, fall back to
    // the unchanged mode.
    EXPECT_EQ(corvalith2::outputModeOf(8), corvalith2::kModeUnchanged);
    EXPECT_EQ(corvalith2::outputModeOf(-1), corvalith2::kModeUnchanged);
}

#if defined(__x86_64__) || defined(__SSE2__)
TEST(ProcessingFrame, RunsInTheIeeeDefaultWhateverTheHostsFloatingPointMode) {
    // Bits of the SSE control register MXCSR. The 0x1F80 below is its default, with all exceptions
    // masked, so the combined host mode is 0xFFC0 and raises no trap.
    const unsigned flushToZero = 0x8000, denormalsAreZero = 0x0040, roundTowardZero = 0x6000;
    const unsigned hostMode = 0x1F80 | flushToZero | denormalsAreZero | roundTowardZero;
    for (float dither : {0.0f, 0.6f, 0.8f, 1.0f}) {
        Engine reference = engineAtMode(dither);
        Engine underHostMode = engineAtMode(dither);
        // Denormal-sized inputs above the guard's threshold are where flush-to-zero would bite.
        StereoBlock<double> signal = musicLike(200);
        signal.left[10] = 1.0e-300;
        const StereoBlock<double> expected = signal.process(reference);

        const unsigned saved = _mm_getcsr();
        _mm_setcsr(hostMode);
        const StereoBlock<double> out = signal.process(underHostMode);
        // Read before the saved mode is put back, or it would show the test's own restore. The
        // comparisons below then run in the normal mode again.
        const unsigned after = _mm_getcsr();
        _mm_setcsr(saved);

        EXPECT_TRUE(out == expected) << "dither " << dither;
        // The low six bits are sticky exception flags that ordinary arithmetic sets, so they are
        // left out of the comparison.
        EXPECT_EQ(after & ~0x3Fu, hostMode) << "the host's mode is restored";
    }
}
#endif
