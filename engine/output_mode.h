// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "int_conversion.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace corvalith2 {

// The output modes, in the order the Dither parameter selects them, and last the one any other
// value selects, which writes the blended pair unchanged. This is the list: each mode's parts
// (its name, its label, its state, its literal step and its fast kernel) are one header in
// modes/, a specialisation of OutputModeParts, and the dispatch, the names and labels, the
// state check and the tests' and benchmarks' tables all walk the list. A mode listed here
// without its header, or a header for a mode not listed, does not compile.
enum OutputMode : int32_t {
    kModeMulv = 0,
    kModeQuorvane,
    kModeTrisell,
    kModeBrevant,
    kModeZell,
    kModeBypass,
    kModeUnchanged,
};

// The modes Dither selects; kModeUnchanged comes after them.
inline constexpr int32_t kNumOutputModes = kModeUnchanged;
// Every mode the chain runs in, kModeUnchanged last.
inline constexpr int32_t kNumChainModes = kModeUnchanged + 1;

// The floors the fast chain's kernels use (exact_floor.h).
enum class Floors;

// The parts of a mode (see modes/): defined for each mode of the list, for nothing else.
template <OutputMode mode> struct OutputModeParts;

namespace detail {
template <std::size_t... m>
constexpr std::array<OutputMode, sizeof...(m)> listedModes(std::index_sequence<m...>) {
    return {static_cast<OutputMode>(m)...};
}
} // namespace detail

inline constexpr std::array<OutputMode, kNumChainModes> kOutputModes =
    detail::listedModes(std::make_index_sequence<kNumChainModes>{});

// Modes 0 to 5 each start at dither = m / 5.999; other values select none (kModeUnchanged).
static_assert(kNumOutputModes == 6,
              "Dither's mapping, trunc(value * 5.999), selects six modes: a mode added to the "
              "list needs its range of Dither values here and in ditherValueFor");
inline int32_t ditherModeFor(double dither) {
    return truncateToInt32(dither * 5.999);
}

inline OutputMode outputModeOf(int32_t ditherMode) {
    return ditherMode >= 0 && ditherMode < kNumOutputModes ? static_cast<OutputMode>(ditherMode)
                                                           : kModeUnchanged;
}

// A Dither value that selects the mode: the middle of its range, 1.0 for Bypass (the default)
// and 1.5 for kModeUnchanged.
inline float ditherValueFor(OutputMode mode) {
    if (mode == kModeBypass) return 1.0f;
    if (mode == kModeUnchanged) return 1.5f;
    return static_cast<float>((mode + 0.5) / 5.999);
}

namespace detail {
template <class Sample, template <class, OutputMode> class Form, std::size_t... m, class... Args>
auto runInMode(OutputMode mode, std::index_sequence<m...>, Args&... args) {
    using Result = decltype(Form<Sample, kModeUnchanged>::run(args...));
    if constexpr (std::is_void_v<Result>) {
        (void)((mode == static_cast<OutputMode>(m) &&
                (Form<Sample, static_cast<OutputMode>(m)>::run(args...), true)) ||
               ...);
    } else {
        Result result{};
        (void)((mode == static_cast<OutputMode>(m) &&
                (result = Form<Sample, static_cast<OutputMode>(m)>::run(args...), true)) ||
               ...);
        return result;
    }
}
} // namespace detail

// Form<Sample, mode>::run(args...) for the mode that ditherMode selects: one block of either
// form of the chain, returning what the form returns.
template <class Sample, template <class, OutputMode> class Form, class... Args>
auto runBlockInMode(int32_t ditherMode, Args&&... args) {
    return detail::runInMode<Sample, Form>(outputModeOf(ditherMode),
                                           std::make_index_sequence<kNumChainModes>{}, args...);
}

} // namespace corvalith2
