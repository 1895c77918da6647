// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace corvalith2 {

// A value's number text of at most maxLength characters, followed by a zero byte: the sign,
// the integer part, a point and as many truncated fraction digits as fit ("0.699999" for a
// value set as 0.7). "Huge!" beyond the widths that fit, "NaN" for not-a-number.
void writeNumberText(float value, char* text, int32_t maxLength);

} // namespace corvalith2
