// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "track_meter.h"

#include <algorithm>
#include <cmath>

namespace render {

// Feeds a loudness meter and, when a curve step is given, records a point at each whole step. add
// cuts a part's frames so that no piece crosses a point or a look between points; addUntilPoint
// meters the piece and updates that part's own PartCurve, and curve() joins the loudness and peak
// parts' records. Because each part writes only its own record here, curve() has to wait until all
// parts are done.
TrackMeter::TrackMeter(int channels, int sampleRate, double curveStepSeconds, bool dualMono,
                       MeterChoices choices)
    : meter_(channels, sampleRate, dualMono,
             [&] {
                 // choices is the constructor's own copy, so the caller's is not changed.
                 choices.shortTermAnywhere = curveStepSeconds > 0.0; // at the curve's points
                 return choices;
             }()),
      sampleRate_(sampleRate),
      stepFrames_(curveStepSeconds > 0.0
                      ? std::max<int64_t>(1, std::llround(curveStepSeconds * sampleRate))
                      : 0),
      lookFrames_(stepFrames_ > sampleRate ? int64_t(sampleRate) : stepFrames_),
      windowFrames_(std::llround(CurvePoint::kShortTermWindowSeconds * sampleRate)),
      parts_(static_cast<size_t>(meter_.partCount())) {}

void TrackMeter::add(int part, const double* interleaved, int64_t frames) {
    if (!stepFrames_) {
        meter_.add(part, interleaved, frames);
        return;
    }
    // The meter's figures do not depend on how its input is cut, so the frames are cut at
    // the curve's points.
    PartCurve& curve = parts_[static_cast<size_t>(part)];
    const int64_t look = part == LoudnessMeter::kLoudnessPart ? lookFrames_ : stepFrames_;
    while (frames > 0) {
        // With a step of 2.5 s at 48000 Hz, looks fall every 48000 frames and points every 120000,
        // so the loudness part is cut at 48000, 96000, 120000, 144000 and so on. Each remainder is
        // at least 1, so the loop always advances.
        const int64_t taken = std::min(
            {frames, look - curve.frames % look, stepFrames_ - curve.frames % stepFrames_});
        addUntilPoint(part, interleaved, taken);
        interleaved += taken * meter_.channels();
        frames -= taken;
    }
}

void TrackMeter::addUntilPoint(int part, const double* interleaved, int64_t frames) {
    PartCurve& curve = parts_[static_cast<size_t>(part)];
    meter_.add(part, interleaved, frames);
    curve.frames += frames;
    const bool peaks = part == LoudnessMeter::kPeakPart;
    if (!peaks && curve.frames >= windowFrames_ &&
        (curve.frames % lookFrames_ == 0 || curve.frames % stepFrames_ == 0)) {
        const double now = meter_.shortTermLoudness();
        // fmin and fmax pass over a NaN, so one such reading does not wipe out the extremes found
        // so far.
        curve.lowestSincePoint = std::fmin(curve.lowestSincePoint, now);
        curve.highestSincePoint = std::fmax(curve.highestSincePoint, now);
    }
    // Frames after the last whole step are metered but give no point.
    if (curve.frames % stepFrames_ != 0) return;
    // The true peak since the last point; short-term loudness only once its window is full.
    curve.values.push_back(peaks                           ? meter_.takeStretchTruePeak()
                           : curve.frames >= windowFrames_ ? meter_.shortTermLoudness()
                                                           : std::nan(""));
    if (!peaks) {
        // Until the window is full these are still the starting values, plus and minus infinity,
        // beside a NaN in values.
        curve.lowest.push_back(curve.lowestSincePoint);
        curve.highest.push_back(curve.highestSincePoint);
    }
    curve.lowestSincePoint = HUGE_VAL;
    curve.highestSincePoint = -HUGE_VAL;
}

std::vector<CurvePoint> TrackMeter::curve() const {
    std::vector<CurvePoint> points;
    const PartCurve& loudness = parts_[LoudnessMeter::kLoudnessPart];
    const std::vector<double>& shortTerm = loudness.values;
    const std::vector<double>& peaks = parts_[LoudnessMeter::kPeakPart].values;
    for (size_t i = 0; i < shortTerm.size(); ++i) {
        // The loudness part sets the number of points; a point without a recorded peak gets
        // amplitude 0.
        const double peak = i < peaks.size() ? peaks[i] : 0.0;
        // A point is timed at the end of its step, from whole frames so that no rounding adds up:
        // with 4800 frames at 48000 Hz the first is at 0.1 s.
        points.push_back({double(int64_t(i + 1) * stepFrames_) / sampleRate_, shortTerm[i],
                          decibels(peak), loudness.lowest[i], loudness.highest[i]});
    }
    return points;
}

std::vector<std::function<void(const double*, int64_t)>> partConsumers(TrackMeter& meter) {
    std::vector<std::function<void(const double*, int64_t)>> parts;
    // The meter is captured by reference and must outlive the consumers; the part number is
    // copied, so each keeps its own.
    for (int part = 0; part < meter.partCount(); ++part)
        parts.push_back([&meter, part](const double* s, int64_t n) { meter.add(part, s, n); });
    return parts;
}

double curveStepFor(double seconds) {
    // The two meet at 200 s: a minute gets a step of 0.1 s (600 points), an hour 1.8 s (2000
    // points).
    return std::max(0.1, seconds / 2000.0);
}

} // namespace render
