// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

// The quantizing modes' step, written here once for the tests rather than read from the
// engine, so that a wrong constant there fails them.
constexpr double kStepsPerUnit = 8388608.0;              // one unit is 2^23 steps of 24-bit audio
constexpr double kUnitsPerStep = 1.1920928955078125e-07; // 2^-23

// The blend value that scales to exactly `steps`.
inline double blendFor(double steps) {
    return steps / kStepsPerUnit;
}
