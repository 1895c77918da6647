#pragma once

#include <ebur128.h>

#include <cstdint>
#include <vector>

namespace render {

// An amplitude in decibels; minus infinity for silence.
double decibels(double amplitude);

// Levels in decibels; minus infinity for silence.
struct Levels {
    double peakDbfs;
    double truePeakDbtp;
    double loudnessLufs;
};

// Sample peak, true peak, integrated loudness and loudness range of one file's worth of
// frames. A single channel counts as one channel, as a mono file is read, or with dualMono as
// mono played on both loudspeakers. NaN or infinite samples
// leave the loudness unmeasurable (NaN): the meter's gating would otherwise drop them silently.
// The meter is made of parts that each take every frame in order and are independent of one
// another, so that each can run on a thread of its own: the integrated loudness, the
// short-term loudness with the loudness range, and each channel's peaks. The integrated
// loudness has a part to itself because a meter that also keeps three seconds for the
// short-term loudness sums its blocks in another order, which can move the figure in its last
// bit.
class LoudnessMeter {
  public:
    static constexpr int kIntegratedPart = 0, kShortTermPart = 1, kFirstPeakPart = 2;

    LoudnessMeter(int channels, int sampleRate, bool dualMono = false);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    bool valid() const;
    int channels() const { return channels_; }
    int partCount() const { return kFirstPeakPart + channels_; }
    // Gives interleaved frames to one part.
    void add(int part, const double* interleaved, int64_t frames);
    void add(const double* interleaved, int64_t frames) {
        for (int part = 0; part < partCount(); ++part)
            add(part, interleaved, frames);
    }

    Levels levels() const;
    // In LU; 0 for material too short or too quiet to have a range.
    double loudnessRange() const;
    // The loudness of the last three seconds given (less at the start); minus infinity in
    // silence.
    double shortTermLoudness() const;
    // The highest true peak of the frames last given to the channel's part, as an amplitude.
    double lastTruePeak(int channel) const;

    // Frees every part but the integrated loudness, which is all that combinedLoudness() needs,
    // once the other figures have been read: the short-term part alone holds three seconds of
    // audio, too much to keep for every file of a long batch. Nothing else may be asked after.
    void keepOnlyIntegrated();

    // The integrated loudness of several meters' material taken as one programme, as an album's.
    static double combinedLoudness(const std::vector<const LoudnessMeter*>& meters);
    // NaN or infinite samples given to the integrated loudness part.
    int64_t nonFiniteSamples() const { return nonFinite_; }

  private:
    static constexpr unsigned long kSmallestRate = 16; // the least libebur128 measures
    std::vector<ebur128_state*> parts_;
    std::vector<std::vector<double>> channelScratch_;
    int channels_;
    int64_t nonFinite_ = 0;
};

} // namespace render
