#pragma once

#include "engine_state.h"
#include "output_mode.h"

namespace corvalith2 {

// A not-a-number or infinite input, or a band split driven past its stable range, leaves a
// non-finite value in some state field; since nothing else ever resets the state, the
// instance would put out garbage for the rest of its life. After a block that left such a
// value, every field but the noise generators returns to its start value.
bool holdsOnlyFiniteValues(const EngineState& state);

// The same check over only the parts of the state that a call in the mode writes: the chain's
// stages and the mode's own part (the trend rounding for modes 0 and 1, the noise draws for
// modes 2 and 3, the Benford quantizer for mode 4, nothing more for the others). On a state
// that was all finite before the call, it agrees with holdsOnlyFiniteValues after it.
bool writtenPartsHoldOnlyFiniteValues(OutputMode mode, const EngineState& state);

void restartKeepingNoise(EngineState& state);

} // namespace corvalith2
