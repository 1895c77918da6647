#include "state_recovery.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvalith2 {

namespace {

// Infinities and not-a-numbers are the doubles whose exponent bits are all set: one more unit
// of exponent then carries into the sign bit. Marks of all fields are or-ed together without a
// branch, so the whole state is one pass of loads, ands, adds and ors.
constexpr uint64_t kExponentBits = 0x7FF0000000000000u;
constexpr uint64_t kExponentUnit = 0x0010000000000000u;
constexpr uint64_t kSignBit = 0x8000000000000000u;

uint64_t nonFiniteMark(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & kExponentBits) + kExponentUnit;
}

struct NonFiniteMarks {
    uint64_t marks = 0;

    void operator()(double value) { marks |= nonFiniteMark(value); }
    // Four marks at a time into four accumulators: two vector registers' worth, with no
    // chain of ors through one register.
    template <std::size_t n> void operator()(const std::array<double, n>& values) {
        uint64_t m[4] = {0, 0, 0, 0};
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4)
            for (std::size_t k = 0; k < 4; ++k)
                m[k] |= nonFiniteMark(values[i + k]);
        for (; i < n; ++i)
            m[0] |= nonFiniteMark(values[i]);
        marks |= (m[0] | m[1]) | (m[2] | m[3]);
    }
    // Flags and noise states have no value that is not finite.
    template <class Field> void operator()(const Field&) {}
};

} // namespace

bool holdsOnlyFiniteValues(const EngineState& s) {
    NonFiniteMarks visit;
    EngineState::forEachField(visit, s);
    return (visit.marks & kSignBit) == 0;
}

void restartKeepingNoise(EngineState& state) {
    EngineState fresh;
    fresh.noiseL = state.noiseL;
    fresh.noiseR = state.noiseR;
    state = fresh;
}

} // namespace corvalith2
