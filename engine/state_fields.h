#pragma once

#include "stereo_pair.h"

#include <cstddef>

namespace corvalith2 {

// Each state struct lists its fields once, in a static forEachField(visit, states...) that
// calls visit with the same field of every state given, in declaration order. The lane load
// and store of the fast chain, the non-finite check after a call, and the tests' state dump
// all walk that list; listsEveryField below makes a field left out of it fail to compile.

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

template <template <class> class Stage>
void storeLanes(const Stage<Pair>& lanes, Stage<double>& left, Stage<double>& right) {
    Stage<Pair>::forEachField([](auto lane, auto& l, auto& r) { storeLanes(lane, l, r); }, lanes,
                              left, right);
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
