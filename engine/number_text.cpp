// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace corvalith2 {

void writeNumberText(float value, char* text, int32_t maxLen) {
    if (!text || maxLen <= 0) return;
    const double v = value;
    char buffer[32];
    if (std::isnan(v)) {
        std::snprintf(buffer, sizeof buffer, "NaN");
    } else if ((v < 0.0 && -v > 9999999.0) || v > 99999999.0) {
        std::snprintf(buffer, sizeof buffer, "Huge!");
    } else {
        const bool negative = v < 0.0;
        const double magnitude = negative ? -v : v;
        const double integral = std::floor(magnitude);
        const long long integerPart = static_cast<long long>(integral);
        int used = std::snprintf(buffer, sizeof buffer, "%s%lld", negative ? "-" : "", integerPart);
        // An integer part that fills the field is shown whole, without the point.
        if (used < maxLen) {
            buffer[used++] = '.';
            buffer[used] = 0;
            const int places = std::min(maxLen - used, 8);
            if (places > 0) {
                static constexpr long long powersOfTen[] = {
                    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
                const long long scale = powersOfTen[places];
                // A float's fraction is at most 1 - 2^-24, so the truncated product has at most
                // `places` digits: for eight places it is at most 99999994.
                const long long digits =
                    static_cast<long long>((magnitude - integral) * static_cast<double>(scale));
                std::snprintf(buffer + used, sizeof buffer - used, "%0*lld", places, digits);
            }
        }
    }
    const size_t length = std::min(std::strlen(buffer), static_cast<size_t>(maxLen));
    std::memcpy(text, buffer, length);
    text[length] = 0;
}

} // namespace corvalith2
