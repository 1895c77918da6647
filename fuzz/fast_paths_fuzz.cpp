// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The fast forms against the literal ones, on any state, parameters, rate and samples: the
// fast chain and the literal chain start from copies of one fuzzed state and must leave the
// same output bits and the same bits in every state field (any two not-a-numbers count as
// equal: IEEE-754 leaves their payload open). The state is fuzzed around the edges of the fast
// forms' proofs: history entries near and beyond 2^23 and 2^24, fractional and at the 32-bit
// limit; digit counters near the decay trigger, fractional and negative. The stage-level forms
// (slope sum, leading digit, floors) are checked on the same bytes.
#include "block_values.h"
#include "fast/exact_floor.h"
#include "fast/fast_chain.h"
#include "fast/lead_digit_fast.h"
#include "fast/slope_sum.h"
#include "fuzz_input.h"
#include "literal_chain.h"
#include "state_bits.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

using corvalith2::EngineState;
using corvalith2::fuzz::ByteReader;
using corvalith2::fuzz::hostFloat;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

template <class T> bool sameBits(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(a) && std::isnan(b)) return true;
    }
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// An integer-valued entry near one of the proofs' edges, or any double.
double historyEntry(ByteReader& in) {
    static constexpr double kCentres[] = {0.0,         8388608.0,    -8388608.0,   16777216.0,
                                          -16777216.0, 2147483647.0, -2147483648.0};
    const uint8_t selector = in.byte();
    if (selector < 224) {
        const int32_t offset = static_cast<int32_t>(in.raw<int16_t>());
        return kCentres[selector % 7] + offset;
    }
    return in.raw<double>();
}

double digitCount(ByteReader& in) {
    const uint8_t selector = in.byte();
    if (selector < 128) return 960.0 + in.upTo(30) + (selector & 1 ? 0.5 : 0.0);
    if (selector < 200) return static_cast<double>(in.raw<int16_t>()) / 16.0;
    return in.raw<double>();
}

double anyValue(ByteReader& in) {
    return in.byte() < 200 ? static_cast<double>(hostFloat(in)) : in.raw<double>();
}

EngineState fuzzedState(ByteReader& in) {
    EngineState s;
    const bool fuzzHistories = in.byte() & 1;
    for (int k = 0; k < corvalith2::kHistorySize && fuzzHistories; ++k) {
        s.trend.outHistL[k] = historyEntry(in);
        s.trend.outHistR[k] = historyEntry(in);
    }
    if (in.byte() & 1) {
        for (int d = 1; d <= 9; ++d) {
            s.benford.digitCountL[d] = digitCount(in);
            s.benford.digitCountR[d] = digitCount(in);
        }
        s.benford.benfordErrL = anyValue(in);
        s.benford.benfordErrR = anyValue(in);
    }
    if (in.byte() & 1) {
        s.trend.leakAL = anyValue(in);
        s.trend.leakBR = anyValue(in);
        s.trend.leakErrL = anyValue(in);
        s.trend.leakFlip = in.byte() & 1;
        s.clipL.clipLast = anyValue(in);
        s.clipL.clipWasPos = in.byte() & 1;
        s.clipR.clipWasNeg = in.byte() & 1;
        s.glueR.glueFollow = anyValue(in);
        s.input.sideLow2 = anyValue(in);
        s.input.sideLowFlip = in.byte() & 1;
        s.noiseDraw.prevUnitL = anyValue(in);
    }
    s.noiseL = in.raw<uint32_t>() | 1u;
    s.noiseR = in.raw<uint32_t>() | 1u;
    return s;
}

template <class Sample, template <class, corvalith2::OutputMode> class Fast>
void compareChains(const EngineState& start, const corvalith2::BlockValues& b,
                   const std::vector<double>& inL, const std::vector<double>& inR) {
    const std::vector<Sample> l(inL.begin(), inL.end()), r(inR.begin(), inR.end());
    const int32_t frames = static_cast<int32_t>(l.size());
    std::vector<Sample> literalL(l.size()), literalR(l.size()), fastL(l.size()), fastR(l.size());
    EngineState literal = start, fast = start;
    const Sample* in[] = {l.data(), r.data()};
    Sample* literalOut[] = {literalL.data(), literalR.data()};
    Sample* fastOut[] = {fastL.data(), fastR.data()};
    corvalith2::runBlockInMode<Sample, corvalith2::LiteralChain>(b.ditherMode, literal, b, in,
                                                                 literalOut, frames);
    corvalith2::runBlockInMode<Sample, Fast>(b.ditherMode, fast, b, in, fastOut, frames);
    for (size_t i = 0; i < l.size(); ++i)
        require(sameBits(literalL[i], fastL[i]) && sameBits(literalR[i], fastR[i]));
    require(stateBits(literal) == stateBits(fast));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);

    // Stage-level forms on values taken straight from the input.
    const double value = in.byte() < 128 ? std::floor(historyEntry(in)) : in.raw<double>();
    require(corvalith2::leadDigitFast(value) == corvalith2::leadDigit(value));
    const int32_t whole = in.raw<int32_t>();
    const bool highIsNext = (in.byte() & 1) != 0 && whole < INT32_MAX;
    int32_t lowDigit, highDigit;
    corvalith2::leadDigitsOfWholeNeighbours(whole, highIsNext, lowDigit, highDigit);
    require(lowDigit == corvalith2::leadDigit(static_cast<double>(whole)) &&
            highDigit ==
                corvalith2::leadDigit(static_cast<double>(whole) + (highIsNext ? 1.0 : 0.0)));
    require(sameBits(corvalith2::floorWithoutCall(value), std::floor(value)));
    require(sameBits(corvalith2::ceilWithoutCall(value), std::ceil(value)));
    corvalith2::OutputHistory history{};
    for (double& entry : history)
        entry = historyEntry(in);
    const int32_t w = 3 + static_cast<int32_t>(in.upTo(95));
    require(sameBits(corvalith2::slopeSumFast(history.data(), w),
                     corvalith2::slopeSumLiteral(history.data(), w)));

    // The whole chain.
    const EngineState start = fuzzedState(in);
    corvalith2::ParameterValues p;
    double* fields[] = {&p.sidepas, &p.glue, &p.scope, &p.skronk, &p.girth, &p.drive};
    for (double* field : fields)
        *field = in.byte() < 192 ? in.upTo(1000) / 1000.0 : static_cast<double>(hostFloat(in));
    p.dither = (in.upTo(6) + 0.5) / 5.999; // modes 0 to 5, and 6 leaves the pair unchanged
    static constexpr float kRates[] = {8000.0f, 44100.0f, 96000.0f, 192000.0f, 400000.0f};
    const corvalith2::BlockValues b = corvalith2::BlockValues::compute(kRates[in.upTo(4)], p);
    const size_t frames = 1 + in.upTo(300);
    std::vector<double> inL(frames), inR(frames);
    for (size_t i = 0; i < frames; ++i) {
        inL[i] = in.byte() < 240 ? static_cast<int16_t>(in.raw<int16_t>()) / 16384.0 : anyValue(in);
        inR[i] = in.byte() < 240 ? static_cast<int16_t>(in.raw<int16_t>()) / 16384.0 : anyValue(in);
    }
    // The form this processor runs, and the one processors without SSE4.1 run.
    compareChains<float, corvalith2::FastChain>(start, b, inL, inR);
    compareChains<double, corvalith2::FastChain>(start, b, inL, inR);
    compareChains<float, corvalith2::FastChainByTruncation>(start, b, inL, inR);
    compareChains<double, corvalith2::FastChainByTruncation>(start, b, inL, inR);
    return 0;
}
