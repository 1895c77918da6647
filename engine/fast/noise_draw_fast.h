// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "exact_floor.h"
#include "noise_draw_dither.h"
#include "stereo_pair.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvalith2 {

// Modes 2 and 3 without their branches. A channel's generator passes through a sequence of
// states that does not depend on the audio; a frame's re-draws only decide how far along it
// each channel moves (Trisell: one to three states on the left, one or two on the right;
// Brevant one fewer each). So the states and the draw that moving onto each one gives are
// computed ahead, in a loop of their own, and a frame picks its draws by index: the closeness
// tests become indices instead of branches that no predictor learns. Every value is formed by
// the same operations as in NoiseDrawDither.
enum class NoiseDrawKind { trisell, brevant };

// How far a frame moves a channel at most: the left is re-drawn twice, the right once, on top
// of Trisell's first draws, which move each channel one state (Brevant's move none).
constexpr int32_t maxLeftAdvance(NoiseDrawKind kind) {
    return kind == NoiseDrawKind::trisell ? 3 : 2;
}
constexpr int32_t maxRightAdvance(NoiseDrawKind kind) {
    return kind == NoiseDrawKind::trisell ? 2 : 1;
}

template <NoiseDrawKind kind, int32_t kCapacity> class NoiseAhead {
  public:
    explicit NoiseAhead(uint32_t state) {
        states_[0] = state;
        draws_[0] = 0.0;
    }

    uint32_t current() const { return states_[pos_]; }
    // The states from the current one on, and the draws onto them (see drawAhead).
    const uint32_t* statesFromCurrent() const { return states_ + pos_; }
    const double* drawsFromCurrent() const { return draws_ + pos_; }
    double currentUnit() const { return noiseUnit(current()); }

    // Brevant's first draw of a frame reads the current state without advancing: it is kept in
    // the current entry, which no later frame reads as the draw onto that state.
    void setCurrentDraw(double draw) { draws_[pos_] = draw; }

    // The draw moving onto the state `steps` after the current one.
    CORVALITH2_ALWAYS_INLINE double drawAhead(int32_t steps) const { return draws_[pos_ + steps]; }
    CORVALITH2_ALWAYS_INLINE void advance(int32_t steps) { pos_ += steps; }

    // Makes at least `leftAhead` and `rightAhead` states after the current ones available,
    // dropping the used ones. While both channels need states, their generators step side by
    // side (two independent chains) and each pair of uniform values takes one packed division;
    // whichever needs more finishes alone.
    static void reserveBoth(NoiseAhead& left, int32_t leftAhead, NoiseAhead& right,
                            int32_t rightAhead) {
        left.dropUsed();
        right.dropUsed();
        const std::ptrdiff_t l = left.filled_, r = right.filled_;
        const std::ptrdiff_t leftNeeds = leftAhead + 1 - l, rightNeeds = rightAhead + 1 - r;
        const std::ptrdiff_t pairs = leftNeeds < rightNeeds ? leftNeeds : rightNeeds;
        uint32_t stateL = left.states_[l - 1], stateR = right.states_[r - 1];
        Pair previous = noiseUnits(stateL, stateR);
        for (std::ptrdiff_t k = 0; k < pairs; ++k) {
            stateL = xorshiftStep(stateL);
            stateR = xorshiftStep(stateR);
            const Pair unit = noiseUnits(stateL, stateR);
            const Pair draw = drawOnto(unit, previous);
            left.states_[l + k] = stateL;
            right.states_[r + k] = stateR;
            left.draws_[l + k] = leftOf(draw);
            right.draws_[r + k] = rightOf(draw);
            previous = unit;
        }
        if (pairs > 0) {
            left.filled_ = l + pairs;
            right.filled_ = r + pairs;
        }
        left.generate(leftAhead);
        right.generate(rightAhead);
    }

  private:
    // noiseUnit of two states, in one packed division.
    static Pair noiseUnits(uint32_t left, uint32_t right) {
        return pairOf(static_cast<double>(left), static_cast<double>(right)) /
               both(kNoiseUnitDivisor);
    }

    void dropUsed() {
        if (pos_ > 0) {
            const std::ptrdiff_t kept = filled_ - pos_;
            std::memmove(states_, states_ + pos_, sizeof(uint32_t) * kept);
            std::memmove(draws_, draws_ + pos_, sizeof(double) * kept);
            filled_ = kept;
            pos_ = 0;
        }
    }

    // The entries after the filled ones until `ahead` states after the current one are
    // available.
    void generate(int32_t ahead) {
        if (ahead < filled_) return;
        uint32_t state = states_[filled_ - 1];
        double previous = noiseUnit(state);
        for (std::ptrdiff_t k = filled_; k <= ahead; ++k) {
            state = xorshiftStep(state);
            const double unit = noiseUnit(state);
            states_[k] = state;
            draws_[k] = drawOnto(unit, previous);
            previous = unit;
        }
        filled_ = ahead + 1;
    }

    template <class V> static V drawOnto(V unit, V previous) {
        if constexpr (kind == NoiseDrawKind::trisell)
            return trisellDraw(unit, previous);
        else
            return brevantDraw(unit, previous);
    }

    uint32_t states_[kCapacity];
    double draws_[kCapacity];
    // Wider than the states, so that storing a state cannot alias them.
    std::ptrdiff_t pos_ = 0;
    std::ptrdiff_t filled_ = 1;
};

// How far a frame moves each channel along its states.
struct NoiseDrawAdvance {
    // As wide as a pointer, so that moving one along takes no widening.
    std::ptrdiff_t left, right;
};

// How far a frame moves each channel, from its channels' first draws and the draws of the
// first re-draw each could make. The tests form a chain (each re-draw changes what the next one
// compares), but with both channels' first two draws at hand every test is known at once:
// after no re-draw the next test repeats the first, which failed; so the right is re-drawn
// only if the first test and (left0 re-drawn as left1) the test of left1 against right0 pass,
// and the left again only if, besides, left1 against right1 passes. Trisell's first draws
// already move each channel one state.
template <NoiseDrawKind kind>
CORVALITH2_ALWAYS_INLINE NoiseDrawAdvance noiseDrawAdvance(double left0, double left1,
                                                           double right0, double right1) {
    constexpr std::ptrdiff_t first = kind == NoiseDrawKind::trisell ? 1 : 0;
    const std::ptrdiff_t redrawLeft = NoiseDrawDither::tooClose(left0, right0);
    const std::ptrdiff_t redrawRight = redrawLeft & NoiseDrawDither::tooClose(left1, right0);
    const std::ptrdiff_t redrawLeftAgain = redrawRight & NoiseDrawDither::tooClose(left1, right1);
    return {first + redrawLeft + redrawLeftAgain, first + redrawRight};
}

// How far a frame moves each channel, and the draws it takes there.
struct NoiseDrawChoice {
    int32_t left, right;
    Pair draws;
};

// The choice of a frame whose advance is known, and the draws it takes there.
template <class Ahead>
CORVALITH2_ALWAYS_INLINE NoiseDrawChoice noiseDrawChoiceOf(const Ahead& left, const Ahead& right,
                                                           NoiseDrawAdvance advance) {
    return {static_cast<int32_t>(advance.left), static_cast<int32_t>(advance.right),
            pairOf(left.drawAhead(advance.left), right.drawAhead(advance.right))};
}

// The re-draws of one frame of NoiseDrawDither::stepTrisell or stepBrevant on states reserved
// ahead, decided without moving. Brevant's first draws read the current states against the
// unit each channel last took (prevUnitL/R), a draw kept in the current entry (see
// setCurrentDraw). After a frame, the unit a channel last took is its current state's, so
// prevUnitL/R need not be kept: they are the current states' units (currentUnit) whenever they
// are stored.
template <NoiseDrawKind kind, class Ahead>
CORVALITH2_ALWAYS_INLINE NoiseDrawChoice noiseDrawChoice(const Ahead& left, const Ahead& right) {
    constexpr int32_t first = kind == NoiseDrawKind::trisell ? 1 : 0;
    const NoiseDrawAdvance advance =
        noiseDrawAdvance<kind>(left.drawAhead(first), left.drawAhead(first + 1),
                               right.drawAhead(first), right.drawAhead(first + 1));
    return noiseDrawChoiceOf(left, right, advance);
}

// How far a frame moves each channel, from the draws onto the states after its channels'
// current ones (`left[k]` the draw onto the k-th state after the left's), where at least one
// frame comes before it: Brevant's first draws there are then each channel's unit less
// itself, +0.0 (see takeNoiseDraws).
template <NoiseDrawKind kind>
CORVALITH2_ALWAYS_INLINE NoiseDrawAdvance noiseDrawAdvanceOnto(const double* left,
                                                               const double* right) {
    if constexpr (kind == NoiseDrawKind::trisell)
        return noiseDrawAdvance<kind>(left[1], left[2], right[1], right[2]);
    else
        return noiseDrawAdvance<kind>(0.0, left[1], 0.0, right[1]);
}

// The frames walked ahead of the ones written: each one's advance and the states it starts
// from, by frame number modulo kWalkedFrames.
struct WalkedFrame {
    NoiseDrawAdvance advance;
    uint32_t stateL, stateR;
};
constexpr int32_t kWalkedFrames = 128;
static_assert((kWalkedFrames & (kWalkedFrames - 1)) == 0, "frame numbers are masked");

// The states that frames walked ahead start from, frame by frame from `frame` on.
struct WalkedNoise {
    const WalkedFrame* walked;
    int32_t frame;

    CORVALITH2_ALWAYS_INLINE void next(uint32_t& noiseL, uint32_t& noiseR) {
        const WalkedFrame& w = walked[frame++ & (kWalkedFrames - 1)];
        noiseL = w.stateL;
        noiseR = w.stateR;
    }
};

// Moves both channels as a choice says.
template <NoiseDrawKind kind, class Ahead>
CORVALITH2_ALWAYS_INLINE void takeNoiseDraws(Ahead& left, Ahead& right,
                                             const NoiseDrawChoice& choice) {
    left.advance(choice.left);
    right.advance(choice.right);
    if constexpr (kind == NoiseDrawKind::brevant) {
        // The next first draws: each channel's unit less itself, +0.0 for every unit (all
        // are finite).
        left.setCurrentDraw(0.0);
        right.setCurrentDraw(0.0);
    }
}

// One whole frame: its choice, taken, and the values written.
template <NoiseDrawKind kind, Floors floors = Floors::byTruncation, class Ahead>
CORVALITH2_ALWAYS_INLINE Pair noiseDrawFast(Ahead& left, Ahead& right, Pair blend) {
    const NoiseDrawChoice choice = noiseDrawChoice<kind>(left, right);
    takeNoiseDraws<kind>(left, right, choice);
    return noiseDrawWritten<floors>(blend, choice.draws);
}

} // namespace corvalith2
