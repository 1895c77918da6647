#include "interruption.h"

#include <csignal>
#include <initializer_list>

namespace render {

namespace {

volatile std::sig_atomic_t interruptedBy = 0;

extern "C" void onInterrupt(int signal) {
    interruptedBy = signal;
}

} // namespace

void catchInterruptions() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, onInterrupt);
}

bool interruptionRequested() {
    return interruptedBy != 0;
}

} // namespace render
