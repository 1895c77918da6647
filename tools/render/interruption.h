#pragma once

namespace render {

// SIGINT, SIGTERM and SIGHUP ask the program to stop: renders under way end without their
// output, and no new one starts.
void catchInterruptions();
bool interruptionRequested();

} // namespace render
