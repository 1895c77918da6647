// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "int_conversion.h"
#include "output_mode.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace corvalith2 {

enum ParameterIndex : int32_t {
    kSidepas = 0,
    kGlue,
    kScope,
    kSkronk,
    kGirth,
    kDrive,
    kDither,
    kNumParameters,
};

// The values one processing call works with, widened to double once at its start.
struct ParameterValues {
    double sidepas;
    double glue;
    double scope;
    double skronk;
    double girth;
    double drive;
    double dither;
};

// The seven host-visible values. Host threads set and read them while the audio thread
// processes: each is one lock-free 32-bit atomic, so a change lands whole and is picked up by
// the next processing call.
class ParameterSet {
  public:
    // Each value starts at its default (parameter_table.h).
    ParameterSet();
    // Copies take each value whole; an engine can be copied to compare two futures.
    ParameterSet(const ParameterSet& other) { *this = other; }
    ParameterSet& operator=(const ParameterSet& other);

    // Out-of-range indices read 0.0 and write nothing; a not-a-number or infinite value is
    // not stored.
    float get(int32_t index) const;
    void set(int32_t index, float value);

    // One value as it stands, for an index known to be in range.
    float value(ParameterIndex index) const {
        return values_[index].load(std::memory_order_relaxed);
    }

  private:
    std::array<std::atomic<float>, kNumParameters> values_;
};

static_assert(std::atomic<float>::is_always_lock_free, "parameter values must be lock-free");

} // namespace corvalith2
