// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The cost of one processing call through each built module, side by side: the VST 2.4 module
// through its AEffect record, the CLAP module through its plug-in's process (empty event
// lists) and the VST3 bundle's module through IAudioProcessor::process (no parameter changes),
// 32-bit at 48 kHz, at 512, 64 and 16 frames a call, in the default output mode (Bypass) and in
// Zell. Each format is a driver beside the others: it loads its module through the entry point
// hosts use, makes and activates an instance in the given mode, and then makes one call.
#include "music_signal.h"
#include "output_mode.h"
#include "parameter_table.h"
#include "plugin_host.h"
#if defined(CORVALITH2_CLAP_MODULE)
#include "clap_abi.h"
#endif
#if defined(CORVALITH2_VST3_BINARY)
#include "vst3_audio.h"
#endif

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using corvalith2::OutputMode;

constexpr float kRate = 48000.0f;
// The sample buffers are this long and the CLAP and VST3 instances are set up for at most this
// many frames, so no entry of kCallFrames may exceed it.
constexpr int32_t kMaxFrames = 512;
constexpr int32_t kCallFrames[] = {512, 64, 16};

// The name becomes part of the benchmark's name; the mode is turned into a host parameter value by
// the drivers.
struct Mode {
    const char* name;
    OutputMode mode;
};
constexpr Mode kModes[] = {{"bypass", corvalith2::kModeBypass}, {"zell", corvalith2::kModeZell}};

// The same stereo input for every format, and the buffers it is written to.
struct Audio {
    std::vector<float> in[2], out[2];
    // These point into the vectors above, which are not resized after the constructor. A copied
    // Audio would still point at the source's samples, so the drivers take it by reference.
    float* inputs[2];
    float* outputs[2];
    Audio() {
        // Only kMaxFrames of music are made: a timed call starts at the first frame again, and a
        // 64-frame call reads just the first 64 of the 512.
        const MusicSignal music(kRate, kMaxFrames);
        in[0] = music.leftAsFloat();
        in[1] = music.rightAsFloat();
        for (int c = 0; c < 2; ++c) {
            out[c].assign(kMaxFrames, 0.0f);
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
    }
};

// ---- VST 2.4: the module's AEffect record ----

struct Vst2Driver {
    std::unique_ptr<vsthost::PluginInstance> plugin;
    Audio& audio;

    Vst2Driver(Audio& a, OutputMode mode, std::string& error) : audio(a) {
        // Static, so the module is loaded by the first driver and shared by later ones. The
        // benchmark library may run a case's function several times to settle its iteration count,
        // and each run makes a new driver.
        static const auto module = vsthost::PluginModule::load(CORVALITH2_BUILT_MODULE, error);
        if (module) plugin = vsthost::PluginInstance::create(*module, error);
        // Leaving early keeps plugin null, which is what ready() tests.
        if (!plugin) return;
        plugin->setSampleRate(kRate);
        plugin->setActive(true);
        // The output mode is chosen by the dither parameter, so the mode is converted to that
        // parameter's host value.
        plugin->setParameter(corvalith2::kDither, corvalith2::ditherValueFor(mode));
    }
    bool ready() const { return plugin != nullptr; }
    void process(int32_t frames) { plugin->process(audio.inputs, audio.outputs, frames); }
};

// ---- CLAP: clap_entry, the factory's plug-in, its params extension for the mode ----

#if defined(CORVALITH2_CLAP_MODULE)
// The lists each call is handed: the one event that sets the mode while it is set, then none.
struct ClapEvents {
    // Zeroed first; ClapDriver::setMode fills in the fields it needs.
    clap_event_param_value_t mode{};
    // How many events the plug-in is told of: 1 during setMode's flush, 0 in the timed calls. The
    // mode event itself stays in place either way.
    uint32_t count = 0;
    // Both lists refer back to this object: the input list's ctx is how size and get find it
    // again. A copy would still lead to the original, so the object must stay where it was built.
    clap_input_events_t in{this, size, get};
    clap_output_events_t out{this, refuse};
    static uint32_t size(const clap_input_events_t* list) {
        return static_cast<const ClapEvents*>(list->ctx)->count;
    }
    // With count at 1, index 0 gives the mode event and index 1 gives null; with count at 0, any
    // index gives null.
    static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index) {
        const auto* events = static_cast<const ClapEvents*>(list->ctx);
        return index < events->count ? &events->mode.header : nullptr;
    }
    // False tells the plug-in that its output event was not queued; the benchmark has no use for
    // such events.
    static bool refuse(const clap_output_events_t*, const clap_event_header_t*) { return false; }
};

const clap_plugin_factory_t* clapFactory(std::string& error) {
    static const auto library = vsthost::DynamicLibrary::open(CORVALITH2_CLAP_MODULE, error);
    // The lambda runs once, so init is called a single time however many drivers are made. It
    // reads library, which must therefore be initialised before it.
    static const clap_plugin_factory_t* factory = []() -> const clap_plugin_factory_t* {
        const auto* entry =
            library ? static_cast<const clap_plugin_entry_t*>(library->symbol("clap_entry"))
                    : nullptr;
        if (!entry || !entry->init(CORVALITH2_CLAP_MODULE)) return nullptr;
        return static_cast<const clap_plugin_factory_t*>(entry->get_factory(kClapPluginFactoryId));
    }();
    if (!factory && error.empty()) error = "no CLAP factory";
    return factory;
}

// The plug-in is given the address of host, and call holds the addresses of in, out and events, so
// a driver must not be copied or moved once built.
struct ClapDriver {
    clap_host_t host{kClapVersion, nullptr, "bench", "",      "",
                     "1",          nullptr, nullptr, nullptr, nullptr};
    const clap_plugin_t* plugin = nullptr;
    // True only when the whole start sequence succeeded; ready() and the destructor both go by it.
    bool processing = false;
    ClapEvents events;
    clap_audio_buffer_t in{}, out{};
    clap_process_t call{};

    ClapDriver(Audio& audio, OutputMode mode, std::string& error) {
        const auto* factory = clapFactory(error);
        plugin =
            factory ? factory->create_plugin(factory, &host, "com.fenmoravik.corvalith2") : nullptr;
        // The order matters and the first failure stops the rest: the extension setMode needs is
        // asked for after init, and the mode is flushed while the plug-in is still inactive,
        // before activate fixes the rate and the frame limits.
        if (!plugin || !plugin->init(plugin) || !setMode(mode) ||
            !plugin->activate(plugin, kRate, 1, kMaxFrames) || !plugin->start_processing(plugin)) {
            error = "no CLAP instance in the mode";
            return;
        }
        processing = true;
        in = {audio.inputs, nullptr, 2, 0, 0};
        // Float channel pointers with no double ones, two channels, no latency and no channel
        // marked constant.
        out = {audio.outputs, nullptr, 2, 0, 0};
        // In CLAP, -1 means that the host has no steady sample clock to offer.
        call.steady_time = -1;
        call.audio_inputs = &in;
        call.audio_outputs = &out;
        call.audio_inputs_count = call.audio_outputs_count = 1;
        // The list is the one setMode used, but its count is back at 0, so the timed calls see no
        // events.
        call.in_events = &events.in;
        call.out_events = &events.out;
    }
    // The mode's host value from its label, handed over as one event outside processing.
    bool setMode(OutputMode mode) {
        const auto* params =
            static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, kClapExtParams));
        double value = 0.0;
        // The plug-in's own text conversion gives the value, so the driver need not know the
        // parameter's CLAP range. A label it does not accept makes setMode, and with it the
        // constructor, fail.
        if (!params || !params->text_to_value(plugin, corvalith2::kDither,
                                              corvalith2::kOutputModeLabels[mode], &value))
            return false;
        events.mode.header = {sizeof events.mode, 0, kClapCoreEventSpaceId, kClapEventParamValue,
                              0};
        events.mode.param_id = corvalith2::kDither;
        // In CLAP, -1 is the wildcard: the value applies to the parameter as a whole, not to one
        // note, port, channel or key.
        events.mode.note_id = events.mode.port_index = events.mode.channel = events.mode.key = -1;
        events.mode.value = value;
        // The event is visible only for the length of the flush. Left at 1, the count would make
        // the timed calls handle a parameter change as well.
        events.count = 1;
        params->flush(plugin, &events.in, &events.out);
        events.count = 0;
        return true;
    }
    // Undoes the start sequence in reverse. An instance that never reached processing is only
    // destroyed.
    ~ClapDriver() {
        if (!plugin) return;
        if (processing) {
            plugin->stop_processing(plugin);
            plugin->deactivate(plugin);
        }
        plugin->destroy(plugin);
    }
    bool ready() const { return processing; }
    void process(int32_t frames) {
        // The frame count is the only field of call that depends on the benchmark case; it must
        // stay within the maximum given to activate.
        call.frames_count = static_cast<uint32_t>(frames);
        plugin->process(plugin, &call);
    }
};
#endif

// ---- VST3: ModuleEntry, GetPluginFactory, the first class's component and processor ----

#if defined(CORVALITH2_VST3_BINARY)
vst3::IPluginFactory* vst3Factory(std::string& error) {
    static const auto library = vsthost::DynamicLibrary::open(CORVALITH2_VST3_BINARY, error);
    // Made once, like the library it reads. GetPluginFactory is called only after ModuleEntry was
    // found and returned true.
    static vst3::IPluginFactory* factory = []() -> vst3::IPluginFactory* {
        if (!library) return nullptr;
        auto entry = reinterpret_cast<bool (*)(void*)>(library->symbol("ModuleEntry"));
        auto getFactory =
            reinterpret_cast<vst3::GetPluginFactoryProc>(library->symbol("GetPluginFactory"));
        return entry && entry(nullptr) && getFactory ? getFactory() : nullptr;
    }();
    // A reason already given by the library loader is kept; the general text is for a library that
    // opened but gave no factory.
    if (!factory && error.empty()) error = "no VST3 factory";
    return factory;
}

// The result starts as null, which the caller tests for. On success queryInterface hands over a
// reference, so the caller must release the pointer.
template <class Interface> Interface* queried(vst3::FUnknown* object) {
    void* result = nullptr;
    object->queryInterface(Interface::iid.bytes, &result);
    return static_cast<Interface*>(result);
}

struct Vst3Driver {
    vst3::IComponent* component = nullptr;
    vst3::IAudioProcessor* processor = nullptr;
    vst3::IEditController* controller = nullptr;
    vst3::AudioBusBuffers in{}, out{};
    vst3::ProcessData data{};

    Vst3Driver(Audio& audio, OutputMode mode, std::string& error) {
        using namespace vst3;
        IPluginFactory* factory = vst3Factory(error);
        PClassInfo info = {};
        void* object = nullptr;
        // Index 0 takes the first class the factory lists, and its cid is then used to create the
        // object as an IComponent.
        if (!factory || factory->getClassInfo(0, &info) != kResultOk ||
            factory->createInstance(info.cid, IComponent::iid.bytes, &object) != kResultOk) {
            if (error.empty()) error = "no VST3 instance";
            return;
        }
        component = static_cast<IComponent*>(object);
        processor = queried<IAudioProcessor>(component);
        // The controller is asked for from the component itself, so this driver works only with a
        // plug-in that offers both from one object.
        controller = queried<IEditController>(component);
        if (!processor || !controller) {
            error = "no VST3 processor or controller";
            return;
        }
        SpeakerArrangement stereo = kStereo;
        // Buses and setup are settled before activation, and processing is switched on last, the
        // order VST3 expects of a host.
        processor->setBusArrangements(&stereo, 1, &stereo, 1);
        ProcessSetup setup = {kRealtime, kSample32, kMaxFrames, kRate};
        processor->setupProcessing(setup);
        component->setActive(1);
        processor->setProcessing(1);
        // The mode goes through the controller because data carries no parameter changes in the
        // calls that follow.
        controller->setParamNormalized(corvalith2::kDither, corvalith2::ditherValueFor(mode));
        in.numChannels = out.numChannels = 2;
        in.channelBuffers32 = audio.inputs;
        out.channelBuffers32 = audio.outputs;
        // Must agree with the sample size in setup and with the channelBuffers32 pointers set
        // above.
        data.symbolicSampleSize = kSample32;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
    }
    // The three pointers each hold their own reference, so each that was obtained is released
    // once, after processing and activation are switched off.
    ~Vst3Driver() {
        if (processor) {
            processor->setProcessing(0);
            component->setActive(0);
            processor->release();
        }
        if (controller) controller->release();
        if (component) component->release();
    }
    bool ready() const { return processor && controller; }
    void process(int32_t frames) {
        data.numSamples = frames;
        processor->process(data);
    }
};
#endif

// One format's calls of the case's size; nothing allocated in the timed loop.
template <class Driver> void calls(benchmark::State& state, OutputMode mode) {
    // Declared before the driver, which keeps pointers into it, so that it is destroyed after the
    // driver.
    Audio audio;
    std::string error;
    Driver driver(audio, mode, error);
    // A module that cannot be loaded or started skips this case with its reason, and the other
    // formats still run.
    if (!driver.ready()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto frames = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        driver.process(frames);
        // Makes the compiler treat memory as read and written here, so the output writes count as
        // used.
        benchmark::ClobberMemory();
    }
}

// Adds six cases for a format, two modes by three sizes, with names such as clap/zell/512.
template <class Driver> void registerFormat(const char* format) {
    for (const Mode& mode : kModes) {
        // The mode is captured by value because the function runs later, after this loop has
        // ended.
        auto* cases = benchmark::RegisterBenchmark(
            (std::string(format) + "/" + mode.name).c_str(),
            [mode](benchmark::State& state) { calls<Driver>(state, mode.mode); });
        for (int32_t frames : kCallFrames)
            cases->Arg(frames);
    }
}

} // namespace

// Cases are registered at run time, for the formats compiled in, and this must happen before
// RunSpecifiedBenchmarks looks for them.
int main(int argc, char** argv) {
    registerFormat<Vst2Driver>("vst2");
#if defined(CORVALITH2_CLAP_MODULE)
    registerFormat<ClapDriver>("clap");
#endif
#if defined(CORVALITH2_VST3_BINARY)
    registerFormat<Vst3Driver>("vst3");
#endif
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the options it knows from argv; anything left over ends the program
    // with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
