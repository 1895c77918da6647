#pragma once

#include <ebur128.h>

#include <cstdint>
#include <vector>

namespace render {

// Levels in decibels; minus infinity for silence.
struct Levels {
    double peakDbfs;
    double truePeakDbtp;
    double loudnessLufs;
};

// Sample peak, true peak and integrated loudness of one file's worth of frames. A single
// channel counts as mono played on both loudspeakers. NaN or infinite samples leave the
// loudness unmeasurable (NaN): the meter's gating would otherwise drop them silently.
class LoudnessMeter {
  public:
    LoudnessMeter(int channels, int sampleRate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    bool valid() const { return state_ != nullptr; }
    void add(const std::vector<double>& interleaved, int64_t frames);
    Levels levels() const;
    int64_t nonFiniteSamples() const { return nonFinite_; }

  private:
    ebur128_state* state_;
    int channels_;
    int64_t nonFinite_ = 0;
};

} // namespace render
