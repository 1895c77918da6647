// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

// The parameters as a VST3 host sees them: the seven of the parameter table under their table
// index as ID, and the host's bypass switch. Values are normalized to 0..1; a Dither value
// selects the mode the VST 2.4 module selects for the same stored value.
#include "vst3_audio.h"

#include <cstdint>

namespace corvalith2::vst3binding {

constexpr vst3::ParamID kBypassId = 1000;
// The seven, then the bypass switch.
constexpr int32_t kNumVst3Parameters = 8;

bool isTableParameter(vst3::ParamID id);

// The value stored for a host's normalized value: clamped into 0..1. A not-a-number or
// infinite value stays as it is, and the engine refuses it, as it refuses one from a VST 2.4
// host: the parameter keeps its value.
float storedValue(vst3::ParamValue normalized);

bool describeVst3Parameter(int32_t index, vst3::ParameterInfo& info);

// The display text, the same as the VST 2.4 module's (at most 8 characters).
bool writeVst3ValueText(vst3::ParamID id, vst3::ParamValue normalized, vst3::String128 text);
bool vst3ValueFromText(vst3::ParamID id, const vst3::TChar* text, vst3::ParamValue& normalized);

// Plain values: the number itself for the continuous ones, the mode index 0..5 for Dither, 0
// or 1 for the bypass switch.
vst3::ParamValue normalizedToPlain(vst3::ParamID id, vst3::ParamValue normalized);
vst3::ParamValue plainToNormalized(vst3::ParamID id, vst3::ParamValue plain);

// Copies an ASCII text into a UTF-16 field of `capacity` characters, always terminated.
void copyToUtf16(const char* text, vst3::TChar* field, int32_t capacity);

} // namespace corvalith2::vst3binding
