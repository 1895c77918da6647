// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "block_values.h"
#include "cpu_features.h"
#include "engine_state.h"
#include "exact_floor.h"
#include "fast_mode_benford.h"
#include "fast_mode_float_dither.h"
#include "fast_mode_noise_draw.h"
#include "fast_mode_trend.h"
#include "fast_passes.h"
#include "fast_split_quad.h"
#include "guard_noise.h"
#include "interfaces.h"
#include "output_modes.h"
#include "short_call.h"
#include "stereo_pair.h"

#include <cstdint>

namespace corvalith2 {

// The same chain as runBlockLiteral (literal_chain.h), computing the same bits from the same
// stage steps, arranged for speed: the state is copied into locals before the loop and written
// back after it, so that the host's buffers cannot alias it; the two channels, independent
// after the input stage, run side by side in the lanes of a Pair; the stages run as passes
// over runs of frames (fast_passes.h), which the block loop below schedules; each output mode
// is one kernel (fast_mode_*.h). The faster forms the passes and kernels use sit beside the
// literal steps in the stages' headers. The only calls left in the loops are the sines and
// cosines the chain must evaluate.
namespace fast {

// The chain runs over short runs of frames: a run's input stage (its sine) in a loop of its
// own, then its frames' passes of the split pipeline (SplitPipeline in fast_passes.h), which
// split each frame and finish one a few frames behind (the shaping, the clipper, the glue and
// the output mode's kernel), so that the split's recurrences, bound by their latency, overlap
// the calls. No stage feeds an earlier one, except the noise that modes 2, 3 and 5 advance and
// the input guard reads, which the signal never moves: mode 5's moves one step a frame, and
// modes 2 and 3 walk their re-draws ahead (guardNoiseAhead), so that a guarded frame reads
// the noise the frames before it will leave. Everything the loop calls is inlined into it, down to
// the floors: the builds for processors with SSE4.1 or AVX below must hold every instruction beyond
// SSE2 themselves.
template <class Sample, class Kernel, class Split>
CORVALITH2_INLINE_UNDER_FLATTEN bool runBlockWith(EngineState& s, const BlockValues& b,
                                                  const Sample* const* inputs,
                                                  Sample* const* outputs, int32_t sampleFrames) {
    static_assert(checkKernel<Kernel>() && checkSplit<Split>());
    const Sample* inL = inputs[0];
    const Sample* inR = inputs[1];
    Sample* outL = outputs[0];
    Sample* outR = outputs[1];
    const InputCoefficients inputCoefficients = b.input;
    const ShapingLanes shaping = b.lanes.shaping;
    InputStage input = s.input;
    RepeatedArgumentSine sine(s.inputSine);
    Split split(s, b.lanes.split);
    ClipGlueLanes clipGlue(s, b);
    uint32_t noiseL = s.noiseL, noiseR = s.noiseR;
    // Whatever is indexed at run time (the bands, the kernel's Memory) lives apart from the
    // values the compiler may keep in registers.
    typename Kernel::Memory memory(s, b);
    Kernel kernel(s, b, memory);
    BandRing ring;
    Pair splitIn[kRunFrames];
    auto finishing = finishingOf(ring, shaping, clipGlue,
                                 [&kernel, outL, outR](Pair blend, int32_t frame)
                                     CORVALITH2_ALWAYS_INLINE_LAMBDA {
                                         double finalL, finalR;
                                         kernel.step(blend, finalL, finalR);
                                         outL[frame] = static_cast<Sample>(finalL);
                                         outR[frame] = static_cast<Sample>(finalR);
                                     });
    SplitPipeline<Split, decltype(finishing)> pipeline(split, ring, finishing);
    auto drain = [&]() CORVALITH2_ALWAYS_INLINE_LAMBDA {
        kernel.reserve(pipeline.unfinished());
        pipeline.drain();
    };

    for (int32_t start = 0; start < sampleFrames;) {
        int32_t n = sampleFrames - start < kRunFrames ? sampleFrames - start : kRunFrames;
        bool noiseMovesInRun = false, noiseChosenInRun = false;
        if constexpr (Kernel::kAdvancesNoise) {
            if constexpr (Kernel::kNoiseKnownAhead) {
                // The noise moves one step a frame whatever the signal: a guarded frame reads
                // the kernel's, moved over the frames still in the pipeline and those before it
                // in the run, and no run need end there.
                noiseMovesInRun = firstGuardedFrame(inL, inR, start, start + n) < start + n;
                if (noiseMovesInRun) {
                    kernel.noiseInto(noiseL, noiseR);
                    for (int32_t inFlight = pipeline.unfinished(); inFlight > 0; --inFlight) {
                        noiseL = xorshiftStep(noiseL);
                        noiseR = xorshiftStep(noiseR);
                    }
                }
            } else {
                // The noise moves as the draws alone ask: a guarded frame reads the noise the
                // kernel walked ahead, over the frames still in the pipeline and those before
                // it in the run, and no run need end there.
                noiseChosenInRun = firstGuardedFrame(inL, inR, start, start + n) < start + n;
                if (noiseChosenInRun) {
                    auto noise = kernel.guardNoiseAhead(pipeline.unfinished(), n);
                    inputPassReading(noise, input, sine, inputCoefficients, inL + start,
                                     inR + start, n, splitIn);
                }
            }
        }
        if (noiseMovesInRun)
            inputPass<true>(input, sine, inputCoefficients, inL + start, inR + start, n, noiseL,
                            noiseR, splitIn);
        else if (!noiseChosenInRun)
            inputPass(input, sine, inputCoefficients, inL + start, inR + start, n, noiseL, noiseR,
                      splitIn);
        kernel.reserve(pipeline.finishedBy(start, start + n));
        pipeline.run(splitIn, start, start + n);
        start += n;
    }
    drain();

    s.inputSine = sine.cached();
    FiniteCheck stagesCheck;
    storeChecked(input, s.input, stagesCheck);
    split.storeInto(s, stagesCheck);
    clipGlue.storeInto(s, stagesCheck);
    kernel.storeInto(s, sampleFrames);
    return stagesCheck.allFinite();
}

template <class Sample, OutputMode mode, Floors floors, class Split = SplitLanes>
bool runBlock(EngineState& s, const BlockValues& b, const Sample* const* inputs,
              Sample* const* outputs, int32_t sampleFrames) {
    return runBlockWith<Sample, typename OutputModeParts<mode>::template Kernel<Sample, floors>,
                        Split>(s, b, inputs, outputs, sampleFrames);
}

// A call of at most kShortCallFrames frames (short_call.h), in the build for any processor and
// in the one for AVX.
#if defined(__SSE4_1__) || defined(__aarch64__)
constexpr Floors kFloorsOfEveryProcessor = Floors::byRoundingInstruction;
#else
constexpr Floors kFloorsOfEveryProcessor = Floors::byTruncation;
#endif
template <class Sample, OutputMode mode>
bool runShortCall(EngineState& s, const BlockValues& b, const Sample* const* inputs,
                  Sample* const* outputs, int32_t sampleFrames) {
    return runShortCallWith<
        Sample, typename OutputModeParts<mode>::template Kernel<Sample, kFloorsOfEveryProcessor>>(
        s, b, inputs, outputs, sampleFrames);
}

#if defined(CORVALITH2_SSE2_PAIRS) && !defined(__SSE4_1__) &&                                      \
    (defined(__GNUC__) || defined(__clang__))
#define CORVALITH2_DISPATCHES_ROUNDING 1
// The chain built for processors with SSE4.1: everything it calls is inlined into it and
// compiled for them, so that no function shared with the rest of the program is built with
// instructions that other processors lack.
template <class Sample, OutputMode mode>
__attribute__((target("sse4.1"), flatten)) bool
runBlockBuiltForSse41(EngineState& s, const BlockValues& b, const Sample* const* inputs,
                      Sample* const* outputs, int32_t sampleFrames) {
    return runBlock<Sample, mode, Floors::byRoundingInstruction>(s, b, inputs, outputs,
                                                                 sampleFrames);
}

#if !defined(_WIN32)
#define CORVALITH2_DISPATCHES_AVX 1
// The same chain for processors with AVX: the same operations, in its three-operand encoding,
// which spares most of the copies between registers that SSE's two-operand forms need (some
// 5 % of the chain's instructions). AVX has no fused multiply-add, so every operation rounds as
// before. Not on Windows, whose compilers cannot align the stack for AVX's wider spills.
template <class Sample, OutputMode mode>
__attribute__((target("avx"), flatten)) bool
runBlockBuiltForAvx(EngineState& s, const BlockValues& b, const Sample* const* inputs,
                    Sample* const* outputs, int32_t sampleFrames) {
    return runBlock<Sample, mode, Floors::byAvxRoundingInstruction, SplitLanesForAvx>(
        s, b, inputs, outputs, sampleFrames);
}
template <class Sample, OutputMode mode>
__attribute__((target("avx"), flatten)) bool
runShortCallBuiltForAvx(EngineState& s, const BlockValues& b, const Sample* const* inputs,
                        Sample* const* outputs, int32_t sampleFrames) {
    return runShortCallWith<Sample, typename OutputModeParts<mode>::template Kernel<
                                        Sample, Floors::byAvxRoundingInstruction>>(
        s, b, inputs, outputs, sampleFrames);
}
#endif
#endif

} // namespace fast

// The fast chain for this processor: built for AVX or SSE4.1 where the processor has them
// (cpu_features.h), with its floors by the rounding instruction; by truncation elsewhere. Short
// calls take the frame-by-frame form (short_call.h), built for AVX where the processor has it
// (its three-operand forms spare the copies of the lanes that SSE's two-operand ones need), for
// any processor elsewhere.
template <class Sample, OutputMode mode> struct FastChain {
    static bool run(EngineState& s, const BlockValues& b, const Sample* const* inputs,
                    Sample* const* outputs, int32_t sampleFrames) {
        if (sampleFrames <= fast::kShortCallFrames) {
#if defined(CORVALITH2_DISPATCHES_AVX)
            if (processorHasAvx())
                return fast::runShortCallBuiltForAvx<Sample, mode>(s, b, inputs, outputs,
                                                                   sampleFrames);
#endif
            return fast::runShortCall<Sample, mode>(s, b, inputs, outputs, sampleFrames);
        }
#if defined(CORVALITH2_DISPATCHES_ROUNDING)
#if defined(CORVALITH2_DISPATCHES_AVX)
        if (processorHasAvx())
            return fast::runBlockBuiltForAvx<Sample, mode>(s, b, inputs, outputs, sampleFrames);
#endif
        if (processorRoundsToIntegers())
            return fast::runBlockBuiltForSse41<Sample, mode>(s, b, inputs, outputs, sampleFrames);
        return fast::runBlock<Sample, mode, Floors::byTruncation>(s, b, inputs, outputs,
                                                                  sampleFrames);
#elif defined(__SSE4_1__) || defined(__aarch64__)
        return fast::runBlock<Sample, mode, Floors::byRoundingInstruction>(s, b, inputs, outputs,
                                                                           sampleFrames);
#else
        return fast::runBlock<Sample, mode, Floors::byTruncation>(s, b, inputs, outputs,
                                                                  sampleFrames);
#endif
    }
};

// The fast chain with its floors by truncation whatever the processor has: the form that
// processors without SSE4.1 run, for the tests to compare on any machine.
template <class Sample, OutputMode mode> struct FastChainByTruncation {
    static bool run(EngineState& s, const BlockValues& b, const Sample* const* inputs,
                    Sample* const* outputs, int32_t sampleFrames) {
        if (sampleFrames <= fast::kShortCallFrames)
            return fast::runShortCall<Sample, mode>(s, b, inputs, outputs, sampleFrames);
        return fast::runBlock<Sample, mode, Floors::byTruncation>(s, b, inputs, outputs,
                                                                  sampleFrames);
    }
};

// The build that processors with SSE4.1 but without AVX run, for the tests to compare on
// processors with both; call it only where processorRoundsToIntegers().
template <class Sample, OutputMode mode> struct FastChainBuiltForSse41 {
    static bool run(EngineState& s, const BlockValues& b, const Sample* const* inputs,
                    Sample* const* outputs, int32_t sampleFrames) {
        if (sampleFrames <= fast::kShortCallFrames)
            return fast::runShortCall<Sample, mode>(s, b, inputs, outputs, sampleFrames);
#if defined(CORVALITH2_DISPATCHES_ROUNDING)
        return fast::runBlockBuiltForSse41<Sample, mode>(s, b, inputs, outputs, sampleFrames);
#else
        return FastChain<Sample, mode>::run(s, b, inputs, outputs, sampleFrames);
#endif
    }
};

} // namespace corvalith2
