#pragma once

// The LV2 plug-in's ports: first the seven controls, a port's index its parameter's index (their
// names, symbols, defaults and ranges come from the parameter table), then the ports that carry
// no parameter, listed below. The plug-in's description (Corvalith2.ttl) is written from the
// same two lists when the bundle is built, so that the binding and its description agree.
// Hosts save control values by symbol and automation by index: an existing port keeps both;
// a new port goes at the end.
#include "parameters.h"

#include <cstdint>

namespace corvalith2::lv2 {

enum PortIndex : uint32_t {
    kInputLeft = kNumParameters,
    kInputRight,
    kOutputLeft,
    kOutputRight,
    kNumPorts,
};

struct SignalPort {
    PortIndex index;
    const char* direction; // lv2:InputPort or lv2:OutputPort
    const char* kind;      // lv2:AudioPort, lv2:ControlPort, ...
    const char* symbol;
    const char* name;
    // Further statements of the port, in Turtle, each line ending in " ;" ("" for none).
    const char* moreStatements;
};

inline constexpr SignalPort kSignalPorts[] = {
    {kInputLeft, "lv2:InputPort", "lv2:AudioPort", "in_left", "Left in", ""},
    {kInputRight, "lv2:InputPort", "lv2:AudioPort", "in_right", "Right in", ""},
    {kOutputLeft, "lv2:OutputPort", "lv2:AudioPort", "out_left", "Left out", ""},
    {kOutputRight, "lv2:OutputPort", "lv2:AudioPort", "out_right", "Right out", ""},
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
