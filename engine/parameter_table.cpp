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

bool equalIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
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
            if (equalIgnoringCase(text, kOutputModeLabels[mode])) {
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
    value = static_cast<float>(number);
    return true;
}

} // namespace corvalith2
