#include "state_recovery.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvalith2 {

namespace {

// Infinities and not-a-numbers are the doubles whose exponent bits are all set. The check reads
// the state as 16-bit halves of its 8-byte words: each half that holds a double's exponent is
// masked to it, every other half (the mantissas, flags, noise states, padding) to nothing, and
// the largest masked half is the exponent field of all ones exactly when some double has it.
// One pass without a branch, eight halves to a vector register.
constexpr uint64_t kExponentBits = 0x7FF0000000000000u;
constexpr std::size_t kStateHalves = sizeof(EngineState) / sizeof(int16_t);
static_assert(sizeof(EngineState) % sizeof(uint64_t) == 0 && alignof(EngineState) >= 8,
              "the state is a whole number of aligned words");
// The half that holds the exponent, read as an int16_t, whatever the byte order.
constexpr int16_t kExponentHalf = 0x7FF0;
using HalfMasks = std::array<int16_t, kStateHalves>;

// The exponent mask of every double in a state, from the one list of the state's fields.
struct ExponentMasks {
    const EngineState& state;
    HalfMasks masks{};

    void operator()(const double& field) {
        const std::size_t offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&field) -
                                                            reinterpret_cast<const char*>(&state));
        std::memcpy(reinterpret_cast<unsigned char*>(masks.data()) + offset, &kExponentBits,
                    sizeof kExponentBits);
    }
    template <std::size_t n> void operator()(const std::array<double, n>& values) {
        for (const double& v : values)
            (*this)(v);
    }
    template <class Field> void operator()(const Field&) {}
};

HalfMasks exponentMasks() {
    const EngineState layout;
    ExponentMasks visit{layout};
    EngineState::forEachField(visit, layout);
    return visit.masks;
}

} // namespace

bool holdsOnlyFiniteValues(const EngineState& s) {
    static const HalfMasks masks = exponentMasks();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&s);
    int16_t largest = 0;
#pragma GCC unroll 8
    for (std::size_t i = 0; i < kStateHalves; ++i) {
        int16_t half;
        std::memcpy(&half, bytes + i * sizeof half, sizeof half);
        const int16_t masked = static_cast<int16_t>(half & masks[i]);
        largest = masked > largest ? masked : largest;
    }
    return largest != kExponentHalf;
}

void restartKeepingNoise(EngineState& state) {
    EngineState fresh;
    fresh.noiseL = state.noiseL;
    fresh.noiseR = state.noiseR;
    state = fresh;
}

} // namespace corvalith2
