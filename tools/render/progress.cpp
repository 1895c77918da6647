// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "progress.h"

#include <cstdio>
#include <string>

namespace render {

namespace {

constexpr int kBarWidth = 40;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

} // namespace

// With no frames to count, the display stays off, which also keeps draw() from dividing by a zero
// total.
Progress::Progress(bool shown, int files, int64_t totalFrames)
    : shown_(shown && totalFrames > 0), files_(files), totalFrames_(totalFrames) {}

void Progress::advance(int64_t frames) {
    if (!shown_) return;
    frames_ += frames;
    draw(false);
}

void Progress::fileDone(bool failed) {
    if (!shown_) return;
    if (failed) ++filesFailed_;
    ++filesDone_;
    draw(true);
}

void Progress::draw(bool always) {
    // Rounds down, so 399 of 400 frames still shows 99%.
    const int percent = static_cast<int>(frames_.load() * 100 / totalFrames_);
    // A render thread must not wait for the terminal. A skipped draw loses no count, because the
    // counters are atomic and a later draw reads them afresh. The lock guards lastPercent_,
    // lastDrawn_ and drawn_.
    std::unique_lock<std::mutex> lock(drawing_, std::try_to_lock);
    if (!lock.owns_lock()) return; // another thread is drawing the same line
    const auto now = std::chrono::steady_clock::now();
    if (files_ == 1) {
        if (percent == lastPercent_) return;
        // At 57%, 57 * 40 / 100 gives 22 marks and 18 spaces.
        const int filled = percent * kBarWidth / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%",
                     std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kBarWidth - filled), ' ').c_str(), percent);
    } else {
        // fileDone() passes true, so a finished file shows even within the interval.
        if (!always && now - lastDrawn_ < kRedrawInterval) return;
        // A failed file's frames are never all done: the count of failures says why.
        const int failed = filesFailed_.load();
        const std::string failures = failed ? ", " + std::to_string(failed) + " failed" : "";
        std::fprintf(stderr, "\r%d of %d files%s, %lld of %lld frames (%d%%)   ", filesDone_.load(),
                     files_, failures.c_str(), static_cast<long long>(frames_.load()),
                     static_cast<long long>(totalFrames_), percent);
    }
    std::fflush(stderr);
    lastPercent_ = percent;
    lastDrawn_ = now;
    drawn_ = true;
}

void Progress::clear() {
    // Waits for the lock, unlike draw(), since the caller prints next and a half-drawn line must
    // not mix with its message.
    std::lock_guard<std::mutex> lock(drawing_);
    if (drawn_) std::fprintf(stderr, "\r%*s\r", 96, "");
    drawn_ = false;
}

} // namespace render
