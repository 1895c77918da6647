// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "plugin_host.h"

#include <string>
#include <vector>

namespace render {

// A display text that is a word rather than a number, and the values that show it.
struct ValueLabel {
    std::string text;
    float low, high;
    float middle() const { return static_cast<float>((double(low) + double(high)) / 2.0); }
};

// The labels a parameter shows across 0..1, found by stepping through the range and reading
// the plug-in's display text. The parameter's value is restored afterwards.
std::vector<ValueLabel> valueLabels(const vsthost::PluginInstance& plugin, int32_t index);

struct ParameterSetting {
    int32_t index;
    float value;
};

// Turns NAME=VALUE into a setting. Names match the plug-in's parameter names without regard to
// case; VALUE is a number in 0..1 or one of the parameter's labels. False with a message that
// lists what is valid otherwise.
bool resolveSetting(const vsthost::PluginInstance& plugin, const std::string& text,
                    ParameterSetting& setting, std::string& error);

// "Mulv, Quorvane, ..." for a list of labels.
std::string labelList(const std::vector<ValueLabel>& labels);

} // namespace render
