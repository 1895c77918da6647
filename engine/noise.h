// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace corvalith2 {

// One 32-bit xorshift generator state (shifts 13, 17, 5).
inline uint32_t xorshiftStep(uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// A draw from 0 to 32767. The C library's rand() is reduced to its low 15 bits so that
// every library (glibc's goes up to 2^31 - 1) gives the same range.
using SeedDraw = int (*)();
int standardSeedDraw();

// 2^32 - r for a draw r, drawn again while r is 0.
inline uint32_t seedNoiseState(SeedDraw draw) {
    uint32_t state = 1;
    do {
        const uint32_t r = static_cast<uint32_t>(draw());
        state = r * 4294967295u;
    } while (state < 16386u);
    return state;
}

} // namespace corvalith2
