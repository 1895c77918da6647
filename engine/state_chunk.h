// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "parameters.h"

#include <array>
#include <cstdint>

namespace corvalith2 {

// Every binding stores the plug-in's whole setting as the seven values, 32-bit floats in
// little-endian byte order, index 0 first: no header, no version, nothing else.
constexpr int32_t kStateChunkSize = 4 * kNumParameters;
using StateChunk = std::array<uint8_t, kStateChunkSize>;
using ParameterFloats = std::array<float, kNumParameters>;

void encodeStateChunk(const ParameterFloats& values, StateChunk& chunk);

// Reads the first 28 bytes of the host's block, each value clamped into 0 to 1 (NaN stays).
// A null block or one shorter than a whole chunk gives false and reads nothing.
bool decodeStateChunk(const void* data, int32_t byteSize, ParameterFloats& values);

} // namespace corvalith2
