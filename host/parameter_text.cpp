// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "parameter_text.h"

#include "aeffect.h"
#include "parameter_table.h"

#include <cstring>

namespace corvalith2 {

namespace {

void copyText(const char* source, char* text) {
    const size_t length = std::strlen(source);
    // With the limit of 8 characters, a 10-character source keeps its first 8 and the zero goes to
    // text[8], so the buffer needs nine bytes.
    const size_t kept = length < kVstMaxParamStrLen ? length : kVstMaxParamStrLen;
    std::memcpy(text, source, kept);
    text[kept] = 0;
}

} // namespace

void writeParameterName(int32_t index, char* text) {
    // A null description skips the copy, leaving the caller's buffer exactly as it was, without
    // even a terminator written.
    if (const ParameterDescription* parameter = describeParameter(index))
        copyText(parameter->name, text);
}

void writeParameterLabel(int32_t index, char* text) {
    if (const ParameterDescription* parameter = describeParameter(index))
        copyText(parameter->label, text);
}

void writeParameterDisplay(int32_t index, float value, char* text) {
    writeValueText(index, value, text, kVstMaxParamStrLen);
}

} // namespace corvalith2
