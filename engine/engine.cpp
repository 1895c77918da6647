// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "engine.h"

#include "block_values.h"
#include "fast/fast_chain.h"
#include "fp_environment.h"
#include "state_recovery.h"

#include <cmath>
#include <cstdlib>

namespace corvalith2 {

int standardSeedDraw() {
    return std::rand() & 0x7FFF;
}

Engine::Engine(SeedDraw seedDraw) {
    state_.noiseL = seedNoiseState(seedDraw);
    state_.noiseR = seedNoiseState(seedDraw);
}

template <class Sample>
void Engine::process(const Sample* const* inputs, Sample* const* outputs, int32_t sampleFrames,
                     float sampleRate) {
    const DefaultFloatingPointEnvironment ieeeDefault;
    const BlockValues& block = blockValues_.valuesFor(sampleRate, parameters_);
    if (sampleFrames <= 0) return;

    // The fast form of the chain; the literal form (literal_chain.h) is the reference the
    // tests hold it to, bit for bit. It tells whether the chain's stages it stored are all
    // finite.
    const bool stagesFinite = runBlockInMode<Sample, FastChain>(block.ditherMode, state_, block,
                                                                inputs, outputs, sampleFrames);

    // The state is all finite when the engine is made and after a restart, and stays so
    // after every call whose check finds nothing; a call writes only the chain's stages and
    // its mode's part. So the state holds a non-finite value after this call exactly when
    // the parts it wrote do, and only those need checking.
    // Modes 5 and the unchanged one write no values of their own but the noise's integers.
    const OutputMode mode = outputModeOf(block.ditherMode);
    const bool modeWritesValues = mode != kModeBypass && mode != kModeUnchanged;
    if (!stagesFinite || (modeWritesValues && !modePartHoldsOnlyFiniteValues(mode, state_)))
        restartKeepingNoise(state_);
}

void Engine::processReplacing(const float* const* inputs, float* const* outputs,
                              int32_t sampleFrames, float sampleRate) {
    process(inputs, outputs, sampleFrames, sampleRate);
}

void Engine::processDoubleReplacing(const double* const* inputs, double* const* outputs,
                                    int32_t sampleFrames, float sampleRate) {
    process(inputs, outputs, sampleFrames, sampleRate);
}

} // namespace corvalith2
