// One processing call of each built module, as its host makes it, side by side: the VST 2.4
// module's processReplacing and the CLAP module's process (with an empty event list) at the
// same block sizes, so the cost of each binding's layer over the engine shows.
#include "clap_abi.h"
#include "dynamic_library.h"
#include "plugin_host.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The buffers' length and the limit given to activate; the sizes passed to Arg below must not
// exceed it.
constexpr int kMaxFrames = 512;

struct Stereo {
    std::vector<float> in[2], out[2];
    Stereo() {
        for (int c = 0; c < 2; ++c) {
            // The channel number shifts the phase by one radian so that the channels differ: the
            // first frame is 0.0 on the left and about 0.42 on the right.
            for (int i = 0; i < kMaxFrames; ++i)
                in[c].push_back(static_cast<float>(0.5 * std::sin(0.01 * i + c)));
            out[c].assign(kMaxFrames, 0.0f);
        }
    }
};

// Ends the whole program, so one module that cannot be loaded stops the other's cases too.
void fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

void vst2Call(benchmark::State& state) {
    std::string error;
    // Static, so the module stays loaded while the benchmark library calls this function again for
    // other sizes and iteration counts. The instance is made anew each time, outside the timed
    // loop.
    static auto module = vsthost::PluginModule::load(CORVALITH2_BUILT_MODULE, error);
    if (!module) fail(error);
    auto plugin = vsthost::PluginInstance::create(*module, error);
    if (!plugin) fail(error);
    plugin->setSampleRate(44100.0f);
    plugin->setActive(true);
    Stereo audio;
    float* inputs[] = {audio.in[0].data(), audio.in[1].data()};
    float* outputs[] = {audio.out[0].data(), audio.out[1].data()};
    const auto frames = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        plugin->process(inputs, outputs, frames);
        benchmark::DoNotOptimize(audio.out[0].data());
    }
}

// A count of zero, with a null event for any index, makes a valid empty list that needs no ctx.
uint32_t noEvents(const clap_input_events_t*) {
    return 0;
}
const clap_event_header_t* noEvent(const clap_input_events_t*, uint32_t) {
    return nullptr;
}

void clapCall(benchmark::State& state) {
    std::string error;
    static auto library = vsthost::DynamicLibrary::open(CORVALITH2_CLAP_MODULE, error);
    if (!library) fail(error);
    const auto* entry = static_cast<const clap_plugin_entry_t*>(library->symbol("clap_entry"));
    if (!entry || !entry->init(CORVALITH2_CLAP_MODULE)) fail("no clap_entry");
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(entry->get_factory(kClapPluginFactoryId));
    // The plug-in is given this record's address, so it must outlive the instance, which is
    // destroyed at the end of this function.
    clap_host_t host{kClapVersion, nullptr, "bench", "",      "",
                     "1",          nullptr, nullptr, nullptr, nullptr};
    const clap_plugin_t* plugin =
        factory->create_plugin(factory, &host, "com.fenmoravik.corvalith2");
    // The calls run in the order CLAP requires, and the first to fail prevents those after it.
    if (!plugin || !plugin->init(plugin) || !plugin->activate(plugin, 44100.0, 1, kMaxFrames) ||
        !plugin->start_processing(plugin))
        fail("no CLAP instance");
    Stereo audio;
    float* inputs[] = {audio.in[0].data(), audio.in[1].data()};
    float* outputs[] = {audio.out[0].data(), audio.out[1].data()};
    clap_audio_buffer_t in{inputs, nullptr, 2, 0, 0};
    clap_audio_buffer_t out{outputs, nullptr, 2, 0, 0};
    clap_input_events_t events{nullptr, noEvents, noEvent};
    clap_process_t call{};
    call.steady_time = -1;
    // The size is constant within one case, so call is filled once and the loop times nothing but
    // process.
    call.frames_count = static_cast<uint32_t>(state.range(0));
    call.audio_inputs = &in;
    call.audio_outputs = &out;
    call.audio_inputs_count = call.audio_outputs_count = 1;
    call.in_events = &events;
    for (auto _ : state) {
        plugin->process(plugin, &call);
        benchmark::DoNotOptimize(audio.out[0].data());
    }
    // The start sequence in reverse, after timing has ended.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}

// Both formats use the same three sizes, so their times can be compared line by line; at 16 frames
// the fixed cost of a call weighs most.
BENCHMARK(vst2Call)->Arg(512)->Arg(64)->Arg(16);
BENCHMARK(clapCall)->Arg(512)->Arg(64)->Arg(16);

} // namespace

BENCHMARK_MAIN();
