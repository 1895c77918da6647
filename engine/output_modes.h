// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

// Every mode's parts, and the tables read from them.
#include "modes/brevant.h"
#include "modes/bypass.h"
#include "modes/mulv.h"
#include "modes/quorvane.h"
#include "modes/trisell.h"
#include "modes/unchanged.h"
#include "modes/zell.h"
#include "output_mode.h"

#include <array>
#include <cstddef>
#include <utility>

namespace corvalith2 {

namespace detail {
template <std::size_t... m>
constexpr std::array<const char*, sizeof...(m)> modeLabels(std::index_sequence<m...>) {
    return {OutputModeParts<static_cast<OutputMode>(m)>::kLabel...};
}
template <std::size_t... m>
constexpr std::array<const char*, sizeof...(m)> modeNames(std::index_sequence<m...>) {
    return {OutputModeParts<static_cast<OutputMode>(m)>::kName...};
}
} // namespace detail

// The labels hosts show for the modes Dither selects, in its order.
inline constexpr std::array<const char*, kNumOutputModes> kModeLabels =
    detail::modeLabels(std::make_index_sequence<kNumOutputModes>{});

// The mode's name in test and benchmark case names and in the recorded digests.
inline const char* outputModeName(OutputMode mode) {
    static constexpr std::array<const char*, kNumChainModes> kNames =
        detail::modeNames(std::make_index_sequence<kNumChainModes>{});
    return kNames[mode];
}

} // namespace corvalith2
