// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// One not-a-number from upstream, or a band split driven past its stable range, must not ruin
// the rest of a session: the call that left a non-finite value in the state restarts it, the
// noise generators excepted. A call that leaves the state finite must change nothing at all.
#include "block_values.h"
#include "engine.h"
#include "fast/fast_chain.h"
#include "finite_state.h"
#include "music_signal.h"
#include "output_modes.h"
#include "state_bits.h"
#include "state_recovery.h"
#include "stereo_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

using corvalith2::Engine;
using corvalith2::EngineState;
using corvalith2::OutputMode;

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

// Every double of a state, the entries of its arrays one by one, in declaration order.
std::vector<double*> doubleFieldsOf(corvalith2::EngineState& state) {
    std::vector<double*> fields;
    forEachStateField(
        [&fields](auto& field) {
            using Field = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<Field, double>) {
                fields.push_back(&field);
            } else if constexpr (!std::is_same_v<Field, bool> && !std::is_same_v<Field, uint32_t>) {
                for (double& entry : field)
                    fields.push_back(&entry);
            }
        },
        state);
    return fields;
}

bool anyNonFinite(const std::vector<double>& samples) {
    for (double s : samples)
        if (!std::isfinite(s)) return true;
    return false;
}

// The state one call of the engine leaves before its check: the same chain from the same
// state, on a copy.
EngineState leftByCall(const Engine& engine, const double* const* inputs, int32_t frames,
                       float rate) {
    const corvalith2::ParameterValues p{
        engine.getParameter(corvalith2::kSidepas), engine.getParameter(corvalith2::kGlue),
        engine.getParameter(corvalith2::kScope),   engine.getParameter(corvalith2::kSkronk),
        engine.getParameter(corvalith2::kGirth),   engine.getParameter(corvalith2::kDrive),
        engine.getParameter(corvalith2::kDither)};
    const corvalith2::BlockValues b = corvalith2::BlockValues::compute(rate, p);
    EngineState left = engine.state();
    std::vector<double> outL(frames), outR(frames);
    double* outputs[] = {outL.data(), outR.data()};
    corvalith2::runBlockInMode<double, corvalith2::FastChain>(b.ditherMode, left, b, inputs,
                                                              outputs, frames);
    return left;
}

// A state's parts: the chain's stages, which every call writes, and those of some output
// modes; `none` for a mode that writes no part of its own.
enum class Part { chain, trend, noiseDraw, benford, none };

template <class Field> bool within(const double* field, const Field& part) {
    const char* at = reinterpret_cast<const char*>(field);
    const char* begin = reinterpret_cast<const char*>(&part);
    return at >= begin && at < begin + sizeof part;
}

Part partOf(const EngineState& s, const double* field) {
    if (within(field, static_cast<const corvalith2::ChainStages&>(s))) return Part::chain;
    if (within(field, s.trend)) return Part::trend;
    if (within(field, s.noiseDraw)) return Part::noiseDraw;
    if (within(field, s.benford)) return Part::benford;
    return Part::none;
}

// The part besides the chain's stages that a call in the mode writes, if any.
Part modePartOf(OutputMode mode) {
    switch (mode) {
    case corvalith2::kModeMulv:
    case corvalith2::kModeQuorvane:
        return Part::trend;
    case corvalith2::kModeTrisell:
    case corvalith2::kModeBrevant:
        return Part::noiseDraw;
    case corvalith2::kModeZell:
        return Part::benford;
    default:
        return Part::none;
    }
}

bool writesPart(OutputMode mode, Part part) {
    return part == Part::chain || (part != Part::none && part == modePartOf(mode));
}

// Whether any double of the part is not finite.
bool partHoldsNonFinite(EngineState s, Part part) {
    for (double* field : doubleFieldsOf(s))
        if (partOf(s, field) == part && !std::isfinite(*field)) return true;
    return false;
}

} // namespace

TEST(StateRecovery, ANonFiniteValueInAnyOneStateFieldIsFoundAndTheStateRestarted) {
    // Bad input poisons the clipper and glue too, so a check that missed one field would pass
    // every test that starts from a bad sample: each field is spoilt here alone, and a frame
    // run in each mode whose call writes the field's part.
    Engine engine = engineAt(0.2f);
    music(0, 1000).process(engine);
    ASSERT_TRUE(holdsOnlyFiniteValues(engine.state()));
    const StereoBlock<double> oneFrame = music(1000, 1);
    const size_t count = doubleFieldsOf(engine.state()).size();
    for (size_t i = 0; i < count; ++i) {
        for (OutputMode mode : corvalith2::kOutputModes) {
            if (!writesPart(mode, partOf(engine.state(), doubleFieldsOf(engine.state())[i])))
                continue;
            for (double fault : {kNaN, kInfinity, -kInfinity}) {
                SCOPED_TRACE(testing::Message() << "field " << i << " of " << count << ", "
                                                << outputModeName(mode) << ": " << fault);
                Engine spoilt = engine;
                spoilt.setParameter(corvalith2::kDither, corvalith2::ditherValueFor(mode));
                *doubleFieldsOf(spoilt.state())[i] = fault;
                EXPECT_FALSE(holdsOnlyFiniteValues(spoilt.state()));
                oneFrame.process(spoilt);
                EXPECT_TRUE(holdsOnlyFiniteValues(spoilt.state()));
            }
        }
    }
}

TEST(StateRecovery, ANonFiniteInputSampleCountsAsSilence) {
    // Modes 0 to 5 and one outside them; a not-a-number and an infinity on either channel:
    // the block comes out as if the sample had been an exact zero, and the state stays finite.
    const float dithers[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.75f, 1.0f, 1.5f};
    const double faults[] = {kNaN, -kNaN, kInfinity, -kInfinity};
    for (float dither : dithers) {
        for (double fault : faults) {
            for (bool onLeft : {true, false}) {
                SCOPED_TRACE(testing::Message() << "dither " << dither << ", fault " << fault
                                                << (onLeft ? " left" : " right"));
                Engine engine = engineAt(dither);
                music(0, 1000).process(engine);
                Engine silenced = engine;

                StereoBlock<double> faulty = music(1000, 256), zeroed = faulty;
                (onLeft ? faulty.left : faulty.right)[100] = fault;
                (onLeft ? zeroed.left : zeroed.right)[100] = 0.0;
                EXPECT_EQ(faulty.process(engine), zeroed.process(silenced));
                EXPECT_TRUE(holdsOnlyFiniteValues(engine.state()));
            }
        }
    }
}

TEST(StateRecovery, AnInputThatOverflowsTheChainIsWrittenAsComputedAndTheNextBlockStartsAfresh) {
    const float dithers[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.75f, 1.0f, 1.5f};
    const double largest = std::numeric_limits<double>::max();
    for (float dither : dithers) {
        for (double fault : {largest, -largest}) {
            SCOPED_TRACE(testing::Message() << "dither " << dither << ", fault " << fault);
            Engine engine = engineAt(dither);
            Engine clean = engine;
            music(0, 1000).process(engine);
            music(0, 1000).process(clean);

            StereoBlock<double> faulty = music(1000, 256);
            faulty.left[100] = faulty.right[100] = fault;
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

TEST(StateRecovery, TheBandSplitStaysFiniteAboveTwoHundredKilohertz) {
    // The slew predictor's cap stops growing with the rate at 192 kHz; beyond it, uncapped,
    // a constant 0.5 at the default settings diverged at 352.8 kHz after some 7400 frames.
    struct Signal {
        const char* name;
        double (*at)(size_t frame, double rate);
    };
    const Signal signals[] = {
        {"dc", [](size_t, double) { return 0.5; }},
        {"sine",
         [](size_t i, double rate) {
             return 0.9 * std::sin(i * (6.283185307179586 * 440.0 / rate));
         }},
        {"square",
         [](size_t i, double rate) { return (i * 2 * 440 / size_t(rate)) % 2 ? -0.9 : 0.9; }},
        {"noise", [](size_t i, double) { return std::sin(i * 12.9898) * 0.999; }},
    };
    for (float rate : {264600.0f, 352800.0f, 384000.0f, 768000.0f}) {
        for (float sidepas : {0.0f, 0.4f}) {
            for (const Signal& signal : signals) {
                SCOPED_TRACE(testing::Message()
                             << rate << " Hz, " << signal.name << ", Sidepas " << sidepas);
                Engine engine = engineAt(1.0f);
                engine.setParameter(corvalith2::kSidepas, sidepas);
                engine.setParameter(corvalith2::kGlue, sidepas);
                StereoBlock<double> block(4096);
                for (size_t at = 0; at < static_cast<size_t>(rate / 2); at += block.frames()) {
                    for (size_t i = 0; i < block.frames(); ++i)
                        block.left[i] = block.right[i] = signal.at(at + i, rate);
                    const StereoBlock<double> out = block.process(engine, rate);
                    ASSERT_FALSE(anyNonFinite(out.left) || anyNonFinite(out.right)) << at;
                }
            }
        }
    }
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

TEST(StateRecovery, FiniteValuesTooLargeToAddUpDoNotRestart) {
    // A call's check may add the stages' values up: two values near the largest double, which
    // the input stage keeps as they are at Sidepas 0, overflow such a sum and still count as
    // finite, in a call of one frame as in a longer one.
    const double largest = std::numeric_limits<double>::max();
    for (size_t frames : {1, 2, 512}) {
        SCOPED_TRACE(testing::Message() << frames << " frames");
        Engine engine([] { return 1; });
        engine.state().input.sideLowA = largest;
        engine.state().input.sideLowB = largest;
        music(0, frames).process(engine);
        EXPECT_EQ(engine.state().input.sideLowA, largest);
        EXPECT_EQ(engine.state().input.sideLowB, largest);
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

TEST(StateRecovery, TheCheckAgreesWithIsfiniteAtTheExponentsEdgesAndIgnoresFlagsAndNoise) {
    // The check reads exponent bits; on each double of the state it must agree with isfinite
    // for the values at the edges of the exponent range too.
    const double values[] = {-kNaN,
                             std::numeric_limits<double>::signaling_NaN(),
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::min(),
                             -0.0,
                             1.0};
    Engine engine = engineAt(0.2f);
    music(0, 300).process(engine);
    const corvalith2::EngineState played = engine.state();
    corvalith2::EngineState probe = played;
    const size_t fields = doubleFieldsOf(probe).size();
    ASSERT_GT(fields, 0u);
    for (size_t field = 0; field < fields; ++field) {
        for (double value : values) {
            corvalith2::EngineState s = played;
            *doubleFieldsOf(s)[field] = value;
            ASSERT_EQ(holdsOnlyFiniteValues(s), std::isfinite(value))
                << "field " << field << ", value " << value;
        }
    }
    // Flags and noise states are no doubles, whatever their bits would read as.
    corvalith2::EngineState s = played;
    s.noiseL = s.noiseR = 0xFFFFFFFFu;
    s.trend.leakFlip = true;
    EXPECT_TRUE(holdsOnlyFiniteValues(s));
}

TEST(StateRecovery, TheCheckOfTheWrittenPartsAgreesWithTheFullScanAfterEveryCall) {
    // Calls of many sizes, the mode, the rate and Glue switched between them. Now and then a
    // sample overflows the chain, which leaves the chain's stages non-finite (the mode's part
    // too, unless the sample came last). No input leaves a mode's part non-finite with the
    // chain finite, so now and then a field of a part that the coming call writes is spoilt
    // beforehand: the state stays finite wherever the call does not write.
    const size_t sizes[] = {1, 2, 3, 5, 16, 17, 31, 64, 65, 100, 257};
    const float rates[] = {44100.0f, 96000.0f, 352800.0f};
    const float glues[] = {0.0f, 0.3f, 0.9f};
    const double faults[] = {kNaN, kInfinity, -kInfinity};
    const double largest = std::numeric_limits<double>::max();
    const MusicSignal signal(44100.0, 60000);
    constexpr size_t kModes = std::size(corvalith2::kOutputModes);
    bool chainAloneNonFinite[kModes] = {}, modePartAloneNonFinite[kModes] = {};
    std::mt19937 pick(22);
    Engine engine = engineAt(1.0f);
    size_t at = 0;
    for (int call = 0; call < 3000; ++call) {
        const OutputMode mode = corvalith2::kOutputModes[pick() % kModes];
        const size_t frames = sizes[pick() % std::size(sizes)];
        const float rate = rates[pick() % std::size(rates)];
        engine.setParameter(corvalith2::kDither, corvalith2::ditherValueFor(mode));
        engine.setParameter(corvalith2::kGlue, glues[pick() % std::size(glues)]);
        if (at + frames > signal.left.size()) at = 0;
        std::vector<double> inL(signal.left.begin() + at, signal.left.begin() + at + frames);
        std::vector<double> inR(signal.right.begin() + at, signal.right.begin() + at + frames);
        at += frames;
        if (pick() % 8 == 0) {
            // The same or opposite signs: the mid or the side overflows.
            const size_t frame = pick() % 2 ? frames - 1 : pick() % frames;
            inL[frame] = largest;
            inR[frame] = pick() % 2 ? largest : -largest;
        }
        if (pick() % 8 == 0) {
            std::vector<double*> written;
            for (double* field : doubleFieldsOf(engine.state()))
                if (writesPart(mode, partOf(engine.state(), field))) written.push_back(field);
            *written[pick() % written.size()] = faults[pick() % std::size(faults)];
        }
        const double* inputs[] = {inL.data(), inR.data()};
        SCOPED_TRACE(testing::Message() << "call " << call << ", " << outputModeName(mode) << ", "
                                        << frames << " frames at " << rate << " Hz");

        const EngineState left = leftByCall(engine, inputs, static_cast<int32_t>(frames), rate);
        const bool finite = holdsOnlyFiniteValues(left);
        const bool chainNonFinite = partHoldsNonFinite(left, Part::chain);
        const bool modePartNonFinite =
            modePartOf(mode) != Part::none && partHoldsNonFinite(left, modePartOf(mode));
        chainAloneNonFinite[mode] |= chainNonFinite && !modePartNonFinite;
        modePartAloneNonFinite[mode] |= modePartNonFinite && !chainNonFinite;

        EngineState expected = left;
        if (!finite) corvalith2::restartKeepingNoise(expected);
        std::vector<double> outL(frames), outR(frames);
        double* outputs[] = {outL.data(), outR.data()};
        engine.processDoubleReplacing(inputs, outputs, static_cast<int32_t>(frames), rate);
        ASSERT_TRUE(holdsOnlyFiniteValues(engine.state()));
        ASSERT_EQ(stateBits(engine.state()), stateBits(expected));
    }
    // Each part a mode's call writes was non-finite alone after some call, so that a check
    // that skipped it would have failed. Mode 3 writes its draws afresh in every call: a
    // spoilt one never outlasts it.
    for (OutputMode mode : corvalith2::kOutputModes) {
        SCOPED_TRACE(outputModeName(mode));
        EXPECT_TRUE(chainAloneNonFinite[mode]);
        if (modePartOf(mode) != Part::none && mode != corvalith2::kModeBrevant) {
            EXPECT_TRUE(modePartAloneNonFinite[mode]);
        }
    }
}
