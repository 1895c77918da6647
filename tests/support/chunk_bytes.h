// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// The state chunk's bytes for the values: one little-endian 32-bit float each, as every build
// saves them.
inline std::vector<uint8_t> littleEndianChunk(const std::vector<float>& values) {
    std::vector<uint8_t> bytes;
    for (const float value : values) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(bits >> shift));
    }
    return bytes;
}
