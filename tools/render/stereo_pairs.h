// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

// The frames of one or two channels as stereo pairs, for a meter that measures both lanes in
// one pass: two channels as they are, a single one doubled into `scratch`.
inline const double* asPairs(const double* interleaved, int channels, int64_t frames,
                             std::vector<double>& scratch) {
    if (channels == 2) return interleaved;
    scratch.resize(static_cast<size_t>(2 * frames));
    for (int64_t f = 0; f < frames; ++f)
        scratch[size_t(2 * f)] = scratch[size_t(2 * f + 1)] = interleaved[f];
    return scratch.data();
}

} // namespace render
