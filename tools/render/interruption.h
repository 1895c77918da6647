// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

namespace render {

// SIGINT, SIGTERM and SIGHUP end the run at once, whatever it waits for (a FIFO without a
// writer, say): outputs have no names until they are published, so nothing is left behind.
// While outputs are being published the signal waits, so that each gets its name whole.
void catchInterruptions();

// Held while outputs get their names; a signal that came meanwhile ends the run when the last
// one is let go.
class PublishingOutputs {
  public:
    PublishingOutputs();
    ~PublishingOutputs();
    PublishingOutputs(const PublishingOutputs&) = delete;
    PublishingOutputs& operator=(const PublishingOutputs&) = delete;
};

// A hidden file that a signal ending the run removes (a partial output, on a file system
// without unnamed files): the slot to forget it by, or -1 if none is free.
int removedOnInterruption(const char* path);
void forgetRemovedOnInterruption(int slot);

} // namespace render
