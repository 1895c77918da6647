// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "parameter_table.h"

#include "number_text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace corvalith2 {

namespace {

void copyText(const char* source, char* text, int32_t maxLength) {
    const size_t length = std::strlen(source);
    const size_t kept = length < static_cast<size_t>(maxLength) ? length : maxLength;
    std::memcpy(text, source, kept);
    text[kept] = 0;
}

// Whether the text is the label in any case, with nothing but white space after it.
bool namesLabel(const char* text, const char* label) {
    for (; *text && *label; ++text, ++label)
        if (std::tolower(static_cast<unsigned char>(*text)) !=
            std::tolower(static_cast<unsigned char>(*label)))
            return false;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    return !*text && !*label;
}

} // namespace

const char* outputModeLabel(float dither) {
    const int32_t mode = ditherModeFor(dither);
    if (mode < 0 || mode >= kNumOutputModes) return nullptr;
    return kOutputModeLabels[mode];
}

bool writeValueText(int32_t index, float value, char* text, int32_t maxLength) {
    const ParameterDescription* parameter = describeParameter(index);
    if (!parameter || !text || maxLength <= 0) return false;
    if (parameter->display == ValueDisplay::ModeLabel) {
        const char* label = outputModeLabel(value);
        if (!label) return false;
        copyText(label, text, maxLength);
        return true;
    }
    writeNumberText(value, text, maxLength);
    return true;
}

bool valueFromText(int32_t index, const char* text, float& value) {
    const ParameterDescription* parameter = describeParameter(index);
    if (!parameter || !text) return false;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (parameter->display == ValueDisplay::ModeLabel) {
        for (int32_t mode = 0; mode < kNumOutputModes; ++mode) {
            if (namesLabel(text, kOutputModeLabels[mode])) {
                value = ditherValueFor(static_cast<OutputMode>(mode));
                return true;
            }
        }
    }
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    if (end == text) return false;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (*end || !std::isfinite(number) || number < parameter->minimum ||
        number > parameter->maximum)
        return false;
    // The nearest float may lie just inside the number, towards zero, where the truncated digits
    // of its text end one lower ("0.699999" reads as a float that shows "0.699998"): the float
    // just beyond shows the text it was read from.
    float nearest = static_cast<float>(number);
    if (std::fabs(static_cast<double>(nearest)) < std::fabs(number))
        nearest = std::nextafter(nearest, number < 0.0 ? -HUGE_VALF : HUGE_VALF);
    value = std::fmin(std::fmax(nearest, parameter->minimum), parameter->maximum);
    return true;
}

} // namespace corvalith2
