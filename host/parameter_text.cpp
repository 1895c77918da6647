/*
 * Turns a parameter's index and value into the short texts a host shows. The writers check the
 * index first, because it picks a table entry or decides whether the host's buffer is touched at
 * all.
 */
#include "parameter_text.h"

#include "audioeffect.h"
#include "parameters.h"

#include <cstring>

namespace corvalith2 {

namespace {

constexpr const char* kParameterNames[kNumParameters] = {"Sidepas", "Glue",  "Scope", "Skronk",
                                                         "Girth",   "Drive", "Dither"};
constexpr const char* kDitherModeLabels[] = {"Mulv",    "Quorvane", "Trisell",
                                             "Brevant", "Zell",     "Bypass"};

bool isParameter(int32_t index) {
    return index >= 0 && index < kNumParameters;
}

void copyText(const char* source, char* text) {
    const size_t length = std::strlen(source);
    // Quorvane has 8 characters and still fits whole; a longer text would be cut to leave room for
    // the zero byte.
    const size_t kept = length < kVstMaxParamStrLen ? length : kVstMaxParamStrLen;
    std::memcpy(text, source, kept);
    text[kept] = 0;
}

} // namespace

const char* ditherModeLabel(float dither) {
    const int32_t mode = ditherModeFor(dither);
    if (mode < 0 || mode > 5) return nullptr;
    return kDitherModeLabels[mode];
}

void writeParameterName(int32_t index, char* text) {
    if (isParameter(index)) copyText(kParameterNames[index], text);
}

void writeParameterLabel(int32_t index, char* text) {
    // The empty text is written out so that the host does not show what its buffer held before.
    if (isParameter(index)) text[0] = 0;
}

void writeParameterDisplay(int32_t index, float value, char* text) {
    if (!isParameter(index)) return;
    if (index == kDither) {
        // A value that selects no mode leaves the host's buffer as it was.
        if (const char* label = ditherModeLabel(value)) copyText(label, text);
        return;
    }
    AudioEffect::float2string(value, text, kVstMaxParamStrLen);
}

} // namespace corvalith2
