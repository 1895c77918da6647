// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "loudness_meter.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace render {

// One point of a file's loudness over time: the short-term loudness at that moment and the
// highest true peak since the previous point. The short-term loudness is NaN until its window
// of kShortTermWindowSeconds is full: before that it reads low, ramping up as the window fills.
// Where a point stands for more than the short-term loudness's own three seconds, the lowest
// and highest it took since the previous point too, so that a long file's curve misses nothing
// between its points.
struct CurvePoint {
    static constexpr double kShortTermWindowSeconds = 3.0;
    double seconds;
    double shortTermLufs;
    double truePeakDbtp;
    double lowestLufs, highestLufs;
};

// A loudness meter that also keeps, when asked to, the file's loudness curve at a fixed step.
// Like the meter's, its parts may each be fed on a thread of their own.
class TrackMeter {
  public:
    // curveStepSeconds 0 keeps no curve.
    TrackMeter(int channels, int sampleRate, double curveStepSeconds, bool dualMono = false,
               MeterChoices choices = {});

    bool valid() const { return meter_.valid(); }
    int partCount() const { return meter_.partCount(); }
    void add(int part, const double* interleaved, int64_t frames);
    const LoudnessMeter& meter() const { return meter_; }
    LoudnessMeter& meter() { return meter_; }
    // Once every part has taken every frame.
    std::vector<CurvePoint> curve() const;

  private:
    struct PartCurve {
        int64_t frames = 0;
        double lowestSincePoint = HUGE_VAL, highestSincePoint = -HUGE_VAL;
        std::vector<double> values;          // short-term loudness, or true peak amplitudes
        std::vector<double> lowest, highest; // short-term loudness between points
    };
    void addUntilPoint(int part, const double* interleaved, int64_t frames);

    LoudnessMeter meter_;
    int sampleRate_;
    int64_t stepFrames_;
    // The short-term loudness is looked at this often between points, at most once a second.
    int64_t lookFrames_;
    int64_t windowFrames_; // the short-term loudness's window, once full
    std::vector<PartCurve> parts_;
};

// Every part of a meter as a consumer of blocks of its own (for BlockWorker).
std::vector<std::function<void(const double*, int64_t)>> partConsumers(TrackMeter& meter);

// The curve step that gives a long file about as many points as a wide picture has pixels and
// a short one ten points a second.
double curveStepFor(double seconds);

} // namespace render
