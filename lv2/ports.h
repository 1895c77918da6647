// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

// The LV2 plug-in's ports: first the seven controls, a port's index its parameter's index (their
// names, symbols, defaults and ranges come from the parameter table), then the ports that carry
// no parameter, listed below. The plug-in's description (Corvalith2.ttl) is written from the
// same two lists when the bundle is built, so that the binding and its description agree.
// Hosts save control values by symbol and automation by index: an existing port keeps both;
// a new port goes at the end.
#include "output_clipper.h"
#include "parameters.h"

#include <cstdint>

namespace corvalith2::lv2 {

enum PortIndex : uint32_t {
    kInputLeft = kNumParameters,
    kInputRight,
    kOutputLeft,
    kOutputRight,
    kLatency,
    kNumPorts,
};

struct SignalPort {
    PortIndex index;
    const char* direction; // lv2:InputPort or lv2:OutputPort
    const char* kind;      // lv2:AudioPort, lv2:ControlPort, ...
    const char* symbol;
    const char* name;
    const char* properties; // its lv2:portProperty list in Turtle, "" for none
    // For a control port: its whole-number default, minimum and maximum.
    bool hasRange;
    int32_t defaultValue, minimum, maximum;
    const char* comment; // written above the port in the description, "" for none
};

inline constexpr SignalPort kSignalPorts[] = {
    {kInputLeft, "lv2:InputPort", "lv2:AudioPort", "in_left", "Left in", "", false, 0, 0, 0, ""},
    {kInputRight, "lv2:InputPort", "lv2:AudioPort", "in_right", "Right in", "", false, 0, 0, 0, ""},
    {kOutputLeft, "lv2:OutputPort", "lv2:AudioPort", "out_left", "Left out", "", false, 0, 0, 0,
     ""},
    {kOutputRight, "lv2:OutputPort", "lv2:AudioPort", "out_right", "Right out", "", false, 0, 0, 0,
     ""},
    {kLatency, "lv2:OutputPort", "lv2:ControlPort", "latency", "Latency",
     "lv2:reportsLatency , lv2:integer", true, kOutputLatencyFrames, 0, kOutputLatencyFrames,
     "The output clipper emits each sample one sample late. Appended after the ports that\n"
     "sessions saved before it hold values for."},
};

constexpr bool listsEverySignalPortInOrder() {
    uint32_t expected = kNumParameters;
    for (const SignalPort& port : kSignalPorts)
        if (port.index != expected++) return false;
    return expected == kNumPorts;
}
static_assert(listsEverySignalPortInOrder(),
              "kSignalPorts lists every PortIndex after the controls, in index order");

} // namespace corvalith2::lv2
