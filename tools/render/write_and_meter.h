// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "audio_file.h"
#include "block_worker.h"
#include "track_meter.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

// Output samples clipped to the output format's range in a stretch of frames.
struct ClipSpan {
    int64_t firstFrame, endFrame;
    int64_t samples;
};

// The writer and the parts of the two meters each on a thread of their own: the output meter
// takes the samples as the writer stored them, so every figure is what the file holds.
class WriteAndMeter {
  public:
    // largestInput: the most frames claimInput() is asked for at once.
    WriteAndMeter(AudioWriter& writer, TrackMeter& inputMeter, TrackMeter& outputMeter,
                  std::vector<ClipSpan>& clips, int64_t clipGapFrames, int64_t largestInput)
        : writer_(writer), clips_(clips), clipGap_(clipGapFrames),
          channels_(outputMeter.meter().channels()),
          inputWorker_(inputMeter.meter().channels(), partConsumers(inputMeter), largestInput),
          outputWorker_(channels_, partConsumers(outputMeter)),
          writeWorker_(channels_, {[this](const double* s, int64_t n) { write(s, n); }}) {}

    // Input frames for the input meter, and the output's frames, which lag behind them by the
    // plug-in's delay and the conversions after it.
    void addInput(const double* input, int64_t frames) { inputWorker_.push(input, frames); }
    // Or read in place: room for input frames, then the frames given (see BlockWorker::claim).
    double* claimInput(int64_t frames) { return inputWorker_.claim(frames); }
    void commitInput(int64_t frames) { inputWorker_.commit(frames); }
    void addOutput(const double* output, int64_t frames) { writeWorker_.push(output, frames); }
    bool failed() const { return failed_.load(std::memory_order_relaxed); }
    // Waits for every block; false with the writer's message if a write failed.
    bool finish(std::string& error) {
        inputWorker_.finish();
        writeWorker_.finish();
        outputWorker_.finish();
        error = error_;
        return !failed();
    }

  private:
    void write(const double* samples, int64_t frames);

    AudioWriter& writer_;
    std::vector<ClipSpan>& clips_;
    const int64_t clipGap_;
    int64_t written_ = 0;
    std::string error_;
    std::atomic<bool> failed_{false};
    const int channels_;
    BlockWorker inputWorker_, outputWorker_, writeWorker_;
};

} // namespace render
