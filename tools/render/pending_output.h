#pragma once

#include <string>

namespace render {

// A file written under a temporary name in its destination folder and renamed into place only
// by commit(); removed on destruction otherwise, so a failure leaves nothing behind.
class PendingOutput {
  public:
    static bool create(const std::string& destination, PendingOutput& output, std::string& error);
    PendingOutput() = default;
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // A new descriptor of the temporary file, for a writer that closes its own.
    int duplicateDescriptor() const;
    bool writeAll(const void* data, size_t size, std::string& error);
    // Flushes to disk and renames over the destination; refuses an existing one unless replace.
    bool commit(bool replace, std::string& error);

  private:
    void discard();

    std::string destination_;
    std::string temporary_;
    int fd_ = -1;
};

// True if both paths name the same existing file (also through links).
bool sameFile(const std::string& a, const std::string& b);
bool fileExists(const std::string& path);

} // namespace render
