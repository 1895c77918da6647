// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "state_chunk.h"

#include <cstring>

namespace corvalith2 {

// Byte by byte, so the layout is the same on every platform.
void encodeStateChunk(const ParameterFloats& values, StateChunk& chunk) {
    for (int32_t i = 0; i < kNumParameters; ++i) {
        uint32_t bits;
        // The shifts below work on the integer's value, not on its place in memory: 1.0f has the
        // bits 0x3F800000 and is stored as 00 00 80 3F.
        std::memcpy(&bits, &values[i], sizeof bits);
        for (int32_t b = 0; b < 4; ++b)
            chunk[4 * i + b] = static_cast<uint8_t>(bits >> (8 * b));
    }
}

bool decodeStateChunk(const void* data, int32_t byteSize, ParameterFloats& values) {
    // A negative size fails here too; nothing in `values` has been touched yet.
    if (!data || byteSize < kStateChunkSize) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; i < kNumParameters; ++i) {
        uint32_t bits = 0;
        for (int32_t b = 0; b < 4; ++b)
            bits |= static_cast<uint32_t>(bytes[4 * i + b]) << (8 * b);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // Both comparisons are false for a not-a-number, which therefore passes unchanged, while
        // an infinity ends at 0 or 1 by its sign.
        if (value < 0.0f)
            value = 0.0f;
        else if (value > 1.0f)
            value = 1.0f;
        values[i] = value;
    }
    return true;
}

} // namespace corvalith2
