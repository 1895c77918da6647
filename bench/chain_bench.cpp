// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// Cost of the whole chain per stereo frame, and the floor under it: the time the C library
// takes for the very sine, cosine and power calls the chain makes at the same settings, on
// the same arguments (a floor of the library's throughput, not of the chain's latency).
#include "bench_settings.h"
#include "block_values.h"
#include "engine.h"
#include "engine_state.h"
#include "literal_chain.h"
#include "music_signal.h"
#include "output_modes.h"
#include "parameter_table.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using corvalith2::Engine;
using corvalith2::OutputMode;

namespace {

template <class Sample>
void chain(benchmark::State& state, const Settings& settings, OutputMode mode, float rate,
           int32_t blockFrames, bool silence) {
    Buffers<Sample> buffers(signalAt(rate));
    if (silence) {
        std::fill(buffers.inL.begin(), buffers.inL.end(), Sample(0));
        std::fill(buffers.inR.begin(), buffers.inR.end(), Sample(0));
    }
    Engine engine([] { return 1; });
    applySettings(engine, settings, corvalith2::ditherValueFor(mode));
    const int32_t frames = static_cast<int32_t>(buffers.inL.size());
    for (auto _ : state) {
        for (int32_t start = 0; start < frames; start += blockFrames) {
            const int32_t n = std::min(blockFrames, frames - start);
            const Sample* in[] = {buffers.inL.data() + start, buffers.inR.data() + start};
            Sample* out[] = {buffers.outL.data() + start, buffers.outR.data() + start};
            process(engine, in, out, n, rate);
        }
        benchmark::DoNotOptimize(buffers.outL.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames"] = frames;
    state.counters["rate"] = rate;
}

template <class Sample>
void musicChain(benchmark::State& state, const Settings& settings, OutputMode mode, float rate,
                int32_t blockFrames) {
    chain<Sample>(state, settings, mode, rate, blockFrames, false);
}

// The chain as each stage is written (literal_chain.h), on the engine's state without the
// Engine around it, for the speed-up of the fast form.
void literalChain(benchmark::State& state, const Settings& settings, OutputMode mode, float rate) {
    Buffers<double> buffers(signalAt(rate));
    const Engine engine([] { return 1; });
    // A copy of its own, which the blocks below advance; the engine serves only to supply the
    // initial state.
    corvalith2::EngineState s = engine.state();
    const corvalith2::BlockValues b =
        blockValuesFor(settings, corvalith2::ditherValueFor(mode), rate);
    const int32_t frames = static_cast<int32_t>(buffers.inL.size());
    for (auto _ : state) {
        for (int32_t start = 0; start < frames; start += kBlockFrames) {
            const int32_t n = std::min(kBlockFrames, frames - start);
            const double* in[] = {buffers.inL.data() + start, buffers.inR.data() + start};
            double* out[] = {buffers.outL.data() + start, buffers.outR.data() + start};
            corvalith2::runBlockInMode<double, corvalith2::LiteralChain>(b.ditherMode, s, b, in,
                                                                         out, n);
        }
        benchmark::DoNotOptimize(buffers.outL.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames"] = frames;
    state.counters["rate"] = rate;
}

// The C library's sines, cosines and powers the chain calls, with their arguments, as
// corvalith2_bench_calls records them (required_calls.cpp) while the engine itself processes
// the same signal: whatever the chain skips or caches is left out of the floor as it is left
// out of the chain. Recorded by another program, so that the chain timed here calls the
// library directly.
struct RequiredCalls {
    std::vector<double> sines, cosines, powerBases, powerExponents;
    bool read = false;
};

RequiredCalls readRequiredCalls(const Settings& settings, float rate) {
    RequiredCalls calls;
    const char* folder = std::getenv("CORVALITH2_REQUIRED_CALLS");
    if (!folder) return calls;
    const std::string path = std::string(folder) + "/" + requiredCallsName(settings.name, rate);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return calls;
    const auto readArray = [file](std::vector<double>& values) {
        uint64_t count = 0;
        if (std::fread(&count, sizeof count, 1, file) != 1) return false;
        values.resize(count);
        return std::fread(values.data(), sizeof(double), count, file) == count;
    };
    calls.read = readArray(calls.sines) && readArray(calls.cosines) &&
                 readArray(calls.powerBases) && readArray(calls.powerExponents);
    std::fclose(file);
    return calls;
}

void floorOfRequiredMaths(benchmark::State& state, const Settings& settings, float rate) {
    const RequiredCalls calls = readRequiredCalls(settings, rate);
    if (!calls.read) {
        state.SkipWithError("no recorded calls: run scripts/bench");
        return;
    }
    const size_t frames = signalAt(rate).left.size();
    for (auto _ : state) {
        double sum = 0.0;
        for (double a : calls.sines)
            sum += std::sin(a);
        for (double a : calls.cosines)
            sum += std::cos(a);
        for (size_t i = 0; i < calls.powerBases.size(); ++i)
            sum += std::pow(calls.powerBases[i], calls.powerExponents[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["rate"] = rate;
    state.counters["sines_per_frame"] = static_cast<double>(calls.sines.size()) / frames;
    state.counters["cosines_per_frame"] = static_cast<double>(calls.cosines.size()) / frames;
    state.counters["powers"] = static_cast<double>(calls.powerBases.size());
}

const int registered = [] {
    for (const Settings* settings : {&kDefaultSettings, &kAllActive}) {
        for (float rate : {44100.0f, 192000.0f}) {
            const std::string suffix =
                std::string("/") + settings->name + "/" + std::to_string(static_cast<int>(rate));
            benchmark::RegisterBenchmark(("floor" + suffix).c_str(), floorOfRequiredMaths,
                                         *settings, rate);
            for (OutputMode mode : corvalith2::kOutputModes) {
                const std::string name =
                    std::string("/") + corvalith2::outputModeName(mode) + suffix;
                benchmark::RegisterBenchmark(("float" + name).c_str(), musicChain<float>, *settings,
                                             mode, rate, kBlockFrames);
                benchmark::RegisterBenchmark(("double" + name).c_str(), musicChain<double>,
                                             *settings, mode, rate, kBlockFrames);
                if (settings == &kAllActive)
                    benchmark::RegisterBenchmark(("literal" + name).c_str(), literalChain,
                                                 *settings, mode, rate);
            }
        }
    }
    // The cost of a call's own work: the default mode at 44.1 kHz, by frames per call.
    for (const Settings* settings : {&kDefaultSettings, &kAllActive}) {
        for (int32_t frames : kCallSizes) {
            const std::string suffix =
                std::string("/") + settings->name + "/" + std::to_string(frames);
            const float dither = corvalith2::kParameterTable[corvalith2::kDither].defaultValue;
            const OutputMode mode = corvalith2::outputModeOf(corvalith2::ditherModeFor(dither));
            benchmark::RegisterBenchmark(("calls/float" + suffix).c_str(), musicChain<float>,
                                         *settings, mode, 44100.0f, frames);
            benchmark::RegisterBenchmark(("calls/double" + suffix).c_str(), musicChain<double>,
                                         *settings, mode, 44100.0f, frames);
        }
    }
    // Digital silence, which the input guard replaces frame by frame: every mode at 44.1 kHz
    // in blocks of 512, against the music case of the same mode and settings.
    for (const Settings* settings : {&kDefaultSettings, &kAllActive}) {
        for (OutputMode mode : corvalith2::kOutputModes) {
            const std::string name = std::string("/") + corvalith2::outputModeName(mode) + "/" +
                                     settings->name + "/44100";
            benchmark::RegisterBenchmark(("silence/double" + name).c_str(), chain<double>,
                                         *settings, mode, 44100.0f, kBlockFrames, true);
        }
    }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
