#pragma once

namespace corvalith2 {

// Whether this processor rounds a double to an integer in one instruction (SSE4.1). Read once,
// when the program or module is loaded, so the audio thread only reads a flag.
bool processorRoundsToIntegers();

} // namespace corvalith2
