// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "interruption.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

namespace render {

namespace {

std::atomic<int> publishing{0};
volatile sig_atomic_t signalled = 0;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the count");

// Each slot free (0), being filled or emptied (1), or holding a path to remove (2). The handler
// only reads slots that hold one, and unlink is safe to call from it.
constexpr int kSlots = 256;
std::atomic<int> slotState[kSlots];
char slotPath[kSlots][PATH_MAX];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

void endInterrupted() {
    for (int slot = 0; slot < kSlots; ++slot)
        if (slotState[slot].load() == 2) unlink(slotPath[slot]);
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

int removedOnInterruption(const char* path) {
    if (std::strlen(path) >= PATH_MAX) return -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        int expected = 0;
        if (!slotState[slot].compare_exchange_strong(expected, 1)) continue;
        std::strcpy(slotPath[slot], path);
        slotState[slot].store(2);
        return slot;
    }
    return -1;
}

void forgetRemovedOnInterruption(int slot) {
    if (slot >= 0 && slot < kSlots) slotState[slot].store(0);
}

} // namespace render
