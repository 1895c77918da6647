// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The extensions: one stereo pair in and out, the seven parameters of the table, the state as
// the 28-byte chunk every build saves, one sample of latency (the output clipper emits each
// sample one sample late), and the same processing offline and in real time.
#include "instance.h"

#include "output_clipper.h"
#include "param_values.h"
#include "parameter_table.h"
#include "state_chunk.h"

#include <cstring>

namespace corvalith2::clap {

namespace {

void copyName(const char* source, char* field, size_t fieldSize) {
    std::strncpy(field, source, fieldSize - 1);
    field[fieldSize - 1] = 0;
}

// ---- Audio ports ----

uint32_t portCount(const clap_plugin_t*, bool) {
    return 1;
}

bool portInfo(const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
    if (index != 0 || !info) return false;
    info->id = 0;
    copyName(isInput ? "Stereo in" : "Stereo out", info->name, sizeof info->name);
    // Both sides 32-bit or both 64-bit: the engine takes one sample type per call.
    info->flags = kClapAudioPortIsMain | kClapAudioPortSupports64Bits |
                  kClapAudioPortRequiresCommonSampleSize;
    info->channel_count = 2;
    info->port_type = kClapPortStereo;
    info->in_place_pair = 0; // the engine reads each frame before it writes it
    return true;
}

const clap_plugin_audio_ports_t kAudioPorts = {portCount, portInfo};

// ---- Parameters ----

uint32_t paramCount(const clap_plugin_t*) {
    return kNumParameters;
}

bool paramInfo(const clap_plugin_t*, uint32_t index, clap_param_info_t* info) {
    const ParameterDescription* parameter = describeParameter(static_cast<int32_t>(index));
    if (!parameter || index >= kNumParameters || !info) return false;
    info->id = index;
    info->flags = kClapParamIsAutomatable;
    if (parameter->stepCount > 0) info->flags |= kClapParamIsStepped;
    if (parameter->display == ValueDisplay::ModeLabel) info->flags |= kClapParamIsEnum;
    info->cookie = nullptr;
    copyName(parameter->name, info->name, sizeof info->name);
    info->module[0] = 0;
    const HostRange range = hostRangeOf(*parameter);
    info->min_value = range.minimum;
    info->max_value = range.maximum;
    info->default_value = range.defaultValue;
    return true;
}

bool knownId(clap_id id) {
    return id < static_cast<clap_id>(kNumParameters);
}

bool paramValue(const clap_plugin_t* plugin, clap_id id, double* value) {
    if (!knownId(id) || !value) return false;
    const auto index = static_cast<int32_t>(id);
    *value = hostValueOf(index, instanceOf(plugin).engine.getParameter(index));
    return true;
}

bool valueToText(const clap_plugin_t*, clap_id id, double value, char* text, uint32_t capacity) {
    float stored;
    if (!knownId(id) || !text || capacity == 0 ||
        !storedValueOf(static_cast<int32_t>(id), value, stored))
        return false;
    const int32_t room = capacity - 1 < static_cast<uint32_t>(kValueTextLength)
                             ? static_cast<int32_t>(capacity - 1)
                             : kValueTextLength;
    if (room == 0) return false;
    return writeValueText(static_cast<int32_t>(id), stored, text, room);
}

bool textToValue(const clap_plugin_t*, clap_id id, const char* text, double* value) {
    float stored;
    if (!knownId(id) || !text || !value || !valueFromText(static_cast<int32_t>(id), text, stored))
        return false;
    *value = hostValueOf(static_cast<int32_t>(id), stored);
    return true;
}

// Outside processing the host hands its parameter events over here; the plug-in has none of
// its own to send back.
void flush(const clap_plugin_t* plugin, const clap_input_events_t* in,
           const clap_output_events_t*) {
    applyAllEvents(instanceOf(plugin), in);
}

const clap_plugin_params_t kParams = {paramCount,  paramInfo,   paramValue,
                                      valueToText, textToValue, flush};

// ---- State ----

bool saveState(const clap_plugin_t* plugin, const clap_ostream_t* stream) {
    if (!stream || !stream->write) return false;
    ParameterFloats values;
    for (int32_t i = 0; i < kNumParameters; ++i)
        values[i] = instanceOf(plugin).engine.getParameter(i);
    StateChunk chunk;
    encodeStateChunk(values, chunk);
    // A stream may take fewer bytes than offered; it is offered the rest until it takes none.
    uint64_t written = 0;
    while (written < chunk.size()) {
        const uint64_t left = chunk.size() - written;
        const int64_t took = stream->write(stream, chunk.data() + written, left);
        if (took <= 0 || static_cast<uint64_t>(took) > left) return false;
        written += static_cast<uint64_t>(took);
    }
    return true;
}

// Reads the chunk, however the stream cuts it; a stream that ends before the whole chunk or
// fails changes nothing. Bytes after the chunk are left unread.
bool loadState(const clap_plugin_t* plugin, const clap_istream_t* stream) {
    if (!stream || !stream->read) return false;
    StateChunk chunk;
    uint64_t got = 0;
    while (got < chunk.size()) {
        const uint64_t left = chunk.size() - got;
        const int64_t read = stream->read(stream, chunk.data() + got, left);
        if (read <= 0 || static_cast<uint64_t>(read) > left) return false;
        got += static_cast<uint64_t>(read);
    }
    ParameterFloats values;
    if (!decodeStateChunk(chunk.data(), kStateChunkSize, values)) return false;
    for (int32_t i = 0; i < kNumParameters; ++i)
        instanceOf(plugin).engine.setParameter(i, values[i]);
    return true;
}

const clap_plugin_state_t kState = {saveState, loadState};

// ---- Latency and render mode ----

uint32_t latency(const clap_plugin_t*) {
    return kOutputLatencyFrames;
}

const clap_plugin_latency_t kLatency = {latency};

bool hasHardRealtimeRequirement(const clap_plugin_t*) {
    return false;
}

// Both modes run the same chain: an offline render gives the bits a real-time one gives.
bool setRenderMode(const clap_plugin_t*, clap_plugin_render_mode mode) {
    return mode == kClapRenderRealtime || mode == kClapRenderOffline;
}

const clap_plugin_render_t kRender = {hasHardRealtimeRequirement, setRenderMode};

} // namespace

const void* extensionFor(const char* id) {
    if (!id) return nullptr;
    if (std::strcmp(id, kClapExtAudioPorts) == 0) return &kAudioPorts;
    if (std::strcmp(id, kClapExtParams) == 0) return &kParams;
    if (std::strcmp(id, kClapExtState) == 0) return &kState;
    if (std::strcmp(id, kClapExtLatency) == 0) return &kLatency;
    if (std::strcmp(id, kClapExtRender) == 0) return &kRender;
    return nullptr;
}

} // namespace corvalith2::clap
