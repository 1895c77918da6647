// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "block_values.h"
#include "engine_state.h"
#include "float_dither.h"

#include <cstdint>

namespace corvalith2 {
namespace fast {

// Mode 5 ("Bypass") in the fast chain: FloatDither's fast step channel by channel. It advances
// the noise the input guard reads.
template <class Sample> class FloatDitherKernel {
  public:
    static constexpr bool kAdvancesNoise = true;
    // One step a frame, whatever the signal.
    static constexpr bool kNoiseKnownAhead = true;

    struct Memory {
        Memory(const EngineState&, const BlockValues&) {}
    };

    FloatDitherKernel(const EngineState& s, const BlockValues&, Memory&)
        : noiseL_(s.noiseL), noiseR_(s.noiseR) {}

    void reserve(int32_t) {}

    void noiseInto(uint32_t& noiseL, uint32_t& noiseR) const {
        noiseL = noiseL_;
        noiseR = noiseR_;
    }

    CORVALITH2_ALWAYS_INLINE void step(Pair blend, double& finalL, double& finalR) {
        finalL = FloatDither<Sample>::stepChannelFast(leftOf(blend), noiseL_);
        finalR = FloatDither<Sample>::stepChannelFast(rightOf(blend), noiseR_);
    }

    void storeInto(EngineState& s, int32_t) const { noiseInto(s.noiseL, s.noiseR); }

  private:
    uint32_t noiseL_, noiseR_;
};

// Any other Dither value: the blends are written unchanged.
class UnchangedKernel {
  public:
    static constexpr bool kAdvancesNoise = false;

    struct Memory {
        Memory(const EngineState&, const BlockValues&) {}
    };

    UnchangedKernel(const EngineState&, const BlockValues&, Memory&) {}
    void reserve(int32_t) {}

    CORVALITH2_ALWAYS_INLINE void step(Pair blend, double& finalL, double& finalR) {
        finalL = leftOf(blend);
        finalR = rightOf(blend);
    }

    void storeInto(EngineState&, int32_t) const {}
};

} // namespace fast
} // namespace corvalith2
