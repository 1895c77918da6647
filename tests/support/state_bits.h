// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "engine_state.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// The raw bits of a double or a float.
inline uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
inline uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Every field of an engine state in declaration order, handed to `visit` as a reference into
// the state (a const one for a const state): each double, each array of doubles whole, each
// flag and each noise generator state. The list is the engine's own (EngineState::forEachField).
template <class Visit, class State> void forEachStateField(Visit&& visit, State& s) {
    corvalith2::EngineState::forEachField(visit, s);
}

// Every field of an engine state as raw bits, in declaration order, so that two states can be
// compared bit for bit (a memcmp of the struct would also compare its padding). Every
// not-a-number counts as one: IEEE-754 leaves open which operand's payload and sign an
// operation passes on, and for commutative operations the compiler picks the operand order.
struct StateBits {
    std::vector<uint64_t> bits;

    void operator()(double v) {
        if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
        bits.push_back(bitsOf(v));
    }
    template <std::size_t n> void operator()(const std::array<double, n>& values) {
        for (double v : values)
            (*this)(v);
    }
    void operator()(bool flag) { bits.push_back(flag); }
    void operator()(uint32_t noise) { bits.push_back(noise); }
};

inline std::vector<uint64_t> stateBits(const corvalith2::EngineState& s) {
    StateBits dump;
    forEachStateField(dump, s);
    return dump.bits;
}
