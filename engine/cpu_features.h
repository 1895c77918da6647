// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

namespace corvalith2 {

// Whether this processor rounds a double to an integer in one instruction (SSE4.1), and whether
// it and the operating system run AVX's encoding and AVX2's integer operations. Read once, when the
// program or module is loaded, so the audio thread only reads a flag.
bool processorRoundsToIntegers();
bool processorHasAvx();
bool processorHasAvx2();

} // namespace corvalith2
