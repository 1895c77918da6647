// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The signal engine alone: any parameter bit patterns, any sample rate, any input samples, in
// every output mode, over several blocks with changes in between. Besides what the sanitizers
// catch, two properties are checked on every block:
// - after a call the state holds only finite values (a poisoned state is restarted);
// - while every input stays within the ranges hosts are meant to use, splitting a block into
//   two calls changes no output bit, since the state simply carries on from call to call.
#include "engine.h"
#include "finite_state.h"
#include "fuzz_input.h"
#include "state_recovery.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using corvalith2::Engine;
using corvalith2::fuzz::ByteReader;
using corvalith2::fuzz::hostFloat;

namespace {

constexpr int32_t kParameters = 7;
// The rates and sample magnitudes for which the band split is known to stay stable.
constexpr float kLowestNominalRate = 8000.0f;
constexpr float kHighestNominalRate = 192000.0f;
constexpr double kLargestNominalSample = 2.0;

void require(bool condition) {
    if (!condition) std::abort();
}

ByteReader* seedSource = nullptr;
int zeroDraws = 0;

// The C library's draws, taken from the input; a run of zeros ends so that seeding ends.
int fuzzedSeedDraw() {
    const int drawn = seedSource->raw<uint16_t>() & 0x7FFF;
    if (drawn == 0 && ++zeroDraws > 3) return 1;
    return drawn;
}

// Most values inside 0 to 1, the rest anything a host could send.
float parameterValue(ByteReader& in) {
    if (in.byte() < 160) return static_cast<float>(in.upTo(65535)) / 65535.0f;
    return hostFloat(in);
}

float sampleRate(ByteReader& in) {
    static constexpr float kRates[] = {44100.0f,  48000.0f,  88200.0f, 96000.0f,
                                       176400.0f, 192000.0f, 22050.0f, 8000.0f};
    const uint8_t selector = in.byte();
    if (selector < 128) return kRates[selector % 8];
    return hostFloat(in);
}

bool nominal(float value) {
    return value >= 0.0f && value <= 1.0f;
}

bool nominalRate(float rate) {
    return rate >= kLowestNominalRate && rate <= kHighestNominalRate;
}

template <class Sample> struct Block {
    std::vector<Sample> left, right;
    bool nominal = true;

    Block(ByteReader& in, size_t frames) : left(frames), right(frames) {
        const uint8_t source = in.byte() % 4;
        const Sample constant = static_cast<Sample>(hostFloat(in));
        for (size_t i = 0; i < frames; ++i) {
            left[i] = next(in, source, constant);
            right[i] = next(in, source, constant);
        }
        for (size_t i = 0; i < frames; ++i)
            nominal = nominal && std::fabs(left[i]) <= kLargestNominalSample &&
                      std::fabs(right[i]) <= kLargestNominalSample;
    }

    static Sample next(ByteReader& in, uint8_t source, Sample constant) {
        switch (source) {
        case 0:
            return in.raw<Sample>();
        case 1:
            return static_cast<Sample>(in.raw<int16_t>()) / static_cast<Sample>(32768);
        case 2:
            return static_cast<Sample>(in.raw<int8_t>()) / static_cast<Sample>(4096);
        default:
            return constant;
        }
    }
};

template <class Sample>
void run(Engine& engine, const Sample* const* inputs, Sample* const* outputs, size_t frames,
         float rate) {
    const auto count = static_cast<int32_t>(frames);
    if constexpr (sizeof(Sample) == sizeof(float))
        engine.processReplacing(inputs, outputs, count, rate);
    else
        engine.processDoubleReplacing(inputs, outputs, count, rate);
}

template <class Sample>
void processBlock(ByteReader& in, Engine& engine, float rate, bool& historyNominal) {
    const size_t frames = in.upTo(512);
    const size_t split = in.upTo(static_cast<uint32_t>(frames));
    const bool inPlace = in.byte() & 1;
    Block<Sample> block(in, frames);
    historyNominal = historyNominal && block.nominal;

    Engine twin = engine;
    std::vector<Sample> wholeL(frames), wholeR(frames);
    std::vector<Sample> splitL(frames), splitR(frames);
    if (inPlace) {
        wholeL = block.left;
        wholeR = block.right;
        Sample* io[] = {wholeL.data(), wholeR.data()};
        run<Sample>(engine, io, io, frames, rate);
    } else {
        const Sample* inputs[] = {block.left.data(), block.right.data()};
        Sample* outputs[] = {wholeL.data(), wholeR.data()};
        run<Sample>(engine, inputs, outputs, frames, rate);
    }
    const Sample* firstIn[] = {block.left.data(), block.right.data()};
    Sample* firstOut[] = {splitL.data(), splitR.data()};
    run<Sample>(twin, firstIn, firstOut, split, rate);
    const Sample* secondIn[] = {block.left.data() + split, block.right.data() + split};
    Sample* secondOut[] = {splitL.data() + split, splitR.data() + split};
    run<Sample>(twin, secondIn, secondOut, frames - split, rate);

    require(holdsOnlyFiniteValues(engine.state()));
    require(holdsOnlyFiniteValues(twin.state()));
    if (!historyNominal || frames == 0) return;
    require(std::memcmp(wholeL.data(), splitL.data(), frames * sizeof(Sample)) == 0);
    require(std::memcmp(wholeR.data(), splitR.data(), frames * sizeof(Sample)) == 0);
    for (size_t i = 0; i < frames; ++i)
        require(std::isfinite(wholeL[i]) && std::isfinite(wholeR[i]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    seedSource = &in;
    zeroDraws = 0;
    Engine engine(fuzzedSeedDraw);

    float rate = sampleRate(in);
    bool historyNominal = nominalRate(rate);
    for (int32_t i = 0; i < kParameters; ++i) {
        const float value = parameterValue(in);
        engine.setParameter(i, value);
        historyNominal = historyNominal && nominal(value);
    }

    const uint32_t blocks = 1 + in.upTo(7);
    for (uint32_t b = 0; b < blocks; ++b) {
        const uint8_t control = in.byte();
        if (control & 2) {
            const int32_t index = static_cast<int32_t>(in.upTo(kParameters - 1));
            const float value = parameterValue(in);
            engine.setParameter(index, value);
            historyNominal = historyNominal && nominal(value);
        }
        if (control & 4) {
            rate = sampleRate(in);
            historyNominal = historyNominal && nominalRate(rate);
        }
        if (control & 1)
            processBlock<double>(in, engine, rate, historyNominal);
        else
            processBlock<float>(in, engine, rate, historyNominal);
    }
    return 0;
}
