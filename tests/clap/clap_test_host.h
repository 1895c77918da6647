// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

// A small CLAP host for the tests: the built module loaded with the platform's loader and
// reached through its exported record clap_entry alone.
#include "clap_abi.h"
#include "dynamic_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace claptest {

// Loads the built CLAP module and wraps its C interface, so that a test can create an instance,
// send it events and audio, and read its answers. ClapModule supplies the factory, Plugin uses it
// to create an instance against a TestHost and then fetches the extensions, and processBlock joins
// a StereoBuffers and an optional EventList into one process call. The C records carry a pointer
// back to their C++ object in host_data or ctx, which the static callbacks cast to reach it.
// Plugin leaves activation to the test, which calls activate before it expects audio. The
// environment variable takes precedence over the path compiled in.
inline std::string clapModulePath() {
    if (const char* path = std::getenv("CORVALITH2_CLAP_MODULE")) return path;
    return CORVALITH2_CLAP_MODULE;
}

inline constexpr const char kPluginId[] = "com.fenmoravik.corvalith2";

// The module, loaded and its entry initialised once per test program.
struct ClapModule {
    std::unique_ptr<vsthost::DynamicLibrary> library;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;

    // A failed load is reported once, in the test that calls this first. Later callers get the
    // same module with a null factory, so they have to check factory before using it.
    static const ClapModule& get() {
        static ClapModule module = [] {
            ClapModule m;
            std::string error;
            m.library = vsthost::DynamicLibrary::open(clapModulePath(), error);
            if (!m.library) {
                ADD_FAILURE() << error;
                return m;
            }
            m.entry = static_cast<const clap_plugin_entry_t*>(m.library->symbol("clap_entry"));
            // CLAP requires a successful init before get_factory is called. If init fails, entry
            // stays set while factory stays null, so entry alone does not tell that the module is
            // usable.
            if (!m.entry || !m.entry->init(clapModulePath().c_str())) {
                ADD_FAILURE() << "no clap_entry, or its init failed";
                return m;
            }
            m.factory = static_cast<const clap_plugin_factory_t*>(
                m.entry->get_factory(kClapPluginFactoryId));
            if (!m.factory) ADD_FAILURE() << "no plug-in factory";
            return m;
        }();
        return module;
    }
};

// The host record the plug-in is created with; it counts what the plug-in asks of it.
struct TestHost {
    clap_host_t record;
    // One sum over all four callbacks, extension queries included, so zero means that the plug-in
    // called none of them.
    int requests = 0;

    // host_data is this object's address, so a copied TestHost would still count into the
    // original.
    TestHost()
        : record{kClapVersion,   this,           "corvalith2 tests", "", "", "1", getExtension,
                 requestRestart, requestProcess, requestCallback} {}

    static TestHost& of(const clap_host_t* host) {
        return *static_cast<TestHost*>(host->host_data);
    }
    static const void* getExtension(const clap_host_t* host, const char*) {
        ++of(host).requests;
        return nullptr;
    }
    static void requestRestart(const clap_host_t* host) { ++of(host).requests; }
    static void requestProcess(const clap_host_t* host) { ++of(host).requests; }
    static void requestCallback(const clap_host_t* host) { ++of(host).requests; }
};

// A plug-in instance with its extensions, destroyed with the object.
class Plugin {
  public:
    // A null factory adds no failure here, because ClapModule::get has already reported it. An
    // instance whose init fails stays in plugin_, so the destructor still destroys it, as CLAP
    // asks of a host.
    Plugin() {
        const ClapModule& module = ClapModule::get();
        if (!module.factory) return;
        plugin_ = module.factory->create_plugin(module.factory, &host_.record, kPluginId);
        if (!plugin_ || !plugin_->init(plugin_)) {
            ADD_FAILURE() << "no plug-in instance";
            return;
        }
        // Extensions may be queried only once init has succeeded.
        ports = extension<clap_plugin_audio_ports_t>(kClapExtAudioPorts);
        params = extension<clap_plugin_params_t>(kClapExtParams);
        state = extension<clap_plugin_state_t>(kClapExtState);
        latency = extension<clap_plugin_latency_t>(kClapExtLatency);
        render = extension<clap_plugin_render_t>(kClapExtRender);
    }
    ~Plugin() {
        if (plugin_) plugin_->destroy(plugin_);
    }
    // A copy would destroy the same instance twice.
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const clap_plugin_t* operator->() const { return plugin_; }
    const clap_plugin_t* get() const { return plugin_; }
    int hostRequests() const { return host_.requests; }

    // The cast is unchecked: Extension must be the struct that belongs to id. The result is null
    // if the plug-in does not offer it.
    template <class Extension> const Extension* extension(const char* id) const {
        return static_cast<const Extension*>(plugin_->get_extension(plugin_, id));
    }

    // The plug-in is promised blocks of 1 to 4096 frames. processBlock sends a buffer's whole
    // length in one call, so test buffers have to stay within that.
    bool activate(double rate = 44100.0) const { return plugin_->activate(plugin_, rate, 1, 4096); }

    // The start value of -1 lies outside the ranges the parameters report, so a call that writes
    // nothing cannot pass for a real value.
    double value(clap_id id) const {
        double v = -1.0;
        EXPECT_TRUE(params->get_value(plugin_, id, &v));
        return v;
    }
    std::string text(clap_id id, double value) const {
        char buffer[256] = {};
        if (!params->value_to_text(plugin_, id, value, buffer, sizeof buffer)) return "(none)";
        return buffer;
    }

    // These stay null if the constructor stopped early; value and text use params without checking
    // it.
    const clap_plugin_audio_ports_t* ports = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_render_t* render = nullptr;

  private:
    // The destructor's body runs before members are destroyed, so this record outlives the
    // instance that was created with it.
    TestHost host_;
    const clap_plugin_t* plugin_ = nullptr;
};

// In CLAP, -1 for note, port, channel and key matches all of them, so the event addresses the
// parameter as a whole. Fields not set here stay zero.
inline clap_event_param_value_t paramEvent(uint32_t time, clap_id id, double value) {
    clap_event_param_value_t event{};
    event.header = {sizeof event, time, kClapCoreEventSpaceId, kClapEventParamValue, 0};
    event.param_id = id;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    return event;
}

// An input event list over any events, in the order given.
struct EventList {
    // Each event has its own allocation, so events of different sizes fit in one list and adding
    // another does not move the bytes of those before it.
    std::vector<std::vector<uint8_t>> events;
    clap_input_events_t record{this, size, get};

    EventList() = default;
    // record.ctx points at this object, so a copy's record would read the original's events.
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // Copies as many bytes as the C++ type has, whatever header.size claims, so a test can store
    // an event that gives a false size.
    template <class Event> void add(const Event& event) {
        std::vector<uint8_t> bytes(sizeof event);
        std::memcpy(bytes.data(), &event, sizeof event);
        events.push_back(std::move(bytes));
    }
    void param(uint32_t time, clap_id id, double value) { add(paramEvent(time, id, value)); }

    static uint32_t size(const clap_input_events_t* list) {
        return static_cast<uint32_t>(static_cast<EventList*>(list->ctx)->events.size());
    }
    static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index) {
        auto& events = static_cast<EventList*>(list->ctx)->events;
        if (index >= events.size()) return nullptr;
        return reinterpret_cast<const clap_event_header_t*>(events[index].data());
    }
};

// An output list that takes nothing: the plug-in has nothing to send.
struct RefusingOutput {
    int pushes = 0;
    clap_output_events_t record{this, tryPush};
    static bool tryPush(const clap_output_events_t* list, const clap_event_header_t*) {
        ++static_cast<RefusingOutput*>(list->ctx)->pushes;
        return false;
    }
};

// One stereo block in one sample type; processes in place when asked.
template <class Sample> struct StereoBuffers {
    std::vector<Sample> in[2], out[2];
    Sample* inPointers[2];
    Sample* outPointers[2];
    // These point at the pointer arrays of this same object, and those at the vectors' storage.
    // Copying the object or growing a vector would leave them on the old memory; overwriting
    // samples at the same length is fine.
    clap_audio_buffer_t input{}, output{};

    // Both channels need the same length, since processBlock takes the frame count from the left
    // one. In place, the output pointers are the input's and out stays zero.
    StereoBuffers(const std::vector<Sample>& left, const std::vector<Sample>& right,
                  bool inPlace = false) {
        in[0] = left;
        in[1] = right;
        for (int c = 0; c < 2; ++c) {
            out[c].assign(in[c].size(), Sample(0));
            inPointers[c] = in[c].data();
            outPointers[c] = inPlace ? in[c].data() : out[c].data();
        }
        input.channel_count = output.channel_count = 2;
        // Only one of data32 and data64 is set; the other stays null, which tells the plug-in the
        // block's precision.
        if constexpr (sizeof(Sample) == sizeof(float)) {
            input.data32 = inPointers;
            output.data32 = outPointers;
        } else {
            input.data64 = inPointers;
            output.data64 = outPointers;
        }
    }
    // Needs the same inPlace as the constructor got, as the object does not remember it.
    const std::vector<Sample>& result(int channel, bool inPlace = false) const {
        return inPlace ? in[channel] : out[channel];
    }
};

// Sends the whole buffer as a single block. A steady time of -1 is CLAP's way to say that none is
// available.
template <class Sample>
clap_process_status processBlock(const Plugin& plugin, StereoBuffers<Sample>& buffers,
                                 const EventList* events = nullptr, int64_t steadyTime = -1) {
    // Stands in when no events are given, so in_events always points at a valid list.
    static EventList none;
    RefusingOutput output;
    clap_process_t call{};
    call.steady_time = steadyTime;
    call.frames_count = static_cast<uint32_t>(buffers.in[0].size());
    call.audio_inputs = &buffers.input;
    call.audio_outputs = &buffers.output;
    call.audio_inputs_count = 1;
    call.audio_outputs_count = 1;
    call.in_events = events ? &events->record : &none.record;
    call.out_events = &output.record;
    return plugin->process(plugin.get(), &call);
}

} // namespace claptest
