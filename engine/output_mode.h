#pragma once

#include "int_conversion.h"

#include <cstdint>

namespace corvalith2 {

// The output modes the Dither parameter selects, and the one any other value selects, which
// writes the blended pair unchanged.
enum OutputMode : int32_t {
    kModeMulv = 0,
    kModeQuorvane,
    kModeTrisell,
    kModeBrevant,
    kModeZell,
    kModeBypass,
    kModeUnchanged,
};

constexpr OutputMode kOutputModes[] = {kModeMulv, kModeQuorvane, kModeTrisell,  kModeBrevant,
                                       kModeZell, kModeBypass,   kModeUnchanged};

// Modes 0 to 5 each start at dither = m / 5.999; other values select none (kModeUnchanged).
inline int32_t ditherModeFor(double dither) {
    return truncateToInt32(dither * 5.999);
}

inline OutputMode outputModeOf(int32_t ditherMode) {
    return ditherMode >= kModeMulv && ditherMode <= kModeBypass
               ? static_cast<OutputMode>(ditherMode)
               : kModeUnchanged;
}

// A Dither value that selects the mode: the middle of its range, 1.0 for Bypass (the default)
// and 1.5 for kModeUnchanged.
inline float ditherValueFor(OutputMode mode) {
    if (mode == kModeBypass) return 1.0f;
    if (mode == kModeUnchanged) return 1.5f;
    return static_cast<float>((mode + 0.5) / 5.999);
}

// Form<Sample, mode>::run(args...) for the mode that ditherMode selects: one block of either
// form of the chain, returning what the form returns.
template <class Sample, template <class, OutputMode> class Form, class... Args>
auto runBlockInMode(int32_t ditherMode, Args&&... args) {
    switch (outputModeOf(ditherMode)) {
    case kModeMulv:
        return Form<Sample, kModeMulv>::run(args...);
    case kModeQuorvane:
        return Form<Sample, kModeQuorvane>::run(args...);
    case kModeTrisell:
        return Form<Sample, kModeTrisell>::run(args...);
    case kModeBrevant:
        return Form<Sample, kModeBrevant>::run(args...);
    case kModeZell:
        return Form<Sample, kModeZell>::run(args...);
    case kModeBypass:
        return Form<Sample, kModeBypass>::run(args...);
    case kModeUnchanged:
        break;
    }
    return Form<Sample, kModeUnchanged>::run(args...);
}

// The mode's name in test and benchmark case names.
inline const char* outputModeName(OutputMode mode) {
    static const char* const kNames[] = {"mode0", "mode1", "mode2",    "mode3",
                                         "mode4", "mode5", "unchanged"};
    return kNames[mode];
}

} // namespace corvalith2
