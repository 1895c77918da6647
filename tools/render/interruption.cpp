#include "interruption.h"

#include <atomic>
#include <initializer_list>
#include <signal.h>
#include <unistd.h>

namespace render {

namespace {

std::atomic<int> publishing{0};
volatile sig_atomic_t signalled = 0;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the count");

void endInterrupted() {
    static const char kMessage[] = "corvalith2-render: interrupted\n";
    const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    static_cast<void>(written);
    _exit(1);
}

// The flag is set before the count is read, and the count lowered before the flag is read, so
// that a signal during the last publication is never lost.
extern "C" void onInterrupt(int) {
    signalled = 1;
    if (publishing.load() == 0) endInterrupted();
}

} // namespace

void catchInterruptions() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

PublishingOutputs::PublishingOutputs() {
    ++publishing;
}

PublishingOutputs::~PublishingOutputs() {
    if (--publishing == 0 && signalled) endInterrupted();
}

} // namespace render
