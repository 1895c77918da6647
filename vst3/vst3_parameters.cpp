// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "vst3_parameters.h"

#include "parameter_table.h"

#include <cmath>

namespace corvalith2::vst3binding {

namespace {

// The VST 2.4 module's text fields hold 8 characters; the same texts are shown here.
constexpr int32_t kValueTextLength = 8;
constexpr int32_t kMaxTextFromHost = 127;

const char* bypassText(vst3::ParamValue normalized) {
    return normalized >= 0.5 ? "On" : "Off";
}

// A host's UTF-16 text as ASCII, or false for any other character or a text too long to be
// a value.
bool toAscii(const vst3::TChar* text, char* ascii, int32_t capacity) {
    int32_t length = 0;
    for (; text[length] != 0; ++length) {
        // The + 1 keeps room for the terminator: with a capacity of 128, a text of 127 characters
        // passes, and a longer one is refused rather than cut.
        if (length + 1 >= capacity || text[length] > 0x7F) return false;
        ascii[length] = static_cast<char>(text[length]);
    }
    ascii[length] = 0;
    return true;
}

bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
    }
    // The loop stops where either text ends, so they are equal only if both end there: "On"
    // against "One" leaves a terminator against 'e' and fails.
    return *a == *b;
}

} // namespace

// IDs are unsigned, so one comparison covers the whole range. The bypass ID, 1000, is not a table
// index, which is why callers test for it separately.
bool isTableParameter(vst3::ParamID id) {
    return id < static_cast<vst3::ParamID>(kNumParameters);
}

float storedValue(vst3::ParamValue normalized) {
    if (!std::isfinite(normalized)) return static_cast<float>(normalized);
    if (normalized < 0.0) return 0.0f;
    if (normalized > 1.0) return 1.0f;
    return static_cast<float>(normalized);
}

// A longer text is cut to capacity - 1 characters. capacity must be at least 1, because the
// terminator is written even for an empty text.
void copyToUtf16(const char* text, vst3::TChar* field, int32_t capacity) {
    int32_t i = 0;
    for (; text[i] != 0 && i + 1 < capacity; ++i)
        field[i] = static_cast<vst3::TChar>(static_cast<unsigned char>(text[i]));
    field[i] = 0;
}

// The index just past the table's last entry is the bypass switch. info is cleared first, so
// fields not set below, such as the switch's units, are empty, and a call that returns false
// leaves a cleared record.
bool describeVst3Parameter(int32_t index, vst3::ParameterInfo& info) {
    info = {};
    info.unitId = vst3::kRootUnitId;
    if (index == kNumParameters) {
        info.id = kBypassId;
        copyToUtf16("Bypass", info.title, 128);
        copyToUtf16("Bypass", info.shortTitle, 128);
        info.stepCount = 1;
        info.defaultNormalizedValue = 0.0;
        info.flags = vst3::kCanAutomate | vst3::kIsBypass;
        return true;
    }
    const ParameterDescription* parameter = describeParameter(index);
    if (!parameter) return false;
    info.id = static_cast<vst3::ParamID>(index);
    copyToUtf16(parameter->name, info.title, 128);
    copyToUtf16(parameter->name, info.shortTitle, 128);
    copyToUtf16(parameter->label, info.units, 128);
    info.stepCount = parameter->stepCount;
    info.defaultNormalizedValue = parameter->defaultValue;
    info.flags = vst3::kCanAutomate;
    if (parameter->display == ValueDisplay::ModeLabel) info.flags |= vst3::kIsList;
    return true;
}

bool writeVst3ValueText(vst3::ParamID id, vst3::ParamValue normalized, vst3::String128 text) {
    if (!text) return false;
    // Bypass is answered before the not-a-number test: such a value compares false with 0.5 and
    // shows as Off.
    if (id == kBypassId) {
        copyToUtf16(bypassText(normalized), text, 128);
        return true;
    }
    if (!isTableParameter(id) || std::isnan(normalized)) return false;
    char ascii[kValueTextLength + 1];
    if (!writeValueText(static_cast<int32_t>(id), storedValue(normalized), ascii, kValueTextLength))
        return false;
    copyToUtf16(ascii, text, 128);
    return true;
}

// normalized is written only on success, so the caller's value survives a refused text.
bool vst3ValueFromText(vst3::ParamID id, const vst3::TChar* text, vst3::ParamValue& normalized) {
    char ascii[kMaxTextFromHost + 1];
    if (!text || !toAscii(text, ascii, sizeof ascii)) return false;
    if (id == kBypassId) {
        if (equalsIgnoringCase(ascii, "On") || equalsIgnoringCase(ascii, "1")) {
            normalized = 1.0;
            return true;
        }
        if (equalsIgnoringCase(ascii, "Off") || equalsIgnoringCase(ascii, "0")) {
            normalized = 0.0;
            return true;
        }
        return false;
    }
    float value;
    if (!isTableParameter(id) || !valueFromText(static_cast<int32_t>(id), ascii, value))
        return false;
    normalized = value;
    return true;
}

vst3::ParamValue normalizedToPlain(vst3::ParamID id, vst3::ParamValue normalized) {
    if (id == kBypassId) return normalized >= 0.5 ? 1.0 : 0.0;
    if (id == kDither) {
        // The mode comes from the clamped float that would be stored, not from the host's double,
        // so the plain value agrees with the stored one; the result is then held within the list.
        const int32_t mode = ditherModeFor(storedValue(normalized));
        return mode < 0 ? 0.0 : mode >= kNumOutputModes ? kNumOutputModes - 1 : mode;
    }
    return normalized;
}

vst3::ParamValue plainToNormalized(vst3::ParamID id, vst3::ParamValue plain) {
    if (id == kBypassId) return plain >= 0.5 ? 1.0 : 0.0;
    if (id == kDither) {
        // Step m of the list, m / 5, selects mode m.
        const double steps = kNumOutputModes - 1;
        // Rounds to the nearest step before dividing: a plain 2.4 becomes step 2 and gives 0.4,
        // while 2.5 becomes step 3 and gives 0.6. Steps outside the list go to its ends.
        const double step = std::floor(plain + 0.5);
        return step <= 0.0 ? 0.0 : step >= steps ? 1.0 : step / steps;
    }
    return plain;
}

} // namespace corvalith2::vst3binding
