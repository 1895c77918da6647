// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "clap_abi.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace vsthost {

// How one CLAP parameter's value and its value in 0..1 on the VST 2.4 side stand for each
// other. A continuous value is spread over its range. A stepped one's choice m of N + 1 is
// taken from m / (N + 0.999) on and stored as the middle of that range, the last choice as 1:
// the values our VST 2.4 module gives its Dither modes.
struct ParameterMap {
    clap_id id = kClapInvalidId;
    std::string name;
    double minimum = 0.0, maximum = 1.0;
    int32_t steps = 0; // choices after the first, 0 for a continuous value

    double span() const { return (steps * 1000.0 + 999.0) / 1000.0; } // N + 0.999, rounded once

    double hostValueOf(float value) const {
        if (steps == 0) return minimum + value * (maximum - minimum);
        const double choice = std::trunc(static_cast<double>(value) * span());
        return minimum + (choice < 0.0 ? 0.0 : choice > steps ? steps : choice);
    }
    float valueOf(double hostValue) const {
        if (steps == 0)
            return maximum > minimum
                       ? static_cast<float>((hostValue - minimum) / (maximum - minimum))
                       : 0.0f;
        const double choice = std::round(hostValue - minimum);
        if (!(choice < steps)) return 1.0f;
        return static_cast<float>((choice < 0.0 ? 0.5 : choice + 0.5) / span());
    }
};

} // namespace vsthost
