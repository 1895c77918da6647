// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "block_values.h"
#include "engine.h"
#include "fast/fast_chain.h"
#include "literal_chain.h"
#include "music_signal.h"
#include "output_modes.h"
#include "state_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

using corvalith2::BlockValues;
using corvalith2::EngineState;
using corvalith2::ParameterValues;

namespace {

struct Settings {
    const char* name;
    ParameterValues p; // dither is set per mode
};

const Settings kSettings[] = {
    {"default", {0.0, 0.0, 0.5, 0.5, 0.5, 0.5, 0.0}},
    {"every stage active", {0.4, 0.6, 0.7, 0.3, 0.65, 0.6, 0.0}},
    {"all at 1", {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.0}},
    {"all at 0", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {"outside 0 to 1", {1.3, -0.2, 1.7, -0.5, 2.0, -0.4, 0.0}},
};

// A loud stretch of music (it crosses into a clipper-driving passage) with hostile samples
// spliced in: silence, subnormals, values far beyond full scale, infinities, not-a-number.
std::vector<double> testSignal(bool left) {
    static const MusicSignal music(44100.0, 48000);
    const std::vector<double>& source = left ? music.left : music.right;
    std::vector<double> v(source.begin() + 43000, source.begin() + 46000);
    const double inf = std::numeric_limits<double>::infinity();
    const double hostile[] = {0.0,  -0.0,  1e-30, std::numeric_limits<double>::denorm_min(),
                              1e30, -1e30, 7.0,   -7.0};
    for (size_t i = 0; i < std::size(hostile); ++i)
        v[200 + 37 * i + (left ? 0 : 3)] = hostile[i];
    v[2500 + (left ? 0 : 1)] = left ? inf : std::nan("");
    return v;
}

// Digital silence, which the guard replaces frame by frame, broken by single frames it passes
// (in both channels, or in one with the other silent), a few frames apart (closer than the
// split pipeline's lag, as far) and far apart (across runs' ends).
std::vector<double> silenceBrokenByFrames(bool left) {
    const std::vector<double> music = testSignal(left);
    std::vector<double> v(1200, 0.0);
    const int spacings[] = {1, 2, 3, 4, 5, 17, 63, 64, 65, 130};
    size_t frame = 40;
    for (int k = 0; frame < v.size(); ++k) {
        // Every third one only in the left channel, every fifth only in the right.
        if (!(k % 3 == 2 && !left) && !(k % 5 == 4 && left)) v[frame] = music[frame];
        frame += spacings[k % std::size(spacings)];
    }
    return v;
}

std::vector<double> silence(bool) {
    return std::vector<double>(1200, 0.0);
}

struct Input {
    const char* name;
    std::vector<double> (*signal)(bool left);
    std::vector<int32_t> callSizes; // in turn, over and over
    std::vector<float> rates;
};

const std::vector<float> kEveryRate = {8000.0f, 44100.0f, 96000.0f, 192000.0f, 400000.0f};

const Input kInputs[] = {
    // Shorter than the split pipeline's lag, as long, one longer, one run and several runs.
    {"music with hostile samples", testSignal, {1, 7, 64, 513, 2, 3, 4}, kEveryRate},
    // The guard's noise, which modes 2, 3 and 5 move, read on every frame or on most.
    {"silence", silence, {1}, {44100.0f}},
    {"silence", silence, {512}, {44100.0f, 192000.0f}},
    {"silence broken by single frames", silenceBrokenByFrames, {1}, {44100.0f}},
    {"silence broken by single frames", silenceBrokenByFrames, {16}, {44100.0f, 192000.0f}},
    {"silence broken by single frames", silenceBrokenByFrames, {512}, {44100.0f, 192000.0f}},
};

// A state at the edges of the fast forms' proofs: histories spanning more than 2^24 steps and
// entries the engine never writes, digit counters just below the decay trigger, fractional
// and negative, large carried errors, clipper flags set, large leak accumulators.
EngineState edgeState() {
    EngineState s;
    for (int k = 0; k < corvalith2::kHistorySize; ++k) {
        s.trend.outHistL[k] = (k % 2 ? 1.0 : -1.0) * (8388600.0 + k);
        s.trend.outHistR[k] = k < 50 ? k * 0.5 : -2147483648.0;
    }
    s.benford.digitCountL = {0, 981.5, 0.3, 125, 97, 79, 67, 58, 51, 982};
    s.benford.digitCountR = {0, -1.0, 176, 1e-9, 97, 79, 67, 58, 51, 46};
    s.benford.benfordErrL = 1.0e6;
    s.benford.benfordErrR = -0.75;
    s.clipL.clipWasPos = true;
    s.clipL.clipLast = 1.2;
    s.clipR.clipWasNeg = true;
    s.clipR.clipLast = -0.99;
    s.trend.leakAL = 4.0e9;
    s.trend.leakBR = -3.5e9;
    s.trend.leakFlip = false;
    s.input.sideLowFlip = false;
    s.input.sideLow2 = -0.0;
    s.glueL.glueFollow = 0.9;
    s.noiseL = 0xFFFFFFFFu;
    s.noiseR = 1u;
    return s;
}

template <class Sample> struct Rendered {
    std::vector<Sample> left, right;
    std::vector<uint64_t> state;
};

template <class Sample, template <class, corvalith2::OutputMode> class Form>
Rendered<Sample> render(EngineState s, const BlockValues& b, const std::vector<double>& inL,
                        const std::vector<double>& inR, const std::vector<int32_t>& sizes) {
    const std::vector<Sample> l(inL.begin(), inL.end()), r(inR.begin(), inR.end());
    Rendered<Sample> out{std::vector<Sample>(l.size()), std::vector<Sample>(l.size()), {}};
    size_t start = 0;
    for (size_t block = 0; start < l.size(); ++block) {
        const int32_t n =
            std::min<int32_t>(sizes[block % sizes.size()], static_cast<int32_t>(l.size() - start));
        const Sample* in[] = {l.data() + start, r.data() + start};
        Sample* o[] = {out.left.data() + start, out.right.data() + start};
        corvalith2::runBlockInMode<Sample, Form>(b.ditherMode, s, b, in, o, n);
        // After every block: a field that is right only at the end of some blocks shows.
        const std::vector<uint64_t> bits = stateBits(s);
        out.state.insert(out.state.end(), bits.begin(), bits.end());
        start += n;
    }
    return out;
}

// The first index whose bits differ; any two not-a-numbers count as equal (state_bits.h).
template <class T> size_t firstDifference(const std::vector<T>& a, const std::vector<T>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(a[i]) && std::isnan(b[i])) continue;
        }
        if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0) return i;
    }
    return a.size();
}

// Where `form` leaves other output or state bits than the literal chain, the first of them.
template <class Sample>
void expectSame(const Rendered<Sample>& form, const Rendered<Sample>& literal,
                const std::string& where) {
    EXPECT_EQ(firstDifference(form.left, literal.left), literal.left.size()) << where;
    EXPECT_EQ(firstDifference(form.right, literal.right), literal.right.size()) << where;
    EXPECT_EQ(firstDifference(form.state, literal.state), literal.state.size()) << where;
}

template <class Sample> void expectSameBitsOn(const Input& input, const char* precision) {
    const std::vector<double> inL = input.signal(true), inR = input.signal(false);
    const std::vector<int32_t>& sizes = input.callSizes;
    const EngineState starts[] = {EngineState{}, edgeState()};
    for (const Settings& settings : kSettings) {
        for (corvalith2::OutputMode mode : corvalith2::kOutputModes) {
            for (float rate : input.rates) {
                ParameterValues p = settings.p;
                p.dither = corvalith2::ditherValueFor(mode);
                const BlockValues b = BlockValues::compute(rate, p);
                for (int start = 0; start < 2; ++start) {
                    const EngineState& from = starts[start];
                    const auto literal =
                        render<Sample, corvalith2::LiteralChain>(from, b, inL, inR, sizes);
                    const std::string where =
                        std::string(precision) + ", " + input.name + " in calls of " +
                        std::to_string(sizes[0]) + (sizes.size() > 1 ? " and others, " : ", ") +
                        settings.name + ", " + corvalith2::outputModeName(mode) + ", " +
                        std::to_string(rate) + " Hz, " + (start ? "edge state" : "fresh state");
                    // The form this processor runs, the one processors without SSE4.1 run,
                    // and the one those with SSE4.1 but not AVX run.
                    expectSame(render<Sample, corvalith2::FastChain>(from, b, inL, inR, sizes),
                               literal, where);
                    expectSame(
                        render<Sample, corvalith2::FastChainByTruncation>(from, b, inL, inR, sizes),
                        literal, where + ", floors by truncation");
                    if (corvalith2::processorRoundsToIntegers())
                        expectSame(render<Sample, corvalith2::FastChainBuiltForSse41>(from, b, inL,
                                                                                      inR, sizes),
                                   literal, where + ", built for SSE4.1");
                    if (::testing::Test::HasFailure()) return;
                }
            }
        }
    }
}

template <class Sample> void expectSameBits(const char* precision) {
    for (const Input& input : kInputs) {
        expectSameBitsOn<Sample>(input, precision);
        if (::testing::Test::HasFailure()) return;
    }
}

} // namespace

TEST(FastChain, SameOutputAndStateBitsAsTheLiteralChainInEveryModeRateAndSetting) {
    expectSameBits<float>("float");
    expectSameBits<double>("double");
}
