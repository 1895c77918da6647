// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "true_peak_meter.h"

#include "stereo_pairs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {

namespace {

constexpr int kTaps = 12;
constexpr int64_t kHistory = kTaps - 1;
// Frames whose interpolation is skipped or taken together (see measureBlock).
constexpr int64_t kBlockFrames = 16;
static_assert(kBlockFrames >= kHistory, "a block's window reaches into one block before it");

// The interpolating filter's four phases of 12 taps, as published in ITU-R BS.1770-4, Annex 2
// (the 48 coefficients of its 4x oversampling filter, every fourth one per phase). Each phase
// is the one before it shifted by a quarter of a sample; the set is the same read backwards,
// so which way the window is read does not change the largest value.
alignas(32) constexpr double kPhases[4][kTaps] = {
    {0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875,
     0.1373291015625, 0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250,
     0.0148925781250, -0.0083007812500},
    {-0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500,
     0.4650878906250, 0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625,
     0.0330810546875, -0.0189208984375},
    {-0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125,
     0.7797851562500, 0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000,
     0.0292968750000, -0.0291748046875},
    {-0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750,
     0.9721679687500, 0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125,
     0.0109863281250, 0.0017089843750}};
// Twice oversampled: the points at 0 and 1/2 of a sample, the first and third phases.
alignas(32) constexpr double kHalfPhases[2][kTaps] = {
    {0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875,
     0.1373291015625, 0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250,
     0.0148925781250, -0.0083007812500},
    {-0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125,
     0.7797851562500, 0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000,
     0.0292968750000, -0.0291748046875}};

// The largest sum of a phase's absolute taps (the second and third phases': 2.0228...). No
// interpolated value exceeds it times the window's largest absolute sample; computed, a value
// exceeds that by at most 23 roundings (12 products, 11 sums) of some 1.1e-16 each, which the
// factor's margin of 1e-12 covers many times over.
constexpr double kReachOfLargestSample = 2.0228271484375 * (1.0 + 1e-12);

inline double largerOf(double a, double b) {
    return a > b ? a : b; // passes NaN over when it is a
}

// The largest absolute interpolated value of the windows that start at pairs[0 .. count)
// (each window 12 pairs long), with the given phases; two frames in one step.
template <int kPhaseCount>
__attribute__((always_inline)) inline double
interpolatedPeakOf(const double* pairs, int64_t count, const double (&phases)[kPhaseCount][kTaps]) {
    double peak[4] = {0.0, 0.0, 0.0, 0.0};
    int64_t j = 0;
    for (; j + 2 <= count; j += 2) {
        double sum[kPhaseCount][4] = {};
        for (int k = 0; k < kTaps; ++k) {
            const double* x = pairs + 2 * (j + k);
            for (int p = 0; p < kPhaseCount; ++p)
                for (int lane = 0; lane < 4; ++lane)
                    sum[p][lane] += phases[p][k] * x[lane];
        }
        for (int p = 0; p < kPhaseCount; ++p)
            for (int lane = 0; lane < 4; ++lane)
                peak[lane] = largerOf(std::fabs(sum[p][lane]), peak[lane]);
    }
    for (; j < count; ++j) {
        for (int p = 0; p < kPhaseCount; ++p) {
            double sum[2] = {0.0, 0.0};
            for (int k = 0; k < kTaps; ++k)
                for (int lane = 0; lane < 2; ++lane)
                    sum[lane] += phases[p][k] * pairs[2 * (j + k) + lane];
            for (int lane = 0; lane < 2; ++lane)
                peak[lane] = largerOf(std::fabs(sum[lane]), peak[lane]);
        }
    }
    return std::max({peak[0], peak[1], peak[2], peak[3]});
}

// One build for processors with AVX, whose registers take the four lanes at once, and one for
// any other; chosen when the program loads.
__attribute__((target_clones("avx", "default"))) double peakOversampledBy4(const double* pairs,
                                                                           int64_t count) {
    return interpolatedPeakOf(pairs, count, kPhases);
}

__attribute__((target_clones("avx", "default"))) double peakOversampledBy2(const double* pairs,
                                                                           int64_t count) {
    return interpolatedPeakOf(pairs, count, kHalfPhases);
}

double largestAbsolute(const double* samples, int64_t count) {
    double largest[2] = {0.0, 0.0};
    for (int64_t i = 0; i < count; i += 2)
        for (int lane = 0; lane < 2; ++lane)
            largest[lane] = largerOf(std::fabs(samples[i + lane]), largest[lane]);
    return std::max(largest[0], largest[1]);
}

} // namespace

TruePeakMeter::TruePeakMeter(int channels, int sampleRate)
    : channels_(channels), oversampling_(oversamplingFor(sampleRate)),
      stitch_(static_cast<size_t>(4 * kHistory), 0.0) {}

int TruePeakMeter::oversamplingFor(int sampleRate) {
    return sampleRate < 96000 ? 4 : sampleRate < 192000 ? 2 : 1;
}

void TruePeakMeter::add(const double* interleaved, int64_t frames) {
    if (frames > 0) addPairs(asPairs(interleaved, channels_, frames, monoPairs_), frames);
}

// The windows that reach back into the frames given before are measured on the history with
// the first new frames stitched to it; every other window lies in the new frames and is
// measured where they are.
void TruePeakMeter::addPairs(const double* pairs, int64_t frames) {
    const int64_t stitched = std::min(frames, kHistory);
    std::copy(pairs, pairs + 2 * stitched, stitch_.begin() + 2 * kHistory);
    measureWindows(stitch_.data(), stitched);
    if (frames > kHistory) measureWindows(pairs, frames - kHistory);
    // The last 11 frames given are the next call's history.
    const double* last =
        frames >= kHistory ? pairs + 2 * (frames - kHistory) : stitch_.data() + 2 * stitched;
    std::copy(last, last + 2 * kHistory, stitch_.begin());
}

// The windows that start at pairs[0 .. windows), each 12 pairs long: the values interpolated
// between the pairs[w .. w + 12) of each.
void TruePeakMeter::measureWindows(const double* pairs, int64_t windows) {
    // A block's windows reach back into the 11 frames before its newest ones: the block
    // before's newest, or for the first block those before it.
    double before = largestAbsolute(pairs, 2 * kHistory);
    for (int64_t first = 0; first < windows; first += kBlockFrames) {
        const int64_t count = std::min(kBlockFrames, windows - first);
        const double own = largestAbsolute(pairs + 2 * (kHistory + first), 2 * count);
        samplePeak_ = largerOf(own, samplePeak_);
        if (oversampling_ == 1)
            stretchPeak_ = largerOf(own, stretchPeak_);
        else
            measureBlock(pairs + 2 * first, count, largerOf(own, before));
        before = own;
    }
}

// The interpolated values whose windows end in the block's frames (the windows from `windows` on)
// can change the stretch's peak only if the block and the 11 frames before it hold a sample
// large enough to reach it (`reach` is the largest absolute sample among them): elsewhere,
// which for music is nearly everywhere once the stretch has met its loudest moment, the
// filter is not run. The result is the same either way.
void TruePeakMeter::measureBlock(const double* windows, int64_t count, double reach) {
    if (!(reach * kReachOfLargestSample > stretchPeak_)) return;
    const double peak = oversampling_ == 4 ? peakOversampledBy4(windows, count)
                                           : peakOversampledBy2(windows, count);
    stretchPeak_ = largerOf(peak, stretchPeak_);
}

double TruePeakMeter::truePeak() const {
    if (std::isinf(samplePeak_)) return samplePeak_;
    return std::max(truePeak_, stretchPeak_);
}

double TruePeakMeter::takeStretchPeak() {
    const double peak = stretchPeak_;
    truePeak_ = largerOf(stretchPeak_, truePeak_);
    stretchPeak_ = 0.0;
    return peak;
}

} // namespace render
