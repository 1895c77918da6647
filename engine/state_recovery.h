#pragma once

#include "engine_state.h"

namespace corvalith2 {

// A not-a-number or infinite input, or a band split driven past its stable range, leaves a
// non-finite value in some state field; since nothing else ever resets the state, the
// instance would put out garbage for the rest of its life. After a block that left such a
// value, every field but the noise generators returns to its start value.
bool holdsOnlyFiniteValues(const EngineState& state);
void restartKeepingNoise(EngineState& state);

} // namespace corvalith2
