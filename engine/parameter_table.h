// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "output_modes.h"
#include "parameters.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvalith2 {

// How a parameter's value is shown: as a number, or as the label of the output mode it selects.
enum class ValueDisplay { Number, ModeLabel };

// Everything a plug-in format needs to present one parameter. Every binding reads this table,
// so a parameter is described here once.
struct ParameterDescription {
    ParameterIndex index;
    const char* name;   // shown by hosts
    const char* symbol; // a stable identifier for formats that need one; hosts save by it
    const char* label;  // the unit, empty for all seven
    float defaultValue;
    float minimum;
    float maximum;
    ValueDisplay display;
    // 0 for a continuous value; for a stepped one the number of steps between its choices.
    int32_t stepCount;
};

// The output modes' labels, in the order Dither selects them (each from its mode's header).
inline constexpr std::array<const char*, kNumOutputModes> kOutputModeLabels = kModeLabels;

inline constexpr std::array<ParameterDescription, kNumParameters> kParameterTable = {{
    {kSidepas, "Sidepas", "sidepas", "", 0.0f, 0.0f, 1.0f, ValueDisplay::Number, 0},
    {kGlue, "Glue", "glue", "", 0.0f, 0.0f, 1.0f, ValueDisplay::Number, 0},
    {kScope, "Scope", "scope", "", 0.5f, 0.0f, 1.0f, ValueDisplay::Number, 0},
    {kSkronk, "Skronk", "skronk", "", 0.5f, 0.0f, 1.0f, ValueDisplay::Number, 0},
    {kGirth, "Girth", "girth", "", 0.5f, 0.0f, 1.0f, ValueDisplay::Number, 0},
    {kDrive, "Drive", "drive", "", 0.5f, 0.0f, 1.0f, ValueDisplay::Number, 0},
    {kDither, "Dither", "dither", "", 1.0f, 0.0f, 1.0f, ValueDisplay::ModeLabel,
     kNumOutputModes - 1},
}};

constexpr bool describesItsIndex() {
    for (size_t i = 0; i < kParameterTable.size(); ++i)
        if (kParameterTable[i].index != static_cast<ParameterIndex>(i)) return false;
    return true;
}
static_assert(describesItsIndex(),
              "kParameterTable lists every ParameterIndex, in index order, one entry each");

constexpr bool describesEveryParameterWhole() {
    for (const ParameterDescription& parameter : kParameterTable)
        if (!parameter.name || !*parameter.name || !parameter.symbol || !*parameter.symbol ||
            !parameter.label || !(parameter.minimum <= parameter.defaultValue) ||
            !(parameter.defaultValue <= parameter.maximum))
            return false;
    return true;
}
static_assert(describesEveryParameterWhole(),
              "every parameter has a name, a symbol, a label and a default inside its range");

inline const ParameterDescription* describeParameter(int32_t index) {
    return index >= 0 && index < kNumParameters ? &kParameterTable[index] : nullptr;
}

// The label of the output mode a Dither value selects, or null when it selects none.
const char* outputModeLabel(float dither);

// The display text of a value, as every binding shows it: a number of at most maxLength
// characters (the truncated decimal digits), or the mode's label. Writes at most maxLength
// characters and a zero byte; returns false and writes nothing for an index outside the table
// or a Dither value that selects no mode.
bool writeValueText(int32_t index, float value, char* text, int32_t maxLength);

// The value a text stands for: a number in the parameter's range or, for Dither, a mode's label
// in any case (giving the value that selects the middle of that mode's range, 1.0 for Bypass).
// A number's value shows that number's text again. Returns false, leaving value alone, for a
// text that is neither.
bool valueFromText(int32_t index, const char* text, float& value);

} // namespace corvalith2
