// One not-a-number from upstream, or a band split driven past its stable range, must not ruin
// the rest of a session: the call that left a non-finite value in the state restarts it, the
// noise generators excepted. A call that leaves the state finite must change nothing at all.
#include "engine.h"
#include "music_signal.h"
#include "state_recovery.h"
#include "stereo_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using corvalith2::Engine;
using corvalith2::holdsOnlyFiniteValues;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

Engine engineAt(float dither) {
    Engine engine([] { return 1; });
    engine.setParameter(corvalith2::kSidepas, 0.4f);
    engine.setParameter(corvalith2::kGlue, 0.3f);
    engine.setParameter(corvalith2::kDither, dither);
    return engine;
}

StereoBlock<double> music(size_t from, size_t frames) {
    const MusicSignal signal(44100.0, from + frames);
    return StereoBlock<double>(
        std::vector<double>(signal.left.begin() + from, signal.left.end()),
        std::vector<double>(signal.right.begin() + from, signal.right.end()));
}

// What a newly created engine with the same parameters and noise states puts out.
template <class Sample>
StereoBlock<Sample> freshOutput(const Engine& after, float dither, const StereoBlock<Sample>& in,
                                float rate) {
    Engine fresh = engineAt(dither);
    fresh.state().noiseL = after.state().noiseL;
    fresh.state().noiseR = after.state().noiseR;
    return in.process(fresh, rate);
}

bool anyNonFinite(const std::vector<double>& samples) {
    for (double s : samples)
        if (!std::isfinite(s)) return true;
    return false;
}

} // namespace

TEST(StateRecovery, AFaultyInputSampleIsWrittenAsComputedAndTheNextBlockStartsAfresh) {
    // Modes 0 to 5 and one outside them; a not-a-number and an infinity on either channel.
    const float dithers[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.75f, 1.0f, 1.5f};
    const double faults[] = {kNaN, kInfinity, -kInfinity};
    for (float dither : dithers) {
        for (double fault : faults) {
            for (bool onLeft : {true, false}) {
                SCOPED_TRACE(testing::Message() << "dither " << dither << ", fault " << fault
                                                << (onLeft ? " left" : " right"));
                Engine engine = engineAt(dither);
                Engine clean = engine;
                music(0, 1000).process(engine);
                music(0, 1000).process(clean);

                StereoBlock<double> faulty = music(1000, 256);
                (onLeft ? faulty.left : faulty.right)[100] = fault;
                const StereoBlock<double> written = faulty.process(engine);
                const StereoBlock<double> unfaulted = music(1000, 256).process(clean);
                // Up to the fault the block is what it would have been.
                for (size_t i = 0; i < 100; ++i) {
                    ASSERT_EQ(written.left[i], unfaulted.left[i]) << i;
                    ASSERT_EQ(written.right[i], unfaulted.right[i]) << i;
                }
                ASSERT_TRUE(holdsOnlyFiniteValues(engine.state()));

                const StereoBlock<double> next = music(1256, 512);
                const StereoBlock<double> expected = freshOutput(engine, dither, next, 44100.0f);
                EXPECT_EQ(next.process(engine), expected);
            }
        }
    }
}

TEST(StateRecovery, RestartKeepsTheNoiseGeneratorsRunning) {
    Engine engine = engineAt(1.0f);
    Engine clean = engine;
    StereoBlock<double> faulty = music(0, 300);
    faulty.left[10] = kNaN;
    faulty.process(engine);
    music(0, 300).process(clean);
    // The floating-point dither advances each generator once per sample, whatever the values.
    EXPECT_EQ(engine.state().noiseL, clean.state().noiseL);
    EXPECT_EQ(engine.state().noiseR, clean.state().noiseR);
}

TEST(StateRecovery, BandSplitDivergingAtAHighRateRestartsAfterTheBlockThatDiverged) {
    // A constant 0.5 at the default settings at 352.8 kHz diverges after some 7400 frames.
    constexpr float kRate = 352800.0f;
    Engine engine([] { return 1; });
    const StereoBlock<double> half(512, 0.5);
    int divergedBlock = -1;
    for (int block = 0; block < 40 && divergedBlock < 0; ++block) {
        const StereoBlock<double> out = half.process(engine, kRate);
        ASSERT_TRUE(holdsOnlyFiniteValues(engine.state())) << block;
        if (anyNonFinite(out.left) || anyNonFinite(out.right)) divergedBlock = block;
    }
    ASSERT_GE(divergedBlock, 10);

    Engine expected([] { return 1; });
    expected.state().noiseL = engine.state().noiseL;
    expected.state().noiseR = engine.state().noiseR;
    EXPECT_EQ(half.process(engine, kRate), half.process(expected, kRate));
}

TEST(StateRecovery, CallsThatLeaveTheStateFiniteChangeNothing) {
    // Each call ends with the check; if it touched a finite state, many small calls would
    // part from one large one. Rates up to 192 kHz, every mode, a loud music signal.
    const StereoBlock<double> whole = music(0, 6000);
    for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
        for (float dither : {0.0f, 0.2f, 0.4f, 0.6f, 0.75f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "rate " << rate << ", dither " << dither);
            Engine once = engineAt(dither);
            Engine inPieces = once;
            const StereoBlock<double> expected = whole.process(once, rate);

            StereoBlock<double> pieces(whole.frames());
            size_t at = 0;
            for (size_t length = 1; at < whole.frames(); length = length * 3 + 1) {
                const size_t n = std::min(length, whole.frames() - at);
                const double* inputs[] = {whole.left.data() + at, whole.right.data() + at};
                double* outputs[] = {pieces.left.data() + at, pieces.right.data() + at};
                inPieces.processDoubleReplacing(inputs, outputs, static_cast<int32_t>(n), rate);
                at += n;
            }
            EXPECT_EQ(pieces, expected);
        }
    }
}

TEST(StateRecovery, OnlyACallWithFramesRestarts) {
    Engine engine = engineAt(1.0f);
    music(0, 100).process(engine);
    engine.state().clipL.clipLast = kNaN;
    StereoBlock<double> empty;
    empty.process(engine);
    EXPECT_TRUE(std::isnan(engine.state().clipL.clipLast));
    music(100, 1).process(engine);
    EXPECT_TRUE(holdsOnlyFiniteValues(engine.state()));
}
