#include "state_recovery.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace corvalith2 {

namespace {

bool isFinite(double value) {
    return std::isfinite(value);
}

template <std::size_t n> bool isFinite(const std::array<double, n>& values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Flags and noise states have no value that is not finite.
template <class Field> bool isFinite(const Field&) {
    return true;
}

} // namespace

bool holdsOnlyFiniteValues(const EngineState& s) {
    bool finite = true;
    EngineState::forEachField([&finite](const auto& field) { finite = finite && isFinite(field); },
                              s);
    return finite;
}

void restartKeepingNoise(EngineState& state) {
    EngineState fresh;
    fresh.noiseL = state.noiseL;
    fresh.noiseR = state.noiseR;
    state = fresh;
}

} // namespace corvalith2
