// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "clap_abi.h"

#include <cstdint>
#include <vector>

namespace vsthost {

// The parameter events of one processing call or one flush, all at the first frame. The list
// the plug-in reads points back to this object, which therefore stays where it was made.
struct EventList {
    EventList() = default;
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    clap_input_events_t list = {this, size, get};
    std::vector<clap_event_param_value_t> events;

    static uint32_t size(const clap_input_events_t* list) {
        return static_cast<uint32_t>(static_cast<const EventList*>(list->ctx)->events.size());
    }
    static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index) {
        const auto& events = static_cast<const EventList*>(list->ctx)->events;
        return index < events.size() ? &events[index].header : nullptr;
    }
    void add(clap_id id, double value) {
        clap_event_param_value_t event = {};
        event.header = {sizeof event, 0, kClapCoreEventSpaceId, kClapEventParamValue, 0};
        event.param_id = id;
        event.note_id = event.port_index = event.channel = event.key = -1;
        event.value = value;
        events.push_back(event);
    }
};

} // namespace vsthost
