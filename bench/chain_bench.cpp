// Cost of the whole chain per stereo frame, and the floor under it: the sine and cosine calls
// the chain cannot avoid at the same settings, on the arguments the chain itself produces.
#include "block_values.h"
#include "control_settings.h"
#include "engine.h"
#include "engine_state.h"
#include "input_guard.h"
#include "literal_chain.h"
#include "music_signal.h"
#include "output_modes.h"
#include "parameter_table.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using corvalith2::Engine;
using corvalith2::OutputMode;

namespace {

constexpr double kSignalSeconds = 2.0;
constexpr int32_t kBlockFrames = 512;
// Hosts split their blocks at automation points, live tracking runs short buffers, and
// lv2apply calls the LV2 build one frame at a time: each call's own cost must stay small.
constexpr int32_t kCallSizes[] = {1, 16, 64, 512};

const MusicSignal& signalAt(double rate) {
    static const MusicSignal at44100(44100.0, static_cast<size_t>(44100.0 * kSignalSeconds));
    static const MusicSignal at192000(192000.0, static_cast<size_t>(192000.0 * kSignalSeconds));
    return rate < 100000.0 ? at44100 : at192000;
}

corvalith2::BlockValues blockValuesFor(const ControlSettings& s, double dither, float rate) {
    return corvalith2::BlockValues::compute(rate, parameterValuesOf(s, dither));
}

template <class Sample> struct Buffers {
    std::vector<Sample> inL, inR, outL, outR;
    explicit Buffers(const MusicSignal& s)
        : inL(s.left.begin(), s.left.end()), inR(s.right.begin(), s.right.end()),
          outL(s.left.size()), outR(s.left.size()) {}
};

template <class Sample>
void process(Engine& engine, const Sample* const* in, Sample* const* out, int32_t frames,
             float rate) {
    if constexpr (sizeof(Sample) == sizeof(float))
        engine.processReplacing(in, out, frames, rate);
    else
        engine.processDoubleReplacing(in, out, frames, rate);
}

template <class Sample>
void chain(benchmark::State& state, const ControlSettings& settings, OutputMode mode, float rate,
           int32_t blockFrames) {
    Buffers<Sample> buffers(signalAt(rate));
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

// The chain as each stage is written (literal_chain.h), on the engine's state without the
// Engine around it, for the speed-up of the fast form.
void literalChain(benchmark::State& state, const ControlSettings& settings, OutputMode mode,
                  float rate) {
    Buffers<double> buffers(signalAt(rate));
    const Engine engine([] { return 1; });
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

// The sine and cosine arguments the chain evaluates, recorded by running the stages' own steps
// (literal_chain.h's throughGlue) on a value type whose sine and cosine note their argument.
struct RequiredCalls {
    std::vector<double> sines, cosines;
};
RequiredCalls* recording = nullptr;

// A double that records the arguments of the sines and cosines taken of it.
struct Recorded {
    double v = 0.0;
    Recorded() = default;
    Recorded(double value) : v(value) {}
    explicit operator double() const { return v; }
};
Recorded operator+(Recorded a, Recorded b) {
    return a.v + b.v;
}
Recorded operator-(Recorded a, Recorded b) {
    return a.v - b.v;
}
Recorded operator*(Recorded a, Recorded b) {
    return a.v * b.v;
}
Recorded operator-(Recorded a) {
    return -a.v;
}
bool operator>(Recorded a, Recorded b) {
    return a.v > b.v;
}
bool operator<(Recorded a, Recorded b) {
    return a.v < b.v;
}
Recorded absOf(Recorded x) {
    return std::fabs(x.v);
}
Recorded capAbove(Recorded value, Recorded cap) {
    return corvalith2::capAbove(value.v, cap.v);
}
Recorded capBelow(Recorded value, Recorded bound) {
    return corvalith2::capBelow(value.v, bound.v);
}
Recorded select(bool condition, Recorded ifSet, Recorded ifClear) {
    return condition ? ifSet : ifClear;
}
template <class Function> Recorded eachLane(Recorded x, Function f) {
    return f(x);
}
Recorded sinOf(Recorded x) {
    recording->sines.push_back(x.v);
    return std::sin(x.v);
}
Recorded cosOf(Recorded x) {
    recording->cosines.push_back(x.v);
    return std::cos(x.v);
}

RequiredCalls recordRequiredCalls(const ControlSettings& settings, float rate) {
    const Engine engine([] { return 1; });
    const corvalith2::BlockValues b =
        blockValuesFor(settings, corvalith2::ditherValueFor(corvalith2::kModeUnchanged), rate);
    corvalith2::ChainStagesOf<Recorded> stages;
    const MusicSignal& signal = signalAt(rate);
    RequiredCalls calls;
    recording = &calls;
    for (size_t i = 0; i < signal.left.size(); ++i) {
        Recorded blendL, blendR;
        corvalith2::throughGlue<Recorded>(
            stages, b, corvalith2::guardInput(signal.left[i], engine.state().noiseL),
            corvalith2::guardInput(signal.right[i], engine.state().noiseR), blendL, blendR);
    }
    recording = nullptr;
    return calls;
}

void floorOfRequiredMaths(benchmark::State& state, const ControlSettings& settings, float rate) {
    const RequiredCalls calls = recordRequiredCalls(settings, rate);
    const size_t frames = signalAt(rate).left.size();
    for (auto _ : state) {
        double sum = 0.0;
        for (double a : calls.sines)
            sum += std::sin(a);
        for (double a : calls.cosines)
            sum += std::cos(a);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["rate"] = rate;
    state.counters["sines_per_frame"] = static_cast<double>(calls.sines.size()) / frames;
    state.counters["cosines_per_frame"] = static_cast<double>(calls.cosines.size()) / frames;
}

const int registered = [] {
    for (const ControlSettings* settings : {&kDefaultControls, &kAllActiveControls}) {
        for (float rate : {44100.0f, 192000.0f}) {
            const std::string suffix =
                std::string("/") + settings->name + "/" + std::to_string(static_cast<int>(rate));
            benchmark::RegisterBenchmark(("floor" + suffix).c_str(), floorOfRequiredMaths,
                                         *settings, rate);
            for (OutputMode mode : corvalith2::kOutputModes) {
                const std::string name =
                    std::string("/") + corvalith2::outputModeName(mode) + suffix;
                benchmark::RegisterBenchmark(("float" + name).c_str(), chain<float>, *settings,
                                             mode, rate, kBlockFrames);
                benchmark::RegisterBenchmark(("double" + name).c_str(), chain<double>, *settings,
                                             mode, rate, kBlockFrames);
                if (settings == &kAllActiveControls)
                    benchmark::RegisterBenchmark(("literal" + name).c_str(), literalChain,
                                                 *settings, mode, rate);
            }
        }
    }
    // The cost of a call's own work: the default mode at 44.1 kHz, by frames per call.
    for (const ControlSettings* settings : {&kDefaultControls, &kAllActiveControls}) {
        for (int32_t frames : kCallSizes) {
            const std::string suffix =
                std::string("/") + settings->name + "/" + std::to_string(frames);
            const float dither = corvalith2::kParameterTable[corvalith2::kDither].defaultValue;
            const OutputMode mode = corvalith2::outputModeOf(corvalith2::ditherModeFor(dither));
            benchmark::RegisterBenchmark(("calls/float" + suffix).c_str(), chain<float>, *settings,
                                         mode, 44100.0f, frames);
            benchmark::RegisterBenchmark(("calls/double" + suffix).c_str(), chain<double>,
                                         *settings, mode, 44100.0f, frames);
        }
    }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
