// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace render {

// A file written without a name in its destination folder (an unnamed temporary file where the
// file system offers one, a hidden temporary name otherwise), so that a failure or a kill leaves
// nothing behind. It gets its name only when it is published.
class PendingOutput {
  public:
    // The destination that stands for standard output: the file is written without a name in
    // the folder for temporary files and copied out whole when it is published.
    static constexpr const char* kStandardOutput = "-";

    // Refuses a destination that is not a regular file, or that exists unless replace.
    static bool create(const std::string& destination, bool replace, PendingOutput& output,
                       std::string& error);
    PendingOutput() = default;
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    const std::string& destination() const { return destination_; }
    // A new descriptor of the file, for a writer that closes its own.
    int duplicateDescriptor() const;
    bool writeAll(const void* data, size_t size, std::string& error);

    // Flushes the file to disk and checks the destination again; nothing visible changes.
    bool prepare(std::string& error);
    // Puts the prepared file in place. A file it replaces is kept aside under a hidden name
    // until finish(), so that withdraw() can put it back.
    bool publish(std::string& error);
    void withdraw();
    void finish();

  private:
    bool linkInPlace(const std::string& name, std::string& error);
    bool copyToStandardOutput(std::string& error);
    void discard();

    std::string destination_;
    std::string temporary_;     // empty for an unnamed file
    int interruptionSlot_ = -1; // the temporary's, removed by a signal that ends the run
    std::string keptAside_;
    bool replace_ = false;
    bool published_ = false;
    bool placedNew_ = false; // published where no file was
    bool toStandardOutput_ = false;
    int fd_ = -1;
};

// Outputs that go together, all or none: each is prepared before any is published, and a
// failure to publish one withdraws those already in place.
bool prepareAll(const std::vector<PendingOutput*>& outputs, std::string& error);
bool publishAll(const std::vector<PendingOutput*>& outputs, std::string& error);

// Refuses a destination that exists and is not a regular file (a folder, a device, a FIFO, a
// symbolic link), or exists at all unless replace.
bool checkDestination(const std::string& path, bool replace, std::string& error);

// True if both paths name the same file: the same existing file through any links or
// spelling, or the same name in the same folder for files not yet there.
bool sameFile(const std::string& a, const std::string& b);

} // namespace render
