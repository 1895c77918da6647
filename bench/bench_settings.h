// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

// What the chain benchmark and the recorder of its library calls share: the settings, the
// signal, the buffers, and how a processing call is made.
#include "block_values.h"
#include "control_settings.h"
#include "engine.h"
#include "music_signal.h"
#include "parameters.h"

#include <cstdint>
#include <string>
#include <vector>

using corvalith2::Engine;

constexpr double kSignalSeconds = 2.0;
constexpr int32_t kBlockFrames = 512;
// Hosts split their blocks at automation points, live tracking runs short buffers, and
// lv2apply calls the LV2 build one frame at a time: each call's own cost must stay small.
constexpr int32_t kCallSizes[] = {1, 16, 64, 512};

// The six controls as the tests set them (tests/support/control_settings.h).
using Settings = ControlSettings;
inline constexpr Settings kDefaultSettings = kDefaultControls;
inline constexpr Settings kAllActive = kAllActiveControls;

inline const MusicSignal& signalAt(double rate) {
    static const MusicSignal at44100(44100.0, static_cast<size_t>(44100.0 * kSignalSeconds));
    static const MusicSignal at192000(192000.0, static_cast<size_t>(192000.0 * kSignalSeconds));
    return rate < 100000.0 ? at44100 : at192000;
}

inline corvalith2::BlockValues blockValuesFor(const Settings& s, double dither, float rate) {
    return corvalith2::BlockValues::compute(rate, parameterValuesOf(s, dither));
}

template <class Sample> struct Buffers {
    std::vector<Sample> inL, inR, outL, outR;
    explicit Buffers(const MusicSignal& s)
        : inL(s.left.begin(), s.left.end()), inR(s.right.begin(), s.right.end()),
          outL(s.left.size()), outR(s.left.size()) {}
};

template <class Sample>
void process(Engine& engine, const Sample* const* in, Sample* const* out, int32_t frames,
             float rate) {
    if constexpr (sizeof(Sample) == sizeof(float))
        engine.processReplacing(in, out, frames, rate);
    else
        engine.processDoubleReplacing(in, out, frames, rate);
}

// The recorded calls' file for the settings and rate, in the folder scripts/bench gives.
inline std::string requiredCallsName(const std::string& settings, float rate) {
    return settings + "-" + std::to_string(static_cast<int>(rate)) + ".calls";
}
