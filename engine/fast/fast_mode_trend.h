// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "block_values.h"
#include "engine_state.h"
#include "exact_floor.h"
#include "lane_values.h"
#include "output_mode.h"
#include "slope_sum.h"
#include "trend_rounding.h"

#include <cstdint>

namespace corvalith2 {
namespace fast {

// Modes 0 ("Mulv") and 1 ("Quorvane") in the fast chain: the trend steps of trend_rounding.h on
// both channels in the lanes, the histories as one sliding window (slope_sum.h). Mode 1 adds
// the leaking accumulators.
template <OutputMode mode, Floors floors> class TrendKernel {
    static_assert(mode == kModeMulv || mode == kModeQuorvane);

  public:
    static constexpr bool kAdvancesNoise = false;

    // What the kernel indexes at run time, apart from the values it keeps in registers.
    struct Memory {
        SlidingHistoryLanes history;

        Memory(const EngineState& s, const BlockValues& b)
            : history(s.trend.outHistL, s.trend.outHistR, b.histWindow) {}
    };

    TrendKernel(const EngineState& s, const BlockValues&, Memory& memory)
        : history_(memory.history), leakA_(pairOf(s.trend.leakAL, s.trend.leakAR)),
          leakB_(pairOf(s.trend.leakBL, s.trend.leakBR)),
          leakErr_(pairOf(s.trend.leakErrL, s.trend.leakErrR)), leakFlip_(s.trend.leakFlip) {}

    void reserve(int32_t) {}

    CORVALITH2_ALWAYS_INLINE void step(Pair blend, double& finalL, double& finalR) {
        Pair written;
        if constexpr (mode == kModeMulv) {
            written = mulvStep<floors>(blend, history_);
        } else {
            written = quorvaneStep<floors>(leakFlip_, blend, leakA_, leakB_, leakErr_, history_);
            leakFlip_ = !leakFlip_;
        }
        finalL = leftOf(written);
        finalR = rightOf(written);
    }

    void storeInto(EngineState& s, int32_t) const {
        history_.storeInto(s.trend.outHistL, s.trend.outHistR);
        if constexpr (mode == kModeQuorvane) {
            storeLanes(leakA_, s.trend.leakAL, s.trend.leakAR);
            storeLanes(leakB_, s.trend.leakBL, s.trend.leakBR);
            storeLanes(leakErr_, s.trend.leakErrL, s.trend.leakErrR);
            s.trend.leakFlip = leakFlip_;
        }
    }

  private:
    SlidingHistoryLanes& history_;
    Pair leakA_, leakB_, leakErr_;
    bool leakFlip_;
};

} // namespace fast
} // namespace corvalith2
