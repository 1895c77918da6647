// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "fast/stereo_pair.h"

#include <cstddef>

namespace corvalith2 {

// Each state struct lists its fields once, in a static forEachField(visit, states...) that
// calls visit with the same field of every state given, in declaration order. The lane load
// and store of the fast chain, the non-finite check after a call, and the tests' state dump
// all walk that list; listsEveryField below makes a field left out of it fail to compile.

// Whether every value the fast chain stores into the state is finite, gathered from the
// registers it stores them from rather than read back: for a finite x, x - x is +0.0 (no bit
// set), for an infinity or a not-a-number it is a not-a-number, and the bits of such
// differences or-ed together are those of +0.0 exactly when every value was finite.
class FiniteCheck {
  public:
    CORVALITH2_ALWAYS_INLINE void add(Pair x) { differences_ = bitsOr(differences_, x - x); }
    CORVALITH2_ALWAYS_INLINE void add(double x) { add(both(x)); }
    // The flags a stage keeps are always finite.
    CORVALITH2_ALWAYS_INLINE void add(PairMask) {}
    CORVALITH2_ALWAYS_INLINE void add(bool) {}

    bool allFinite() const { return allOf(differences_ <= both(0.0)); }

  private:
    Pair differences_ = both(0.0);
};

inline void loadLanes(Pair& lanes, double left, double right) {
    lanes = pairOf(left, right);
}
inline void loadLanes(PairMask& lanes, bool left, bool right) {
    lanes = masksOf(left, right);
}
inline void storeLanes(Pair lanes, double& left, double& right) {
    left = leftOf(lanes);
    right = rightOf(lanes);
}
inline void storeLanes(PairMask lanes, bool& left, bool& right) {
    left = leftOf(lanes);
    right = rightOf(lanes);
}

// A per-channel stage on both channels at once, its fields in the lanes.
template <template <class> class Stage>
Stage<Pair> lanesOf(const Stage<double>& left, const Stage<double>& right) {
    Stage<Pair> lanes;
    Stage<Pair>::forEachField([](auto& lane, auto l, auto r) { loadLanes(lane, l, r); }, lanes,
                              left, right);
    return lanes;
}

// A stage kept with both channels' values side by side, in the lanes: one load a field.
template <template <class> class Stage>
CORVALITH2_ALWAYS_INLINE Stage<Pair> lanesOf(const Stage<StereoDouble>& stereo) {
    Stage<Pair> lanes;
    Stage<Pair>::forEachField([](Pair& lane, const StereoDouble& value)
                                  CORVALITH2_ALWAYS_INLINE_LAMBDA { lane = loadPair(value); },
                              lanes, stereo);
    return lanes;
}

// One channel's stage out of a stage kept with both channels side by side, and back.
template <template <class> class Stage>
Stage<double> channelOf(const Stage<StereoDouble>& stereo, double StereoDouble::*channel) {
    Stage<double> one;
    Stage<double>::forEachField(
        [channel](double& value, const StereoDouble& both) { value = both.*channel; }, one, stereo);
    return one;
}
template <template <class> class Stage>
void storeChannel(const Stage<double>& one, Stage<StereoDouble>& stereo,
                  double StereoDouble::*channel) {
    Stage<double>::forEachField(
        [channel](double value, StereoDouble& both) { both.*channel = value; }, one, stereo);
}

// A stage's per-block values in both lanes, from the stage's own list of them.
template <template <class> class Values> Values<Pair> inBothLanes(const Values<double>& values) {
    Values<Pair> lanes;
    Values<Pair>::forEachField([](Pair& lane, double value) { lane = both(value); }, lanes, values);
    return lanes;
}

template <template <class> class Stage>
void storeLanes(const Stage<Pair>& lanes, Stage<double>& left, Stage<double>& right) {
    Stage<Pair>::forEachField([](auto lane, auto& l, auto& r) { storeLanes(lane, l, r); }, lanes,
                              left, right);
}

// The same, adding every value stored to `check`.
template <template <class> class Stage>
CORVALITH2_ALWAYS_INLINE void storeLanes(const Stage<Pair>& lanes, Stage<double>& left,
                                         Stage<double>& right, FiniteCheck& check) {
    Stage<Pair>::forEachField(
        [&check](auto lane, auto& l, auto& r) CORVALITH2_ALWAYS_INLINE_LAMBDA {
            storeLanes(lane, l, r);
            check.add(lane);
        },
        lanes, left, right);
}

// The same into a stage kept with both channels side by side.
template <template <class> class Stage>
CORVALITH2_ALWAYS_INLINE void storeLanes(const Stage<Pair>& lanes, Stage<StereoDouble>& stereo,
                                         FiniteCheck& check) {
    Stage<Pair>::forEachField(
        [&check](Pair lane, StereoDouble& value) CORVALITH2_ALWAYS_INLINE_LAMBDA {
            storePair(value, lane);
            check.add(lane);
        },
        lanes, stereo);
}
template <template <class> class Stage>
CORVALITH2_ALWAYS_INLINE void storeLanes(const Stage<Pair>& lanes, Stage<StereoDouble>& stereo) {
    Stage<Pair>::forEachField([](Pair lane, StereoDouble& value)
                                  CORVALITH2_ALWAYS_INLINE_LAMBDA { storePair(value, lane); },
                              lanes, stereo);
}

// A stage stored whole, adding every value stored to `check`.
template <class Stage>
CORVALITH2_ALWAYS_INLINE void storeChecked(const Stage& from, Stage& to, FiniteCheck& check) {
    to = from;
    Stage::forEachField([&check](auto value) CORVALITH2_ALWAYS_INLINE_LAMBDA { check.add(value); },
                        from);
}

// True when the listed fields fill the struct but for its tail padding: a field missing from
// the list leaves more.
template <class State> constexpr bool listsEveryField() {
    std::size_t listed = 0;
    State state{};
    State::forEachField([&listed](const auto& field) { listed += sizeof field; }, state);
    return sizeof(State) - listed < alignof(State);
}

} // namespace corvalith2
