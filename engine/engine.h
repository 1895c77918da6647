// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "block_values.h"
#include "engine_state.h"
#include "noise.h"
#include "parameters.h"

#include <cstdint>

namespace corvalith2 {

// The signal engine: seven parameters, the processing state, and the per-sample chain from
// the host's input samples to the written output. It knows nothing of any plug-in format;
// the caller supplies the sample rate with every block.
class Engine {
  public:
    explicit Engine(SeedDraw seedDraw = standardSeedDraw);

    float getParameter(int32_t index) const { return parameters_.get(index); }
    void setParameter(int32_t index, float value) { parameters_.set(index, value); }

    // Inputs and outputs are two channels each, left first; they may be the same arrays.
    void processReplacing(const float* const* inputs, float* const* outputs, int32_t sampleFrames,
                          float sampleRate);
    void processDoubleReplacing(const double* const* inputs, double* const* outputs,
                                int32_t sampleFrames, float sampleRate);

    const EngineState& state() const { return state_; }
    EngineState& state() { return state_; }

  private:
    template <class Sample>
    void process(const Sample* const* inputs, Sample* const* outputs, int32_t sampleFrames,
                 float sampleRate);

    ParameterSet parameters_;
    EngineState state_;
    BlockValuesCache blockValues_;
};

} // namespace corvalith2
