// The cost of one processing call through each built module, side by side: the VST 2.4 module
// through its AEffect record and the VST3 bundle's module through IAudioProcessor::process,
// at 512, 64 and 16 frames a call, in the default output mode and in Zell.
#include "music_signal.h"
#include "plugin_host.h"
#include "vst3_audio.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vst3;

constexpr float kRate = 48000.0f;

struct Signal {
    std::vector<float> in[2], out[2];
    float* inputs[2];
    float* outputs[2];
    Signal() {
        const MusicSignal music(kRate, 512);
        in[0] = music.leftAsFloat();
        in[1] = music.rightAsFloat();
        for (int c = 0; c < 2; ++c) {
            out[c].assign(512, 0.0f);
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
    }
};

void vst2Calls(benchmark::State& state, float dither) {
    std::string error;
    auto module = vsthost::PluginModule::load(CORVALITH2_BUILT_MODULE, error);
    auto plugin = module ? vsthost::PluginInstance::create(*module, error) : nullptr;
    if (!plugin) {
        state.SkipWithError(error.c_str());
        return;
    }
    plugin->setSampleRate(kRate);
    plugin->setActive(true);
    plugin->setParameter(6, dither);
    Signal signal;
    const auto frames = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        plugin->process(signal.inputs, signal.outputs, frames);
        benchmark::ClobberMemory();
    }
    state.counters["frames"] = frames;
}

void vst3Calls(benchmark::State& state, float dither) {
    std::string error;
    auto library = vsthost::DynamicLibrary::open(CORVALITH2_VST3_BINARY, error);
    auto getFactory =
        library ? reinterpret_cast<GetPluginFactoryProc>(library->symbol("GetPluginFactory"))
                : nullptr;
    IPluginFactory* factory = getFactory ? getFactory() : nullptr;
    PClassInfo info = {};
    void* object = nullptr;
    if (!factory || factory->getClassInfo(0, &info) != kResultOk ||
        factory->createInstance(info.cid, IComponent::iid.bytes, &object) != kResultOk) {
        state.SkipWithError(("no VST3 instance: " + error).c_str());
        return;
    }
    auto* component = static_cast<IComponent*>(object);
    void* processorObject = nullptr;
    void* controllerObject = nullptr;
    component->queryInterface(IAudioProcessor::iid.bytes, &processorObject);
    component->queryInterface(IEditController::iid.bytes, &controllerObject);
    auto* processor = static_cast<IAudioProcessor*>(processorObject);
    auto* controller = static_cast<IEditController*>(controllerObject);
    SpeakerArrangement stereo = kStereo;
    processor->setBusArrangements(&stereo, 1, &stereo, 1);
    ProcessSetup setup = {kRealtime, kSample32, 512, kRate};
    processor->setupProcessing(setup);
    component->setActive(1);
    processor->setProcessing(1);
    controller->setParamNormalized(6, dither);

    Signal signal;
    AudioBusBuffers in = {}, out = {};
    in.numChannels = out.numChannels = 2;
    in.channelBuffers32 = signal.inputs;
    out.channelBuffers32 = signal.outputs;
    ProcessData data = {};
    data.symbolicSampleSize = kSample32;
    data.numSamples = static_cast<int32_t>(state.range(0));
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    for (auto _ : state) {
        processor->process(data);
        benchmark::ClobberMemory();
    }
    state.counters["frames"] = data.numSamples;
    component->setActive(0);
    controller->release();
    processor->release();
    component->release();
}

} // namespace

// Bypass (the default, 1.0) and Zell (0.8).
BENCHMARK_CAPTURE(vst2Calls, bypass, 1.0f)->Arg(512)->Arg(64)->Arg(16);
BENCHMARK_CAPTURE(vst3Calls, bypass, 1.0f)->Arg(512)->Arg(64)->Arg(16);
BENCHMARK_CAPTURE(vst2Calls, zell, 0.8f)->Arg(512)->Arg(64)->Arg(16);
BENCHMARK_CAPTURE(vst3Calls, zell, 0.8f)->Arg(512)->Arg(64)->Arg(16);

BENCHMARK_MAIN();
