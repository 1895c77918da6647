// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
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
//
// Each frame's re-draws are chosen while the frame before it is written. A choice waits on the
// frame before's advance, through the loads of its draws and the tests; made just before its
// own output, it held that output back by the chain's latency, and made a frame early no
// output waits on it. The states move only as a frame is written, so the current states are
// always those the written frames left.
//
// The re-draws test only the draws, never the blends, so the noise each frame leaves is known
// before the frames before it are written: for a run with a frame the guard replaces, the
// kernel chooses ahead the re-draws of the frames still in flight and of the run's own, and
// hands on the noise each frame's guard reads (guardNoiseAhead).
template <OutputMode mode, Floors floors> class NoiseDrawKernel {
    static_assert(mode == kModeTrisell || mode == kModeBrevant);
    static constexpr NoiseDrawKind kKind =
        mode == kModeTrisell ? NoiseDrawKind::trisell : NoiseDrawKind::brevant;
    static constexpr int32_t kMaxLeft = maxLeftAdvance(kKind), kMaxRight = maxRightAdvance(kKind);
    // The frames in flight, a run's frames and the one after them, whose choice is made ahead.
    static constexpr int32_t kAheadCapacity = kMaxLeft * (kFinishingLag + kRunFrames + 1) + 2;
    using Ahead = NoiseAhead<kKind, kAheadCapacity>;

  public:
    static constexpr bool kAdvancesNoise = true;
    // As many steps a frame as its re-draws take: the kernel chooses them ahead instead.
    static constexpr bool kNoiseKnownAhead = false;

    // The states ahead and the advances of the frames walked ahead, which the kernel indexes
    // at run time.
    struct Memory {
        Ahead left, right;
        NoiseDrawAdvance walked[kWalkedFrames];

        Memory(const EngineState& s, const BlockValues&) : left(s.noiseL), right(s.noiseR) {
            if constexpr (kKind == NoiseDrawKind::brevant) {
                left.setCurrentDraw(left.currentUnit() - s.noiseDraw.prevUnitL);
                right.setCurrentDraw(right.currentUnit() - s.noiseDraw.prevUnitR);
            }
        }
    };

    // The choice for the call's first frame.
    NoiseDrawKernel(const EngineState&, const BlockValues&, Memory& memory)
        : left_(memory.left), right_(memory.right), walked_(memory.walked) {
        reserve(0);
        next_ = noiseDrawChoice<kKind>(left_, right_);
    }

    // Before `frames` frames are output: the states they may draw, and the frame after them
    // may test.
    void reserve(int32_t frames) {
        Ahead::reserveBoth(left_, kMaxLeft * (frames + 1), right_, kMaxRight * (frames + 1));
    }

    void noiseInto(uint32_t& noiseL, uint32_t& noiseR) const {
        noiseL = left_.current();
        noiseR = right_.current();
    }

    // The noise the guard reads on each of `frames` frames that follow `inFlight` frames not
    // yet written, frame by frame (NoiseDrawWalk::next, to be called for each of them before
    // the next frame is written): the states that the re-draws of the frames before it leave.
    // The walk keeps each frame's advance, which the frame's step then takes instead of
    // choosing it again.
    NoiseDrawWalk<kKind> guardNoiseAhead(int32_t inFlight, int32_t frames) {
        reserve(inFlight + frames);
        NoiseDrawWalk<kKind> walk(left_, right_, {next_.left, next_.right}, walked_, frame_ + 1);
        for (int32_t k = 0; k < inFlight; ++k)
            walk.skip();
        walkedEnd_ = frame_ + inFlight + frames + 1;
        return walk;
    }

    CORVALITH2_ALWAYS_INLINE void step(Pair blend, double& finalL, double& finalR) {
        const Pair written = noiseDrawWritten<floors>(blend, next_.draws);
        takeNoiseDraws<kKind>(left_, right_, next_);
        if (++frame_ < walkedEnd_)
            next_ = noiseDrawChoiceOf(left_, right_, walked_[frame_ & (kWalkedFrames - 1)]);
        else
            next_ = noiseDrawChoice<kKind>(left_, right_);
        finalL = leftOf(written);
        finalR = rightOf(written);
    }

    void storeInto(EngineState& s, int32_t sampleFrames) const {
        noiseInto(s.noiseL, s.noiseR);
        // The units the last frame took (see noiseDrawChoice).
        if (kKind == NoiseDrawKind::brevant && sampleFrames > 0) {
            s.noiseDraw.prevUnitL = left_.currentUnit();
            s.noiseDraw.prevUnitR = right_.currentUnit();
        }
    }

  private:
    Ahead& left_;
    Ahead& right_;
    NoiseDrawAdvance* walked_;
    NoiseDrawChoice next_;
    // The frame of the call next_ is for, and the end of those whose advances were walked.
    int32_t frame_ = 0, walkedEnd_ = 0;
};

} // namespace fast
} // namespace corvalith2
