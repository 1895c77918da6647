// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct soxr;

namespace render {

// The frames that inputFrames make at another rate: their length times the ratio, rounded.
int64_t convertedFrames(int64_t inputFrames, int inputRate, int outputRate);

// Converts interleaved frames from one sample rate to another with libsoxr at its very-high-
// quality setting (linear phase, one thread, so that a run gives the same bits every time).
// The library takes its own filter's delay off, so that the output starts aligned with the
// input; given every input frame and then finished, it has given round(frames x ratio)
// frames, which this enforces.
class SampleRateConverter {
  public:
    SampleRateConverter(int channels, int inputRate, int outputRate);
    ~SampleRateConverter();
    SampleRateConverter(const SampleRateConverter&) = delete;
    SampleRateConverter& operator=(const SampleRateConverter&) = delete;

    // Empty, or why the converter could not be made.
    const std::string& error() const { return error_; }
    // Appends what the frames give to out.
    void add(const double* interleaved, int64_t frames, std::vector<double>& out);
    // Appends what is left once every frame is given.
    void finish(std::vector<double>& out);

  private:
    void keep(const double* converted, int64_t frames, std::vector<double>& out);

    soxr* converter_ = nullptr;
    const int channels_;
    const int inputRate_, outputRate_;
    int64_t inputFrames_ = 0, outputFrames_ = 0;
    std::vector<double> scratch_;
    std::string error_;
};

} // namespace render
