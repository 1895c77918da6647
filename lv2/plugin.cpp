// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The LV2 binding: the same engine as the VST module, driven through LV2's port interface.
// The ports are those of ports.h: the controls first, a port's index its parameter's index,
// then the audio ports, then the latency it reports. Corvalith2.ttl is written from the same
// lists.
#include "engine.h"
#include "output_clipper.h"
#include "parameter_table.h"
#include "ports.h"

#include <lv2/core/lv2.h>
#include <lv2/core/lv2_util.h>
#include <lv2/log/log.h>
#include <lv2/log/logger.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

using corvalith2::kNumParameters;
using namespace corvalith2::lv2;

// The output clipper emits each sample one sample late.
constexpr float kLatencyFrames = corvalith2::kOutputLatencyFrames;

// An audio port the host left unconnected is silence in, and its output goes nowhere; these
// stand in for it, a stretch of frames at a time.
constexpr uint32_t kStandInFrames = 1024;

struct Instance {
    explicit Instance(float rate) : sampleRate(rate) {}

    // Seeds its noise from rand() as it is constructed, as the VST module's instance does.
    corvalith2::Engine engine;
    const float sampleRate;
    std::array<const float*, kNumParameters> controls = {};
    std::array<const float*, 2> inputs = {};
    std::array<float*, 2> outputs = {};
    float* latency = nullptr;
    std::array<float, kStandInFrames> silence = {};
    std::array<std::array<float, kStandInFrames>, 2> discarded = {};
};

// A value inside the range the control's port declares (the parameter table's, which
// Corvalith2.ttl is written from): an LV2 host may send anything, and the engine's curves hold
// only inside it. A value that is not a number changes nothing.
void setControl(Instance& instance, int32_t index, float value) {
    if (std::isnan(value)) return;
    const corvalith2::ParameterDescription& parameter = corvalith2::kParameterTable[index];
    instance.engine.setParameter(index,
                                 std::fmin(std::fmax(value, parameter.minimum), parameter.maximum));
}

// The engine takes the rate as a float, as VST hosts hand it over.
bool usableSampleRate(double rate) {
    return std::isfinite(rate) && rate <= FLT_MAX && static_cast<float>(rate) > 0.0f;
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
    if (!usableSampleRate(rate)) {
        // Every feature is optional: without the host's log the message goes to stderr.
        LV2_Log_Log* log = nullptr;
        LV2_URID_Map* map = nullptr;
        lv2_features_query(features, LV2_LOG__log, &log, false, LV2_URID__map, &map, false,
                           nullptr);
        LV2_Log_Logger logger;
        lv2_log_logger_init(&logger, map, log);
        lv2_log_error(&logger, "Corvalith2: no instance for the sample rate %g\n", rate);
        return nullptr;
    }
    return new (std::nothrow) Instance(static_cast<float>(rate));
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    Instance& instance = *static_cast<Instance*>(handle);
    if (port < kInputLeft)
        instance.controls[port] = static_cast<const float*>(data);
    else if (port <= kInputRight)
        instance.inputs[port - kInputLeft] = static_cast<const float*>(data);
    else if (port <= kOutputRight)
        instance.outputs[port - kOutputLeft] = static_cast<float*>(data);
    else if (port == kLatency)
        instance.latency = static_cast<float*>(data);
}

// The engine's state carries on through deactivation, as through a VST host's suspend and
// resume; Ardour activates one instance twice during an export.
void activate(LV2_Handle) {}
void deactivate(LV2_Handle) {}

void run(LV2_Handle handle, uint32_t sampleCount) {
    Instance& instance = *static_cast<Instance*>(handle);
    if (instance.latency) *instance.latency = kLatencyFrames;
    // Each value reaches the engine as a VST host's setParameter hands it over, kept to its
    // declared range, and is taken by this block.
    for (int32_t i = 0; i < kNumParameters; ++i)
        if (const float* control = instance.controls[i]) setControl(instance, i, *control);

    // The engine counts frames in 32-bit signed integers; its output does not depend on how a
    // stretch of frames is cut into calls, so a missing port costs only shorter calls.
    const bool allConnected =
        instance.inputs[0] && instance.inputs[1] && instance.outputs[0] && instance.outputs[1];
    const uint32_t most = allConnected ? uint32_t(INT32_MAX) : kStandInFrames;
    const float* inputs[] = {instance.inputs[0], instance.inputs[1]};
    float* outputs[] = {instance.outputs[0], instance.outputs[1]};
    uint32_t remaining = sampleCount;
    do {
        const uint32_t frames = remaining < most ? remaining : most;
        const float* in[2];
        float* out[2];
        for (int channel = 0; channel < 2; ++channel) {
            in[channel] = inputs[channel] ? inputs[channel] : instance.silence.data();
            out[channel] = outputs[channel] ? outputs[channel] : instance.discarded[channel].data();
        }
        instance.engine.processReplacing(in, out, static_cast<int32_t>(frames),
                                         instance.sampleRate);
        for (int channel = 0; channel < 2; ++channel) {
            if (inputs[channel]) inputs[channel] += frames;
            if (outputs[channel]) outputs[channel] += frames;
        }
        remaining -= frames;
    } while (remaining > 0);
}

void cleanup(LV2_Handle handle) {
    delete static_cast<Instance*>(handle);
}

const void* extensionData(const char*) {
    return nullptr;
}

const LV2_Descriptor kDescriptor = {
    CORVALITH2_LV2_URI, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData,
};

} // namespace

// LV2_SYMBOL_EXPORT declares it extern "C" with default visibility.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
