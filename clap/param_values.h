// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "parameter_table.h"

#include <cstdint>

namespace corvalith2::clap {

// What a CLAP host sees of a parameter. The six continuous ones show their stored value; Dither
// is stepped over the modes' numbers 0 to 5, each standing for the stored value the other
// builds give that mode (ditherValueFor), so every build stores and saves the same floats.
struct HostRange {
    double minimum;
    double maximum;
    double defaultValue;
};

HostRange hostRangeOf(const ParameterDescription& parameter);

// The host's value of a stored one: the value itself, or the number of the mode it selects.
double hostValueOf(int32_t index, float stored);

// The stored value a host's value sets: clamped into the host's range, Dither's rounded to the
// nearest mode. False, leaving stored alone, for an unknown index or a value that is not a
// number.
bool storedValueOf(int32_t index, double hostValue, float& stored);

// The same display texts as the other builds show: at most this many characters.
inline constexpr int32_t kValueTextLength = 8;

} // namespace corvalith2::clap
