// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "benford_quantizer_fast.h"
#include "block_values.h"
#include "engine_state.h"
#include "exact_floor.h"

#include <cstdint>

namespace corvalith2 {
namespace fast {

// Mode 4 ("Zell") in the fast chain: the candidates, the carried error and the written value
// in the lanes, the digits and counts channel by channel (benford_quantizer_fast.h).
template <Floors floors> class BenfordKernel {
  public:
    static constexpr bool kAdvancesNoise = false;

    // The digit counts, which the kernel indexes at run time.
    struct Memory {
        DigitCounts countsL, countsR;

        Memory(const EngineState& s, const BlockValues&)
            : countsL(s.benford.digitCountL), countsR(s.benford.digitCountR) {}
    };

    BenfordKernel(const EngineState& s, const BlockValues&, Memory& memory)
        : countsL_(memory.countsL), countsR_(memory.countsR),
          benfordErr_(pairOf(s.benford.benfordErrL, s.benford.benfordErrR)) {}

    void reserve(int32_t) {}

    CORVALITH2_ALWAYS_INLINE void step(Pair blend, double& finalL, double& finalR) {
        const Pair written = benfordLanes<floors>(blend, countsL_, countsR_, benfordErr_);
        finalL = leftOf(written);
        finalR = rightOf(written);
    }

    void storeInto(EngineState& s, int32_t) const {
        s.benford.digitCountL = countsL_;
        s.benford.digitCountR = countsR_;
        storeLanes(benfordErr_, s.benford.benfordErrL, s.benford.benfordErrR);
    }

  private:
    DigitCounts& countsL_;
    DigitCounts& countsR_;
    Pair benfordErr_;
};

} // namespace fast
} // namespace corvalith2
