// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "clap_abi.h"
#include "engine.h"

namespace corvalith2::clap {

// One plug-in instance: the record the host calls through and the engine behind it.
//
// Threads, as the interface assigns them: lifecycle, parameter info, texts, flush while
// inactive and state on the host's main thread; process, reset, and flush while active on its
// audio thread, never at the same time as each other. The parameter values are the engine's
// atomics, so a state load on the main thread lands whole in the next processed stretch; the
// audio thread owns the engine state. Nothing is locked or allocated after creation.
struct Instance {
    explicit Instance(const clap_plugin_descriptor_t* descriptor);

    clap_plugin_t plugin;
    Engine engine;
    float sampleRate = 44100.0f;
    bool active = false;
    bool processing = false;
};

inline Instance& instanceOf(const clap_plugin_t* plugin) {
    return *static_cast<Instance*>(plugin->plugin_data);
}

// Sets a parameter from a host's value (a parameter event, a flush); ignores unknown ids and
// values that are not numbers.
void applyHostValue(Instance& instance, clap_id id, double value);

// Applies every parameter event in the list at once (a flush outside processing).
void applyAllEvents(Instance& instance, const clap_input_events_t* events);

// The parameter-value event a header starts, or null for any other event.
const clap_event_param_value_t* asParamValue(const clap_event_header_t* header);

// The extensions' records, by the interface's id; null for any other id.
const void* extensionFor(const char* id);

} // namespace corvalith2::clap
