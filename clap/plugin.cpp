// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The plug-in record's calls: lifecycle and processing. A block is cut at each parameter
// event's frame, so a change lands on its sample as it would between two calls of a host that
// cut its blocks there; the engine's output does not depend on how a stretch is cut.
#include "instance.h"

#include "param_values.h"
#include "state_recovery.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace corvalith2::clap {

namespace {

// The engine takes the rate as a float, as the other builds hand it over.
bool usableSampleRate(double rate) {
    return std::isfinite(rate) && rate <= FLT_MAX && static_cast<float>(rate) > 0.0f;
}

bool init(const clap_plugin_t*) {
    return true;
}

void destroy(const clap_plugin_t* plugin) {
    delete &instanceOf(plugin);
}

// A second activation without a deactivation between, or an unusable rate, is refused; the
// instance stays as it was.
bool activate(const clap_plugin_t* plugin, double sampleRate, uint32_t, uint32_t) {
    Instance& instance = instanceOf(plugin);
    if (instance.active || !usableSampleRate(sampleRate)) return false;
    instance.sampleRate = static_cast<float>(sampleRate);
    instance.active = true;
    return true;
}

void deactivate(const clap_plugin_t* plugin) {
    Instance& instance = instanceOf(plugin);
    instance.active = false;
    instance.processing = false;
}

bool startProcessing(const clap_plugin_t* plugin) {
    Instance& instance = instanceOf(plugin);
    if (!instance.active) return false;
    instance.processing = true;
    return true;
}

void stopProcessing(const clap_plugin_t* plugin) {
    instanceOf(plugin).processing = false;
}

// The host asks for a fresh start (a jump in its timeline): every stage's state returns to its
// start value, the parameters stay, and so does the dither noise, which is seeded once.
void reset(const clap_plugin_t* plugin) {
    restartKeepingNoise(instanceOf(plugin).engine.state());
}

template <class Sample> struct StereoStretch {
    const Sample* inputs[2];
    Sample* outputs[2];

    // Frames from..to of the block, in calls the engine's 32-bit frame count can take.
    void run(Instance& instance, uint32_t from, uint32_t to) const {
        while (from < to) {
            const uint32_t frames = to - from < INT32_MAX ? to - from : INT32_MAX;
            const Sample* in[] = {inputs[0] + from, inputs[1] + from};
            Sample* out[] = {outputs[0] + from, outputs[1] + from};
            if constexpr (sizeof(Sample) == sizeof(float))
                instance.engine.processReplacing(in, out, static_cast<int32_t>(frames),
                                                 instance.sampleRate);
            else
                instance.engine.processDoubleReplacing(in, out, static_cast<int32_t>(frames),
                                                       instance.sampleRate);
            from += frames;
        }
    }
};

template <class Sample>
bool channelsOf(Sample* const* in, Sample* const* out, StereoStretch<Sample>& stretch) {
    if (!in || !out) return false;
    for (int c = 0; c < 2; ++c) {
        if (!in[c] || !out[c]) return false;
        stretch.inputs[c] = in[c];
        stretch.outputs[c] = out[c];
    }
    return true;
}

// Runs the block, cut at each parameter event's frame. An event earlier than one before it
// lands where the block has got to; one at or beyond the block's end after its last frame.
template <class Sample>
void runWithEvents(Instance& instance, const StereoStretch<Sample>& stretch, uint32_t frames,
                   const clap_input_events_t* events) {
    uint32_t done = 0;
    const uint32_t count = events && events->size && events->get ? events->size(events) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const clap_event_param_value_t* event = asParamValue(events->get(events, i));
        if (!event) continue;
        const uint32_t at = event->header.time < frames ? event->header.time : frames;
        if (at > done) {
            stretch.run(instance, done, at);
            done = at;
        }
        applyHostValue(instance, event->param_id, event->value);
    }
    stretch.run(instance, done, frames);
}

clap_process_status process(const clap_plugin_t* plugin, const clap_process_t* call) {
    Instance& instance = instanceOf(plugin);
    if (!instance.active || !call) return kClapProcessError;
    const uint32_t frames = call->frames_count;
    const clap_audio_buffer_t* in = call->audio_inputs_count ? call->audio_inputs : nullptr;
    clap_audio_buffer_t* out = call->audio_outputs_count ? call->audio_outputs : nullptr;
    const bool stereo = in && out && in->channel_count >= 2 && out->channel_count >= 2;
    StereoStretch<double> wide{};
    StereoStretch<float> narrow{};
    if (stereo && in->data64 && out->data64 && channelsOf(in->data64, out->data64, wide)) {
        runWithEvents(instance, wide, frames, call->in_events);
    } else if (stereo && channelsOf(in->data32, out->data32, narrow)) {
        runWithEvents(instance, narrow, frames, call->in_events);
    } else {
        // No audio to write: the values still land, and a block of no frames is no error.
        applyAllEvents(instance, call->in_events);
        return frames == 0 ? kClapProcessContinue : kClapProcessError;
    }
    out->constant_mask = 0;
    // The dither noise keeps the output alive after the input stops.
    return kClapProcessContinue;
}

const void* getExtension(const clap_plugin_t*, const char* id) {
    return extensionFor(id);
}

void onMainThread(const clap_plugin_t*) {}

} // namespace

Instance::Instance(const clap_plugin_descriptor_t* descriptor)
    : plugin{descriptor,      this,           init,  destroy, activate,     deactivate,
             startProcessing, stopProcessing, reset, process, getExtension, onMainThread} {}

const clap_event_param_value_t* asParamValue(const clap_event_header_t* header) {
    if (!header || header->space_id != kClapCoreEventSpaceId ||
        header->type != kClapEventParamValue || header->size < sizeof(clap_event_param_value_t))
        return nullptr;
    return reinterpret_cast<const clap_event_param_value_t*>(header);
}

void applyHostValue(Instance& instance, clap_id id, double value) {
    if (id >= static_cast<clap_id>(kNumParameters)) return;
    float stored;
    if (storedValueOf(static_cast<int32_t>(id), value, stored))
        instance.engine.setParameter(static_cast<int32_t>(id), stored);
}

void applyAllEvents(Instance& instance, const clap_input_events_t* events) {
    const uint32_t count = events && events->size && events->get ? events->size(events) : 0;
    for (uint32_t i = 0; i < count; ++i)
        if (const clap_event_param_value_t* event = asParamValue(events->get(events, i)))
            applyHostValue(instance, event->param_id, event->value);
}

} // namespace corvalith2::clap
