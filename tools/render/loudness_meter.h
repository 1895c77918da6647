// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "gated_loudness.h"
#include "true_peak_meter.h"

#include <ebur128.h>

#include <cstdint>
#include <memory>
#include <string>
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

// Which meter measures the true peak: our own interpolator (TruePeakMeter), or libebur128's,
// kept for comparison.
enum class TruePeakSource { interpolator, libebur128 };
// "interpolator" or "libebur128"; false for any other name.
bool truePeakSourceNamed(const std::string& name, TruePeakSource& source);
// Which meter measures the loudness and its range: our own (GatedLoudness), or libebur128,
// kept for comparison.
enum class LoudnessSource { builtin, libebur128 };
// "builtin" or "libebur128"; false for any other name.
bool loudnessSourceNamed(const std::string& name, LoudnessSource& source);

struct MeterChoices {
    TruePeakSource truePeak = TruePeakSource::interpolator;
    LoudnessSource loudness = LoudnessSource::builtin;
    // Short-term loudness read after any frame, not only every 100 ms (see GatedLoudness).
    bool shortTermAnywhere = false;
};

// Sample peak, true peak, integrated loudness and loudness range of one file's worth of
// frames. A single channel counts as one channel, as a mono file is read, or with dualMono as
// mono played on both loudspeakers. NaN or infinite samples
// leave the loudness unmeasurable (NaN): the meter's gating would otherwise drop them silently.
// The meter is made of two parts that each take every frame in order and are independent of
// each other, so that each can run on a thread of its own: the loudness (the integrated and
// short-term loudness and the range) and the peaks of both channels.
class LoudnessMeter {
  public:
    static constexpr int kLoudnessPart = 0, kPeakPart = 1, kPartCount = 2;

    LoudnessMeter(int channels, int sampleRate, bool dualMono = false, MeterChoices sources = {});
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    bool valid() const;
    int channels() const { return channels_; }
    int partCount() const { return kPartCount; }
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
    // silence. Without MeterChoices::shortTermAnywhere, read it only every 100 ms.
    double shortTermLoudness() const;
    // The highest true peak of the frames given to the peak part since the last call (or the
    // start), as an amplitude.
    double takeStretchTruePeak();

    // Frees what combinedLoudness() does not need, once the other figures have been read.
    // Nothing else may be asked after.
    void keepOnlyIntegrated();

    // The integrated loudness of several meters' material taken as one programme, as an album's.
    static double combinedLoudness(const std::vector<const LoudnessMeter*>& meters);
    // NaN or infinite samples given to the loudness part.
    int64_t nonFiniteSamples() const { return nonFinite_; }

  private:
    static constexpr unsigned long kSmallestRate = 16; // the least libebur128 measures
    static constexpr int kLargestRate = 2822400;       // and the most
    std::unique_ptr<GatedLoudness> gated_;
    // With LoudnessSource::libebur128, the library's state in place of gated_.
    ebur128_state* loudness_ = nullptr;
    std::unique_ptr<TruePeakMeter> peaks_;
    // With TruePeakSource::libebur128, the library's peak state in place of peaks_.
    ebur128_state* libraryPeaks_ = nullptr;
    double libraryStretchPeak_ = 0.0;
    int channels_;
    int64_t nonFinite_ = 0;
};

} // namespace render
