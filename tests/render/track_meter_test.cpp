// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The loudness curve a plot draws for a long file, whose points lie further apart than the
// short-term loudness's three seconds: what happens between two points is kept.
#include "track_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(TrackMeterCurve, ALoudStretchBetweenTwoPointsShowsInTheLaterPointsRange) {
    // Points every 10 s; a 4-second burst 20 dB louder from 12 s to 16 s, quiet again by 20 s.
    constexpr int kRate = 8000;
    render::TrackMeter meter(2, kRate, 10.0);
    std::vector<double> samples;
    for (int64_t f = 0; f < 30 * kRate; ++f) {
        const double t = double(f) / kRate;
        const double level = t >= 12.0 && t < 16.0 ? 0.3 : 0.03;
        const double v = level * std::sin(2.0 * M_PI * 997.0 * t);
        samples.push_back(v);
        samples.push_back(v);
    }
    // In uneven pieces, as blocks arrive.
    for (int part = 0; part < meter.partCount(); ++part)
        for (int64_t at = 0; at < 30 * kRate;) {
            const int64_t frames = std::min<int64_t>(3001, 30 * kRate - at);
            meter.add(part, samples.data() + 2 * at, frames);
            at += frames;
        }
    const std::vector<render::CurvePoint> curve = meter.curve();
    ASSERT_EQ(curve.size(), 3u);
    const double quiet = curve[0].shortTermLufs;
    EXPECT_NEAR(curve[1].shortTermLufs, quiet, 0.5) << "the point itself sees the quiet again";
    EXPECT_NEAR(curve[1].highestLufs, quiet + 20.0, 0.5) << "the burst between the points";
    EXPECT_LE(curve[1].lowestLufs, curve[1].shortTermLufs);
    EXPECT_NEAR(curve[2].highestLufs, quiet, 0.5);
}
