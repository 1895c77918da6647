// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "parameters.h"

#include "parameter_table.h"

#include <cmath>

namespace corvalith2 {

ParameterSet::ParameterSet() {
    for (int32_t i = 0; i < kNumParameters; ++i)
        values_[i].store(kParameterTable[i].defaultValue, std::memory_order_relaxed);
}

ParameterSet& ParameterSet::operator=(const ParameterSet& other) {
    for (int32_t i = 0; i < kNumParameters; ++i)
        values_[i].store(other.values_[i].load(std::memory_order_relaxed),
                         std::memory_order_relaxed);
    return *this;
}

float ParameterSet::get(int32_t index) const {
    if (index < 0 || index >= kNumParameters) return 0.0f;
    return values_[index].load(std::memory_order_relaxed);
}

void ParameterSet::set(int32_t index, float value) {
    // A not-a-number or infinite value would make every output sample not-a-number for as long
    // as it stayed; the parameter keeps the value it had.
    if (index < 0 || index >= kNumParameters || !std::isfinite(value)) return;
    values_[index].store(value, std::memory_order_relaxed);
}

} // namespace corvalith2
