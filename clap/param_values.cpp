// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "param_values.h"

#include "output_mode.h"

#include <cmath>

namespace corvalith2::clap {

namespace {

// Held as a double so it can serve directly as a range's maximum: 5.0 for the modes 0 to 5.
constexpr double kLastMode = kNumOutputModes - 1;

bool isModeChoice(const ParameterDescription& parameter) {
    return parameter.display == ValueDisplay::ModeLabel;
}

// Clamped so that the number shown to the host stays inside the range hostRangeOf reports,
// whatever mode number the stored float yields.
double modeNumberOf(float stored) {
    const int32_t mode = ditherModeFor(stored);
    return mode < 0 ? 0.0 : mode > kLastMode ? kLastMode : mode;
}

} // namespace

HostRange hostRangeOf(const ParameterDescription& parameter) {
    if (isModeChoice(parameter)) return {0.0, kLastMode, modeNumberOf(parameter.defaultValue)};
    return {parameter.minimum, parameter.maximum, parameter.defaultValue};
}

double hostValueOf(int32_t index, float stored) {
    const ParameterDescription* parameter = describeParameter(index);
    if (!parameter) return 0.0;
    return isModeChoice(*parameter) ? modeNumberOf(stored) : static_cast<double>(stored);
}

bool storedValueOf(int32_t index, double hostValue, float& stored) {
    const ParameterDescription* parameter = describeParameter(index);
    // NaN must stop here: it fails both comparisons of the clamp below and would reach the
    // rounding and casts. Infinities pass and land on a range end.
    if (!parameter || std::isnan(hostValue)) return false;
    const HostRange range = hostRangeOf(*parameter);
    const double value = hostValue < range.minimum   ? range.minimum
                         : hostValue > range.maximum ? range.maximum
                                                     : hostValue;
    // Rounding after the clamp keeps the cast within the modes: 2.4 gives mode 2, 2.5 mode 3, and
    // 7.0 is already 5.0.
    if (isModeChoice(*parameter))
        stored = ditherValueFor(static_cast<OutputMode>(static_cast<int32_t>(std::lround(value))));
    else
        stored = static_cast<float>(value);
    return true;
}

} // namespace corvalith2::clap
