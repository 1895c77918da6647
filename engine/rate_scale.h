// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

namespace corvalith2 {

// The double closest to 1/44100.
constexpr double kInverseReferenceRate = 2.2675736961451248e-05;

// The sample rate as a multiple of 44.1 kHz, from which every rate-dependent value derives.
constexpr double rateScaleFor(float sampleRate) {
    return static_cast<double>(sampleRate) * kInverseReferenceRate;
}

} // namespace corvalith2
