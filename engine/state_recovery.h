// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "engine_state.h"
#include "output_mode.h"

namespace corvalith2 {

// A not-a-number or infinite input, or a band split driven past its stable range, leaves a
// non-finite value in some state field; since nothing else ever resets the state, the
// instance would put out garbage for the rest of its life. After a block that left such a
// value, every field but the noise generators returns to its start value.
//
// Whether every double of the part of the state that a call in the mode writes besides the
// chain's stages is finite, that part as the mode's header names it (modes/): the fast chain
// checks the stages' values as it stores them (FiniteCheck). On a state that was all finite
// before the call, the two together tell whether the whole state is finite after it.
bool modePartHoldsOnlyFiniteValues(OutputMode mode, const EngineState& state);

void restartKeepingNoise(EngineState& state);

} // namespace corvalith2
