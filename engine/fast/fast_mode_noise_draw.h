// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "block_values.h"
#include "engine_state.h"
#include "exact_floor.h"
#include "fast_passes.h"
#include "noise_draw_fast.h"
#include "output_mode.h"

#include <cstddef>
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
// before the frames before it are written. Once a run of the call has a frame the guard
// replaces, the kernel walks the frames ahead, up to the end of that run, and from then on each
// frame written walks one more at the walk's end: the noise of the next run's frames is then
// known before its input stage (guardNoiseAhead), and the walk's chain of dependent tests is
// spread over the frames written, beside the rest of their work, instead of holding up the
// input stage. A frame whose advance was walked takes it instead of choosing it again.
template <OutputMode mode, Floors floors> class NoiseDrawKernel {
    static_assert(mode == kModeTrisell || mode == kModeBrevant);
    static constexpr NoiseDrawKind kKind =
        mode == kModeTrisell ? NoiseDrawKind::trisell : NoiseDrawKind::brevant;
    static constexpr int32_t kMaxLeft = maxLeftAdvance(kKind), kMaxRight = maxRightAdvance(kKind);
    // The frames walked ahead (those in flight, a run's frames and the one after them), a run's
    // frames beyond them, and the one after those, whose choice is made ahead.
    static constexpr int32_t kAheadCapacity = kMaxLeft * (kFinishingLag + 2 * kRunFrames + 2) + 2;
    using Ahead = NoiseAhead<kKind, kAheadCapacity>;

  public:
    static constexpr bool kAdvancesNoise = true;
    // As many steps a frame as its re-draws take: the kernel walks them ahead instead.
    static constexpr bool kNoiseKnownAhead = false;

    // The states ahead and the frames walked ahead, which the kernel indexes at run time.
    struct Memory {
        Ahead left, right;
        WalkedFrame walked[kWalkedFrames];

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
    // may test; and those the walk's end reaches as each of them walks one frame more.
    void reserve(int32_t frames) {
        Ahead::reserveBoth(left_, walkL_ + kMaxLeft * (frames + 1), right_,
                           walkR_ + kMaxRight * (frames + 1));
    }

    void noiseInto(uint32_t& noiseL, uint32_t& noiseR) const {
        noiseL = left_.current();
        noiseR = right_.current();
    }

    // The noise the guard reads on each of `frames` frames that follow `inFlight` frames not
    // yet written, frame by frame (WalkedNoise::next): the states the re-draws of the frames
    // before each leave.
    WalkedNoise guardNoiseAhead(int32_t inFlight, int32_t frames) {
        if (!walking_) {
            walking_ = true;
            walked_[frame_ & kWalkedMask] = {
                {next_.left, next_.right}, left_.current(), right_.current()};
            walkL_ = next_.left;
            walkR_ = next_.right;
            walkEnd_ = frame_ + 1;
        }
        const int32_t end = frame_ + inFlight + frames;
        if (walkEnd_ < end) {
            reserve(end - walkEnd_);
            while (walkEnd_ < end)
                walkOneFrame();
        }
        return {walked_, frame_ + inFlight};
    }

    CORVALITH2_ALWAYS_INLINE void step(Pair blend, double& finalL, double& finalR) {
        const Pair written = noiseDrawWritten<floors>(blend, next_.draws);
        takeNoiseDraws<kKind>(left_, right_, next_);
        ++frame_;
        if (walking_) {
            walkL_ -= next_.left;
            walkR_ -= next_.right;
            walkOneFrame(); // first, in case the walk ended at this frame
            next_ = noiseDrawChoiceOf(left_, right_, walked_[frame_ & kWalkedMask].advance);
        } else {
            next_ = noiseDrawChoice<kKind>(left_, right_);
        }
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
    static constexpr int32_t kWalkedMask = kWalkedFrames - 1;
    static_assert(kWalkedFrames > kFinishingLag + kRunFrames + 1,
                  "the walk holds every frame from the one written next to its end");

    // The frame at the walk's end: its states and advance, and the walk past it. A frame after
    // the first one written, so that Brevant's first draws there are +0.0.
    CORVALITH2_ALWAYS_INLINE void walkOneFrame() {
        WalkedFrame& w = walked_[walkEnd_ & kWalkedMask];
        w.stateL = left_.statesFromCurrent()[walkL_];
        w.stateR = right_.statesFromCurrent()[walkR_];
        w.advance = noiseDrawAdvanceOnto<kKind>(left_.drawsFromCurrent() + walkL_,
                                                right_.drawsFromCurrent() + walkR_);
        walkL_ += w.advance.left;
        walkR_ += w.advance.right;
        ++walkEnd_;
    }

    Ahead& left_;
    Ahead& right_;
    WalkedFrame* walked_;
    NoiseDrawChoice next_;
    // The frame of the call next_ is for; whether the frames ahead are walked, and if so the
    // first frame not yet walked and how far its states lie after the current ones.
    int32_t frame_ = 0;
    bool walking_ = false;
    int32_t walkEnd_ = 0;
    std::ptrdiff_t walkL_ = 0, walkR_ = 0;
};

} // namespace fast
} // namespace corvalith2
