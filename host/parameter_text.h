// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace corvalith2 {

// Host texts hold at most 8 characters and a zero byte. Every function writes nothing for an
// index outside 0 to 6.
void writeParameterName(int32_t index, char* text);
void writeParameterLabel(int32_t index, char* text);
void writeParameterDisplay(int32_t index, float value, char* text);

} // namespace corvalith2
