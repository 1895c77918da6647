// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "clap_bridge.h"

#include "bridged_effect.h"
#include "clap_abi.h"
#include "clap_event_list.h"
#include "clap_parameter_map.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace vsthost {

namespace {

// The plug-in's own events are not read by a VST 2.4 host: taken and dropped.
bool takeOutputEvent(const clap_output_events_t*, const clap_event_header_t*) {
    // True tells the plug-in that its event was taken; false would mean that there was no room for
    // it.
    return true;
}
const clap_output_events_t kDroppedEvents = {nullptr, takeOutputEvent};

} // namespace

// What one opened library offers. entry and factory point into the library and are valid only
// while it stays loaded; the strings are copies.
struct ClapBridge::Loaded {
    std::unique_ptr<DynamicLibrary> library;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    std::string id, name, vendor;
};

namespace {

// One CLAP plug-in instance behind a VST 2.4 record. Parameter changes are parked in pendingValue
// and pending, then turned into events by collectPending(), which run() sends with the next
// process call and flushEvents() sends without one. Activation follows the host's switch, or the
// first process call if that comes sooner. open() must have returned true before the record is
// handed out.
class ClapEffect final : public BridgedEffect {
  public:
    ClapEffect(const std::string& name, const std::string& vendor)
        : BridgedEffect(name, vendor),
          host{kClapVersion, this,          "corvalith2 vsthost", "fenmoravik",   "",
               "1",          hostExtension, requestRestart,       requestProcess, requestCallback} {
    }

    // Creates the plug-in; false when it refuses or does not have one stereo input and output.
    bool open(const clap_plugin_factory_t& factory, const std::string& id);
    // Also cleans up after an open() that failed halfway: active is then false, so setActive()
    // returns before it touches plugin, which may be null.
    ~ClapEffect() override {
        setActive(false);
        if (plugin) plugin->destroy(plugin);
    }

  private:
    // The plug-in is given this member's address and calls back through it, so it has to outlive
    // the plug-in.
    clap_host_t host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    std::vector<ParameterMap> maps;
    std::vector<float> given;                      // the value last set a parameter, NaN for none
    std::vector<std::atomic<double>> pendingValue; // set while active, for the next process call
    std::vector<std::atomic<bool>> pending;
    EventList events;
    bool active = false, processing = false;
    uint32_t maxFrames = 0;
    // Counts on through later activations.
    int64_t steadyTime = 0;
    std::atomic<bool> callbackRequested{false}, restartRequested{false};

    template <class Extension> const Extension* extension(const char* extensionId) const {
        return static_cast<const Extension*>(plugin->get_extension(plugin, extensionId));
    }
    static ClapEffect& of(const clap_host_t* h) { return *static_cast<ClapEffect*>(h->host_data); }
    static const void* hostExtension(const clap_host_t*, const char*) { return nullptr; }
    static void requestRestart(const clap_host_t* h) { of(h).restartRequested = true; }
    static void requestProcess(const clap_host_t*) {}
    // The plug-in may ask from any thread, so the request is only flagged; onMainThread() serves
    // it at the host's next dispatcher call.
    static void requestCallback(const clap_host_t* h) { of(h).callbackRequested = true; }

    bool stereoPorts(bool& doubles) const;
    bool readParameters();
    double hostValue(int32_t index);

    void setActive(bool on) override;
    // Only the stop is acted on; the start is left to run(), at the first block that needs it.
    void setProcessing(bool on) override {
        if (!on && processing) {
            plugin->stop_processing(plugin);
            processing = false;
        }
    }
    void onMainThread() override {
        // The flag is cleared before the call, so a request the plug-in makes during it is kept
        // for the next dispatcher call.
        if (callbackRequested.exchange(false)) plugin->on_main_thread(plugin);
        // A request that comes while inactive is dropped, as the next activation is a fresh start
        // anyway.
        if (restartRequested.exchange(false) && active) {
            setActive(false);
            setActive(true);
        }
    }
    std::string parameterText(int32_t index, ParameterText which) override;
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    bool saveState(std::vector<uint8_t>& bytes) override;
    void loadState(const std::vector<uint8_t>& bytes) override;
    template <class Sample> void run(Sample** inputs, Sample** outputs, int32_t frames);
    void process(float** in, float** out, int32_t frames) override { run(in, out, frames); }
    void process(double** in, double** out, int32_t frames) override { run(in, out, frames); }
    // Hands the values set while active over in events, or through a flush when inactive.
    void collectPending();
    void flushEvents();
};

bool ClapEffect::open(const clap_plugin_factory_t& factory, const std::string& id) {
    plugin = factory.create_plugin(&factory, &host, id.c_str());
    if (!plugin) return false;
    if (!plugin->init(plugin)) {
        // Destroyed and set to null here, so that the destructor does not destroy it a second
        // time. The failures further down leave that to the destructor.
        plugin->destroy(plugin);
        plugin = nullptr;
        return false;
    }
    params = extension<clap_plugin_params_t>(kClapExtParams);
    state = extension<clap_plugin_state_t>(kClapExtState);
    latency = extension<clap_plugin_latency_t>(kClapExtLatency);
    if (const auto* render = extension<clap_plugin_render_t>(kClapExtRender))
        render->set(plugin, kClapRenderOffline);
    bool doubles = false;
    if (!stereoPorts(doubles) || !readParameters()) return false;
    // The latency may be asked only while active: once here, and again at each activation.
    setActive(true);
    // The host has not seen the record yet, so this delay is the one at the default 44100 Hz and
    // 1024 frames; setActive() renews it at each activation. It is 0 if the plug-in would not
    // activate.
    const int32_t delay = active && latency ? static_cast<int32_t>(latency->get(plugin)) : 0;
    setActive(false);
    publish(static_cast<int32_t>(maps.size()), doubles, delay);
    return true;
}

// Looks at the first port each way, which must have exactly two channels. doubles ends up true
// only if both take 64-bit samples: an input that does and an output that does not give false.
bool ClapEffect::stereoPorts(bool& doubles) const {
    const auto* ports = extension<clap_plugin_audio_ports_t>(kClapExtAudioPorts);
    if (!ports || ports->count(plugin, true) < 1 || ports->count(plugin, false) < 1) return false;
    doubles = true;
    for (const bool isInput : {true, false}) {
        clap_audio_port_info_t info = {};
        if (!ports->get(plugin, 0, isInput, &info) || info.channel_count != 2) return false;
        doubles = doubles && (info.flags & kClapAudioPortSupports64Bits) != 0;
    }
    return true;
}

// The VST 2.4 index of a parameter is its place in maps, not its CLAP index, since the bypass and
// unreadable ones are left out: if the second of three is the bypass, the third gets index 1.
bool ClapEffect::readParameters() {
    const uint32_t count = params ? params->count(plugin) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        clap_param_info_t info = {};
        if (!params->get_info(plugin, i, &info) || (info.flags & kClapParamIsBypass)) continue;
        ParameterMap map;
        map.id = info.id;
        map.name.assign(info.name, strnlen(info.name, sizeof info.name));
        map.minimum = info.min_value;
        map.maximum = info.max_value;
        // Steps are the moves between values, not the values: a range of 0 to 4 gives 4 steps for
        // five values.
        if (info.flags & kClapParamIsStepped)
            map.steps =
                static_cast<int32_t>(std::max(0L, std::lround(info.max_value - info.min_value)));
        maps.push_back(map);
    }
    given.assign(maps.size(), NAN);
    // Atomics can be neither copied nor moved, so the vectors are built at their final size and
    // moved in whole.
    pendingValue = std::vector<std::atomic<double>>(maps.size());
    pending = std::vector<std::atomic<bool>>(maps.size());
    // collectPending() adds at most one event for each parameter, so this is room enough for every
    // process call.
    events.events.reserve(maps.size());
    return true;
}

void ClapEffect::setActive(bool on) {
    if (on == active) return;
    if (!on) {
        // CLAP wants processing stopped before the plug-in is deactivated.
        setProcessing(false);
        plugin->deactivate(plugin);
        active = false;
        // No process call will come to carry the values still waiting, so they go over by a flush.
        collectPending();
        flushEvents();
        return;
    }
    // run() cuts its blocks by this figure, not by blockSize(), which the host may change while
    // the plug-in is active.
    maxFrames = blockSize() > 0 ? static_cast<uint32_t>(blockSize()) : 1024;
    active = plugin->activate(plugin, sampleRate(), 1, maxFrames);
    if (active && latency) record()->initialDelay = static_cast<int32_t>(latency->get(plugin));
}

// The host value a parameter holds as the VST 2.4 side sees it: one set and not yet handed
// over, or the plug-in's.
double ClapEffect::hostValue(int32_t index) {
    if (pending[index]) return pendingValue[index];
    double value = 0.0;
    // params is not null here: an index is known only if readParameters() found it through params.
    if (!params->get_value(plugin, maps[index].id, &value)) return 0.0;
    return value;
}

std::string ClapEffect::parameterText(int32_t index, ParameterText which) {
    if (which == ParameterText::Name) return maps[index].name;
    if (which == ParameterText::Label) return ""; // the interface gives no unit
    char text[64] = {};
    // Taken from getParameter(), so that the text describes the same value the host is shown.
    const double value = maps[index].hostValueOf(getParameter(index));
    if (!params->value_to_text(plugin, maps[index].id, value, text, sizeof text)) return "";
    text[sizeof text - 1] = 0;
    return text;
}

void ClapEffect::setParameter(int32_t index, float value) {
    given[index] = value;
    // The value is stored before its flag is raised, so whoever finds the flag up finds the value
    // too.
    pendingValue[index] = maps[index].hostValueOf(value);
    pending[index] = true;
    if (!active) {
        collectPending();
        flushEvents();
    }
}

float ClapEffect::getParameter(int32_t index) {
    const double held = hostValue(index);
    // While the plug-in still holds what the host's own float maps to, the host gets that very
    // float back; one sent through valueOf() might differ in its last bits.
    if (maps[index].hostValueOf(given[index]) == held) return given[index];
    return maps[index].valueOf(held);
}

bool ClapEffect::saveState(std::vector<uint8_t>& bytes) {
    ByteStream buffer;
    const clap_ostream_t stream = {
        &buffer, [](const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
            static_cast<ByteStream*>(s->ctx)->write(data, size);
            return static_cast<int64_t>(size);
        }};
    if (!state || !state->save(plugin, &stream)) return false;
    bytes = std::move(buffer.bytes);
    return true;
}

// The state replaces every value set before it.
void ClapEffect::loadState(const std::vector<uint8_t>& bytes) {
    ByteStream buffer;
    buffer.bytes = bytes;
    const clap_istream_t stream = {
        &buffer, [](const clap_istream_t* s, void* data, uint64_t size) -> int64_t {
            return static_cast<int64_t>(static_cast<ByteStream*>(s->ctx)->read(data, size));
        }};
    // Cleared before the load: a value still waiting would otherwise be handed over after it and
    // overwrite part of the new state.
    for (size_t i = 0; i < maps.size(); ++i) {
        pending[i] = false;
        given[i] = NAN;
    }
    if (state) state->load(plugin, &stream);
}

void ClapEffect::collectPending() {
    events.events.clear();
    // The flag is taken before the value is read, so a value set in between is at worst sent
    // twice, never lost.
    for (size_t i = 0; i < maps.size(); ++i)
        if (pending[i].exchange(false)) events.add(maps[i].id, pendingValue[i]);
}

void ClapEffect::flushEvents() {
    if (!events.events.empty() && params) params->flush(plugin, &events.list, &kDroppedEvents);
    events.events.clear();
}

// One call of the host's, cut into calls of at most the block size the plug-in was activated
// with; the values set since the last call arrive with the first. A host that processes without
// switching the plug-in on first gets it switched on here.
template <class Sample> void ClapEffect::run(Sample** inputs, Sample** outputs, int32_t frames) {
    if (frames <= 0) return;
    setActive(true);
    // Tried again at each call for as long as the plug-in refuses.
    if (active && !processing) processing = plugin->start_processing(plugin);
    if (!processing) { // a plug-in that refuses to run gives silence
        for (int c = 0; c < 2; ++c)
            std::memset(outputs[c], 0, sizeof(Sample) * static_cast<size_t>(frames));
        return;
    }
    collectPending();
    for (uint32_t done = 0, total = static_cast<uint32_t>(frames); done < total;) {
        // With 1000 frames and a maxFrames of 512 the plug-in gets 512, then 488.
        const uint32_t count = std::min(total - done, maxFrames);
        Sample* in[] = {inputs[0] + done, inputs[1] + done};
        Sample* out[] = {outputs[0] + done, outputs[1] + done};
        clap_audio_buffer_t inBuffer = {}, outBuffer = {};
        inBuffer.channel_count = outBuffer.channel_count = 2;
        if constexpr (sizeof(Sample) == sizeof(float)) {
            inBuffer.data32 = in;
            outBuffer.data32 = out;
        } else {
            inBuffer.data64 = in;
            outBuffer.data64 = out;
        }
        const clap_process_t call = {steadyTime, count, nullptr,      &inBuffer,      &outBuffer,
                                     1,          1,     &events.list, &kDroppedEvents};
        plugin->process(plugin, &call);
        // Later pieces of the same call must not bring the same changes again.
        events.events.clear();
        steadyTime += count;
        done += count;
    }
}

} // namespace

bool ClapBridge::isClapPath(const std::string& path) {
    std::string trimmed = path;
    // A bundle is a directory and may be given with a slash at its end: "Echo.clap/" counts like
    // "Echo.clap". The bare name ".clap" does not count, and the case matters.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::string suffix = ".clap";
    return trimmed.size() > suffix.size() &&
           trimmed.compare(trimmed.size() - suffix.size(), suffix.size(), suffix) == 0;
}

ClapBridge::ClapBridge(std::unique_ptr<Loaded> loaded) : loaded_(std::move(loaded)) {}

// Runs while loaded_ still holds the library, which deinit() needs. Every effect made from this
// bridge must be closed by then, as its code is in that library.
ClapBridge::~ClapBridge() {
    loaded_->entry->deinit();
}

namespace {

// The list ends with a null pointer; a descriptor without a list has no features.
bool hasFeature(const clap_plugin_descriptor_t& descriptor, const char* feature) {
    for (const char* const* f = descriptor.features; f && *f; ++f)
        if (std::strcmp(*f, feature) == 0) return true;
    return false;
}

} // namespace

std::unique_ptr<ClapBridge> ClapBridge::load(const std::string& path, std::string& error) {
    auto loaded = std::make_unique<Loaded>();
    loaded->library = DynamicLibrary::open(path, error);
    if (!loaded->library) return nullptr;
    loaded->entry = static_cast<const clap_plugin_entry_t*>(loaded->library->symbol("clap_entry"));
    if (!loaded->entry || !clapVersionIsCompatible(loaded->entry->clap_version)) {
        error = path + " has no CLAP 1 entry point (clap_entry)";
        return nullptr;
    }
    if (!loaded->entry->init(path.c_str())) {
        error = path + " refused to start";
        return nullptr;
    }
    // Built only after init() has succeeded, because the destructor calls deinit(). From here on
    // each failing return undoes the init() that way; the returns above must not.
    std::unique_ptr<ClapBridge> bridge(new ClapBridge(std::move(loaded)));
    const Loaded& l = *bridge->loaded_;
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(l.entry->get_factory(kClapPluginFactoryId));
    const uint32_t count = factory ? factory->get_plugin_count(factory) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, i);
        // The first effect in the factory's order is taken: after an instrument come two effects,
        // and the first of those is it.
        if (!d || !d->id || !hasFeature(*d, "audio-effect")) continue;
        bridge->loaded_->factory = factory;
        bridge->loaded_->id = d->id;
        bridge->loaded_->name = d->name ? d->name : "";
        bridge->loaded_->vendor = d->vendor ? d->vendor : "";
        return bridge;
    }
    error = path + " offers no audio effect";
    return nullptr;
}

// The caller owns the instance through its record and frees it with effClose. One that fails to
// open never reaches the caller and is deleted here.
AEffect* ClapBridge::createEffect() const {
    auto* effect = new ClapEffect(loaded_->name, loaded_->vendor);
    if (!effect->open(*loaded_->factory, loaded_->id)) {
        delete effect;
        return nullptr;
    }
    return effect->record();
}

} // namespace vsthost
