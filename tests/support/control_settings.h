// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "engine.h"
#include "parameters.h"

// The six shaping controls (every parameter but Dither), as the tests and benchmarks set them.
struct ControlSettings {
    const char* name;
    float sidepas, glue, scope, skronk, girth, drive;
};

inline constexpr ControlSettings kDefaultControls = {"default", 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f};
// Every stage away from its neutral value.
inline constexpr ControlSettings kAllActiveControls = {"allActive", 0.4f,  0.6f, 0.7f,
                                                       0.3f,        0.65f, 0.6f};

inline void applySettings(corvalith2::Engine& engine, const ControlSettings& s, float dither) {
    engine.setParameter(corvalith2::kSidepas, s.sidepas);
    engine.setParameter(corvalith2::kGlue, s.glue);
    engine.setParameter(corvalith2::kScope, s.scope);
    engine.setParameter(corvalith2::kSkronk, s.skronk);
    engine.setParameter(corvalith2::kGirth, s.girth);
    engine.setParameter(corvalith2::kDrive, s.drive);
    engine.setParameter(corvalith2::kDither, dither);
}

// The values one processing call works with, widened as the engine widens them.
inline corvalith2::ParameterValues parameterValuesOf(const ControlSettings& s, double dither) {
    return {s.sidepas, s.glue, s.scope, s.skronk, s.girth, s.drive, dither};
}
