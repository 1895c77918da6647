#include "state_recovery.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace corvalith2 {

namespace {

// Infinities and not-a-numbers are the doubles whose exponent bits are all set: one more unit
// of exponent then carries into the sign bit. The check reads the state as 8-byte words: each
// word that holds a double is masked to its exponent, every other word (flags, noise states,
// padding) to nothing, and the carries of all words are or-ed together. One pass without a
// branch, two words to a vector register.
constexpr uint64_t kExponentBits = 0x7FF0000000000000u;
constexpr uint64_t kExponentUnit = 0x0010000000000000u;
constexpr uint64_t kSignBit = 0x8000000000000000u;
constexpr std::size_t kStateWords = sizeof(EngineState) / sizeof(uint64_t);
static_assert(sizeof(EngineState) % sizeof(uint64_t) == 0 && alignof(EngineState) >= 8,
              "the state is a whole number of aligned words");
using WordMasks = std::array<uint64_t, kStateWords>;

// The exponent mask of every double in a state, from the one list of the state's fields.
struct ExponentMasks {
    const EngineState& state;
    WordMasks masks{};

    void operator()(const double& field) {
        const std::size_t offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&field) -
                                                            reinterpret_cast<const char*>(&state));
        masks[offset / sizeof(uint64_t)] = kExponentBits;
    }
    template <std::size_t n> void operator()(const std::array<double, n>& values) {
        for (const double& v : values)
            (*this)(v);
    }
    template <class Field> void operator()(const Field&) {}
};

WordMasks exponentMasks() {
    const EngineState layout;
    ExponentMasks visit{layout};
    EngineState::forEachField(visit, layout);
    return visit.masks;
}

// The words [begin, end) of a state.
struct WordRange {
    std::size_t begin = 0, end = 0;
};

template <class Part> WordRange wordsOf(const EngineState& state, const Part& part) {
    const std::size_t offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&part) -
                                                        reinterpret_cast<const char*>(&state));
    return {offset / sizeof(uint64_t),
            (offset + sizeof(Part) + sizeof(uint64_t) - 1) / sizeof(uint64_t)};
}

WordRange chainWords() {
    const EngineState layout;
    return wordsOf(layout, static_cast<const ChainStagesOf<double>&>(layout));
}

// The part besides the chain's stages that a call in each mode writes, as the fast chain's
// kernels store it (fast_mode_*.h). Mode 2 writes no draws, but shares the part with mode 3.
using ModeParts = std::array<WordRange, std::size(kOutputModes)>;

ModeParts modeParts() {
    const EngineState layout;
    ModeParts parts{};
    parts[kModeMulv] = parts[kModeQuorvane] = wordsOf(layout, layout.trend);
    parts[kModeTrisell] = parts[kModeBrevant] = wordsOf(layout, layout.noiseDraw);
    parts[kModeZell] = wordsOf(layout, layout.benford);
    return parts;
}

// Formed when the module loads, so that no processing call meets a guarded first-time
// initialisation.
const WordMasks kMasks = exponentMasks();
const WordRange kChainWords = chainWords();
const ModeParts kModeParts = modeParts();

// The exponent carries of the words [begin, end) of a state, or-ed together.
inline uint64_t exponentCarries(const EngineState& s, std::size_t begin, std::size_t end) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&s);
    uint64_t carries = 0;
#pragma GCC unroll 8
    for (std::size_t i = begin; i < end; ++i) {
        uint64_t word;
        std::memcpy(&word, bytes + i * sizeof word, sizeof word);
        carries |= (word & kMasks[i]) + kExponentUnit;
    }
    return carries;
}

} // namespace

bool holdsOnlyFiniteValues(const EngineState& s) {
    return (exponentCarries(s, 0, kStateWords) & kSignBit) == 0;
}

bool writtenPartsHoldOnlyFiniteValues(OutputMode mode, const EngineState& s) {
    const WordRange& part = kModeParts[mode];
    const uint64_t carries = exponentCarries(s, kChainWords.begin, kChainWords.end) |
                             exponentCarries(s, part.begin, part.end);
    return (carries & kSignBit) == 0;
}

void restartKeepingNoise(EngineState& state) {
    EngineState fresh;
    fresh.noiseL = state.noiseL;
    fresh.noiseR = state.noiseR;
    state = fresh;
}

} // namespace corvalith2
