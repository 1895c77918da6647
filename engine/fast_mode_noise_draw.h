#pragma once

#include "block_values.h"
#include "engine_state.h"
#include "exact_floor.h"
#include "fast_passes.h"
#include "noise_draw_fast.h"
#include "output_mode.h"

#include <cstdint>

namespace corvalith2 {
namespace fast {

// Modes 2 ("Trisell") and 3 ("Brevant") in the fast chain: their draws picked from noise
// states generated ahead (noise_draw_fast.h), reserved before each run's outputs. They advance
// the noise the input guard reads.
template <OutputMode mode, Floors floors> class NoiseDrawKernel {
    static_assert(mode == kModeTrisell || mode == kModeBrevant);
    static constexpr NoiseDrawKind kKind =
        mode == kModeTrisell ? NoiseDrawKind::trisell : NoiseDrawKind::brevant;
    using Ahead = NoiseAhead<kKind, kMaxLeftAdvance * kRunFrames + 2>;

  public:
    static constexpr bool kAdvancesNoise = true;

    // The states ahead, which the kernel indexes at run time.
    struct Memory {
        Ahead left, right;

        Memory(const EngineState& s, const BlockValues&) : left(s.noiseL), right(s.noiseR) {
            if constexpr (kKind == NoiseDrawKind::brevant) {
                left.setCurrentDraw(left.currentUnit() - s.noiseDraw.prevDrawL);
                right.setCurrentDraw(right.currentUnit() - s.noiseDraw.prevDrawR);
            }
        }
    };

    NoiseDrawKernel(const EngineState&, const BlockValues&, Memory& memory)
        : left_(memory.left), right_(memory.right) {}

    // Before `frames` frames are output: the states they may draw.
    void reserve(int32_t frames) {
        Ahead::reserveBoth(left_, kMaxLeftAdvance * frames, right_, kMaxRightAdvance * frames);
    }

    void noiseInto(uint32_t& noiseL, uint32_t& noiseR) const {
        noiseL = left_.current();
        noiseR = right_.current();
    }

    CORVALITH2_ALWAYS_INLINE void step(Pair blend, double& finalL, double& finalR) {
        const Pair written = noiseDrawFast<kKind, floors>(left_, right_, blend);
        finalL = leftOf(written);
        finalR = rightOf(written);
    }

    void storeInto(EngineState& s, int32_t sampleFrames) const {
        noiseInto(s.noiseL, s.noiseR);
        // The units the last frame took (see noiseDrawFast).
        if (kKind == NoiseDrawKind::brevant && sampleFrames > 0) {
            s.noiseDraw.prevDrawL = left_.currentUnit();
            s.noiseDraw.prevDrawR = right_.currentUnit();
        }
    }

  private:
    Ahead& left_;
    Ahead& right_;
};

} // namespace fast
} // namespace corvalith2
