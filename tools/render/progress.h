// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace render {

// Progress on standard error, drawn only where it is a terminal: a bar for one file, files
// done of all and frames for several. Safe to call from several render threads.
class Progress {
  public:
    Progress(bool shown, int files, int64_t totalFrames);
    void advance(int64_t frames);
    void fileDone(bool failed);
    // Clears the line, so that what is printed next starts on a clean one.
    void clear();

  private:
    void draw(bool always);

    const bool shown_;
    const int files_;
    const int64_t totalFrames_;
    std::atomic<int64_t> frames_{0};
    std::atomic<int> filesDone_{0}, filesFailed_{0};
    std::mutex drawing_;
    std::chrono::steady_clock::time_point lastDrawn_{};
    int lastPercent_ = -1;
    bool drawn_ = false;
};

} // namespace render
