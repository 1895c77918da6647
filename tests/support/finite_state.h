// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "engine_state.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace finite_state_detail {
struct FiniteVisit {
    bool finite = true;
    void operator()(const double& field) { finite = finite && std::isfinite(field); }
    template <std::size_t n> void operator()(const std::array<double, n>& values) {
        for (const double& v : values)
            (*this)(v);
    }
    template <class Field> void operator()(const Field&) {}
};
} // namespace finite_state_detail

// Whether every double of the state is finite, field by field: the plain form of the engine's
// word-wise check after each call (state_recovery.cpp), which the tests hold it to.
inline bool holdsOnlyFiniteValues(const corvalith2::EngineState& state) {
    finite_state_detail::FiniteVisit visit;
    corvalith2::EngineState::forEachField(visit, state);
    return visit.finite;
}
