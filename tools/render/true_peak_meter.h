// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

namespace render {

// Sample peak and true peak of one or two channels, both channels in one pass. The true peak is
// the largest absolute value of the signal interpolated by ITU-R BS.1770-4 Annex 2's 48-tap
// filter: four times oversampled below 96 kHz, twice below 192 kHz, not at all from 192 kHz on
// (the signal is then already as dense as 4 × 48 kHz). It is taken over every point the
// filter has its whole window for, so the last few samples count only as samples.
class TruePeakMeter {
  public:
    TruePeakMeter(int channels, int sampleRate);

    static int oversamplingFor(int sampleRate);
    // Interleaved frames of the meter's channels, in order.
    void add(const double* interleaved, int64_t frames);

    // The largest absolute sample of every channel (NaN samples are passed over).
    double samplePeak() const { return samplePeak_; }
    // The largest absolute interpolated value of every channel, as an amplitude; infinite
    // where a sample is.
    double truePeak() const;
    // The true peak of the frames given since the last call (or the start), as an amplitude;
    // the next stretch starts empty.
    double takeStretchPeak();

  private:
    void addPairs(const double* pairs, int64_t frames);
    void measureWindows(const double* pairs, int64_t windows);
    void measureBlock(const double* windows, int64_t count, double reach);

    const int channels_;
    const int oversampling_;
    // The last 11 frames given (the filter's history, silence at first) as pairs, then room
    // for as many new ones. A single channel is measured as pairs of equal samples.
    std::vector<double> stitch_;
    std::vector<double> monoPairs_;
    double samplePeak_ = 0.0;
    double truePeak_ = 0.0;    // of the stretches taken so far
    double stretchPeak_ = 0.0; // of the current stretch
};

} // namespace render
