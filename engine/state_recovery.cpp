// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "state_recovery.h"

#include "cpu_features.h"
#include "output_modes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// The check has a build for processors with AVX2 (not on Windows, whose compilers cannot
// align the stack for AVX's wider spills), into which it is inlined whole (clang's flatten
// inlines one level only).
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) &&     \
    !defined(_WIN32)
#define CORVALITH2_CHECK_BUILT_FOR_AVX2 1
#endif
#if defined(__clang__)
#define CORVALITH2_CHECK_INLINE inline __attribute__((always_inline))
#else
#define CORVALITH2_CHECK_INLINE inline
#endif

namespace corvalith2 {

namespace {

// Infinities and not-a-numbers are the doubles whose exponent bits are all set: one more unit
// of exponent then carries into the sign bit. The check reads the state as 8-byte words: each
// word that holds a double is masked to its exponent, every other word (flags, noise states,
// padding) to nothing, and the carries of all words are or-ed together. One pass without a
// branch, two words to a vector register (four in the build for AVX2).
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

// Formed when the module loads, so that no processing call meets a guarded first-time
// initialisation.
const WordMasks kMasks = exponentMasks();

// The exponent carries of a part of a state (the whole state or a mode's part), or-ed together.
// Where a part lies in the state and how many words it has are known when the check is
// compiled, so that each part's loop has a fixed count.
template <class Part>
CORVALITH2_CHECK_INLINE uint64_t exponentCarriesOf(const EngineState& s, const Part& part) {
    static_assert(alignof(Part) % sizeof(uint64_t) == 0, "a part is a whole number of words");
    constexpr std::size_t kWords = sizeof(Part) / sizeof(uint64_t);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&part);
    const uint64_t* masks = kMasks.data() + (bytes - reinterpret_cast<const unsigned char*>(&s)) /
                                                std::ptrdiff_t{sizeof(uint64_t)};
    uint64_t carries = 0;
#pragma GCC unroll 8
    for (std::size_t i = 0; i < kWords; ++i) {
        uint64_t word;
        std::memcpy(&word, bytes + i * sizeof word, sizeof word);
        carries |= (word & masks[i]) + kExponentUnit;
    }
    return carries;
}

// The exponent carries of the part of the state a mode writes besides the chain's stages, as
// its header names it (modes/): none for a mode without one.
template <OutputMode mode> CORVALITH2_CHECK_INLINE uint64_t modePartCarries(const EngineState& s) {
    const auto part = OutputModeParts<mode>::statePart(s);
    if constexpr (std::is_same_v<decltype(part), const std::nullptr_t>)
        return 0;
    else
        return exponentCarriesOf(s, *part);
}

template <std::size_t... m>
CORVALITH2_CHECK_INLINE bool modePartHoldsOnlyFinite(OutputMode mode, const EngineState& s,
                                                     std::index_sequence<m...>) {
    uint64_t carries = 0;
    (void)((mode == static_cast<OutputMode>(m) &&
            (carries = modePartCarries<static_cast<OutputMode>(m)>(s), true)) ||
           ...);
    return (carries & kSignBit) == 0;
}

CORVALITH2_CHECK_INLINE bool modePartHoldsOnlyFinite(OutputMode mode, const EngineState& s) {
    return modePartHoldsOnlyFinite(mode, s, std::make_index_sequence<kNumChainModes>{});
}

#if defined(CORVALITH2_CHECK_BUILT_FOR_AVX2)
// The same compiled for AVX2, four words to a vector register: half the instructions.
__attribute__((target("avx2"), flatten)) bool
modePartHoldsOnlyFiniteBuiltForAvx2(OutputMode mode, const EngineState& s) {
    return modePartHoldsOnlyFinite(mode, s);
}
#endif

} // namespace

bool modePartHoldsOnlyFiniteValues(OutputMode mode, const EngineState& s) {
#if defined(CORVALITH2_CHECK_BUILT_FOR_AVX2)
    if (processorHasAvx2()) return modePartHoldsOnlyFiniteBuiltForAvx2(mode, s);
#endif
    return modePartHoldsOnlyFinite(mode, s);
}

void restartKeepingNoise(EngineState& state) {
    EngineState fresh;
    fresh.noiseL = state.noiseL;
    fresh.noiseR = state.noiseR;
    state = fresh;
}

} // namespace corvalith2
