// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "parameter_settings.h"

#include "suggestion.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace render {

namespace {

constexpr int kLabelScanSteps = 1000;
// A first look at every 40th step: a parameter that shows a number at each of them is taken to
// have no labels, which spares the full scan of every numeric parameter.
constexpr int kFirstLookStride = 40;

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The casts keep bytes above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole text has to be a number: 0.5 passes, while 440 Hz leaves characters over and
    // fails. strtod also reads inf and nan, which isfinite turns away, so a display showing one of
    // them counts as a word.
    return end == text.c_str() + text.size() && std::isfinite(value);
}

std::string validNames(const vsthost::PluginInstance& plugin) {
    std::string names;
    for (int32_t i = 0; i < plugin.numParameters(); ++i)
        names += (i ? ", " : "") + plugin.parameterName(i);
    return "valid names: " + (names.empty() ? std::string("none") : names) +
           ", each with a value in 0..1";
}

} // namespace

std::string labelList(const std::vector<ValueLabel>& labels) {
    std::string list;
    for (const ValueLabel& label : labels)
        list += (list.empty() ? "" : ", ") + label.text;
    return list;
}

// The display text at the value, if it is a word rather than a number; empty otherwise.
std::string labelAt(const vsthost::PluginInstance& plugin, int32_t index, float value) {
    // Leaves the parameter at value; whoever scans with this has to save and restore the setting,
    // as valueLabels() does.
    plugin.setParameter(index, value);
    const std::string text = trimmed(plugin.parameterDisplay(index));
    double number;
    return parseNumber(text, number) ? std::string() : text;
}

bool showsLabels(const vsthost::PluginInstance& plugin, int32_t index) {
    bool found = false;
    // Tries steps 0, 40, 80 and so on up to 1000, 26 at most, and stops at the first word.
    for (int step = 0; step <= kLabelScanSteps && !found; step += kFirstLookStride)
        found = !labelAt(plugin, index, static_cast<float>(step) / kLabelScanSteps).empty();
    return found;
}

std::vector<ValueLabel> valueLabels(const vsthost::PluginInstance& plugin, int32_t index) {
    // Read before showsLabels(), which already moves the parameter.
    const float original = plugin.getParameter(index);
    std::vector<ValueLabel> labels;
    // With -1 the loop below runs zero times, so a numeric parameter still reaches the line that
    // restores its value.
    const int lastStep = showsLabels(plugin, index) ? kLabelScanSteps : -1;
    for (int step = 0; step <= lastStep; ++step) {
        const float value = static_cast<float>(step) / kLabelScanSteps;
        const std::string text = labelAt(plugin, index, value);
        if (text.empty()) continue;
        // Extends the last range if the step just before showed the same text. The exact
        // comparison works because both sides come from the same division. With Off at steps 0 to
        // 499 and On from 500, the result is Off 0..0.499 and On 0.5..1; a text that returns after
        // a gap gets a second entry.
        if (!labels.empty() && labels.back().text == text &&
            labels.back().high == static_cast<float>(step - 1) / kLabelScanSteps)
            labels.back().high = value;
        else
            labels.push_back({text, value, value});
    }
    plugin.setParameter(index, original);
    return labels;
}

bool resolveSetting(const vsthost::PluginInstance& plugin, const std::string& text,
                    ParameterSetting& setting, std::string& error) {
    // Splits at the first equals sign, so A=B=1 gives the name A and the value text B=1.
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
        error = "--set " + text + ": expected NAME=VALUE (" + validNames(plugin) + ")";
        return false;
    }
    const std::string name = trimmed(text.substr(0, equals));
    const std::string valueText = trimmed(text.substr(equals + 1));
    int32_t index = -1;
    // The first matching parameter wins where several names differ in case alone.
    for (int32_t i = 0; i < plugin.numParameters() && index < 0; ++i)
        if (equalIgnoringCase(trimmed(plugin.parameterName(i)), name)) index = i;
    if (index < 0) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < plugin.numParameters(); ++i)
            names.push_back(trimmed(plugin.parameterName(i)));
        const std::string suggestion = closestMatch(name, names);
        error = "--set " + text + ": unknown parameter '" + name + "'" +
                (suggestion.empty() ? " (" + validNames(plugin) + ")"
                                    : " (did you mean " + suggestion + "?)");
        return false;
    }
    const std::string parameterName = plugin.parameterName(index);

    double number;
    // A number is tried first, because finding the labels can take over a thousand display reads.
    if (parseNumber(valueText, number)) {
        if (number < 0.0 || number > 1.0) {
            error = "--set " + text + ": " + valueText + " is outside 0..1 (" + validNames(plugin) +
                    ")";
            return false;
        }
        // strtof rounds the text once, straight to the float the plug-in stores.
        setting = {index, std::strtof(valueText.c_str(), nullptr)};
        return true;
    }

    const std::vector<ValueLabel> labels = valueLabels(plugin, index);
    for (const ValueLabel& label : labels) {
        // Where a label has several ranges, the lowest one is used, since the scan lists them in
        // rising order.
        if (!equalIgnoringCase(label.text, valueText)) continue;
        const float original = plugin.getParameter(index);
        // The middle may lie between two scanned steps: for the range 0.333..0.334 it is 0.3335,
        // which the scan did not look at. So the plug-in is asked once more, and its own value is
        // put back before the answer is judged.
        plugin.setParameter(index, label.middle());
        const bool shown = trimmed(plugin.parameterDisplay(index)) == label.text;
        plugin.setParameter(index, original);
        if (!shown) {
            error = "--set " + text + ": the plug-in does not show " + label.text +
                    " for the value " + std::to_string(label.middle());
            return false;
        }
        setting = {index, label.middle()};
        return true;
    }
    error = "--set " + text + ": " + parameterName + " takes a number in 0..1" +
            (labels.empty() ? std::string() : " or one of " + labelList(labels));
    return false;
}

} // namespace render
