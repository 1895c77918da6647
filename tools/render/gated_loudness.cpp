// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "gated_loudness.h"

#include "stereo_pairs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace render {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Both channels' samples side by side, filtered in one pass.
typedef double Pair __attribute__((vector_size(16)));

Pair both(double v) {
    return Pair{v, v};
}

double loudnessOf(double meanSquare) {
    return meanSquare > 0.0 ? 10.0 * std::log10(meanSquare) - 0.691 : -HUGE_VAL;
}

double meanSquareOf(double lufs) {
    return std::pow(10.0, (lufs + 0.691) / 10.0);
}

// Blocks below -70 LUFS are not kept; the relative gates lie 10 LU (integrated loudness) and
// 20 LU (range) below the mean of the blocks kept.
const double kAbsoluteGate = meanSquareOf(-70.0);
const double kIntegratedGate = std::pow(10.0, -10.0 / 10.0);
const double kRangeGate = std::pow(10.0, -20.0 / 10.0);

} // namespace

// The recommendation gives the filter at 48 kHz only; these are the analogue filters its
// coefficients come from (a shelf of +4 dB about 1.68 kHz and a second-order high-pass at
// 38 Hz), taken to the rate by the bilinear transform: at 48 kHz they give the published
// coefficients, and the parameters are libebur128's, so both meters filter alike.
KWeighting KWeighting::forRate(int sampleRate) {
    KWeighting k{};
    const double rate = sampleRate;
    double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    double K = std::tan(kPi * f0 / rate);
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + K / q + K * K;
    k.shelf[0] = (vh + vb * K / q + K * K) / a0;
    k.shelf[1] = 2.0 * (K * K - vh) / a0;
    k.shelf[2] = (vh - vb * K / q + K * K) / a0;
    k.shelf[3] = 2.0 * (K * K - 1.0) / a0;
    k.shelf[4] = (1.0 - K / q + K * K) / a0;
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    K = std::tan(kPi * f0 / rate);
    a0 = 1.0 + K / q + K * K;
    k.highPass[0] = 1.0;
    k.highPass[1] = -2.0;
    k.highPass[2] = 1.0;
    k.highPass[3] = 2.0 * (K * K - 1.0) / a0;
    k.highPass[4] = (1.0 - K / q + K * K) / a0;
    return k;
}

namespace {

// A filter state decaying in silence goes subnormal, which costs a hundred times a normal
// operation; below the least normal double it is worth nothing to the figures.
void flushTiny(double (&values)[2][2]) {
    for (auto& lane : values)
        for (double& v : lane)
            if (std::fabs(v) < DBL_MIN) v = 0.0;
}

} // namespace

GatedLoudness::GatedLoudness(int channels, int sampleRate, bool dualMono, bool shortTermAnywhere)
    : channels_(channels), countsSecondLane_(channels == 2 || dualMono),
      keepFrames_(shortTermAnywhere), partFrames_((int64_t(sampleRate) + 5) / 10),
      k_(KWeighting::forRate(sampleRate)), partEnergy_(kPartsInShortTerm, 0.0),
      frameEnergy_(keepFrames_ ? static_cast<size_t>(kPartsInShortTerm * partFrames_) : 0, 0.0) {}

void GatedLoudness::add(const double* interleaved, int64_t frames) {
    // A single channel runs in both lanes; the second counts only for dual mono.
    if (frames > 0) filterPairs(asPairs(interleaved, channels_, frames, monoPairs_), frames);
}

void GatedLoudness::filterPairs(const double* pairs, int64_t frames) {
    while (frames > 0) {
        const int64_t take = std::min(frames, partFrames_ - partFilled_);
        if (keepFrames_)
            filterPart<true>(pairs, take);
        else
            filterPart<false>(pairs, take);
        pairs += 2 * take;
        frames -= take;
        framesDone_ += take;
        partFilled_ += take;
        if (partFilled_ == partFrames_) endPart();
    }
    flushTiny(shelfIn_);
    flushTiny(shelfOut_);
    flushTiny(passOut_);
}

// Frames that the part being filled has room for. Each biquad in direct form I, its newest
// output taken last, so that a frame waits on the frame before for one product and one
// difference a biquad.
template <bool kKeepFrames> void GatedLoudness::filterPart(const double* pairs, int64_t frames) {
    const Pair b0 = both(k_.shelf[0]), b1 = both(k_.shelf[1]), b2 = both(k_.shelf[2]),
               a1 = both(k_.shelf[3]), a2 = both(k_.shelf[4]);
    const Pair c1 = both(k_.highPass[3]), c2 = both(k_.highPass[4]);
    const double secondLane = countsSecondLane_ ? 1.0 : 0.0;
    Pair x1 = {shelfIn_[0][0], shelfIn_[1][0]}, x2 = {shelfIn_[0][1], shelfIn_[1][1]};
    Pair y1 = {shelfOut_[0][0], shelfOut_[1][0]}, y2 = {shelfOut_[0][1], shelfOut_[1][1]};
    Pair z1 = {passOut_[0][0], passOut_[1][0]}, z2 = {passOut_[0][1], passOut_[1][1]};
    Pair sum = {partSum_[0], partSum_[1]};
    double* energy = kKeepFrames ? frameEnergy_.data() +
                                       (partsDone_ % kPartsInShortTerm) * partFrames_ + partFilled_
                                 : nullptr;
    for (int64_t f = 0; f < frames; ++f) {
        const Pair x = {pairs[2 * f], pairs[2 * f + 1]};
        const Pair y = b0 * x + b1 * x1 + b2 * x2 - a2 * y2 - a1 * y1;
        // The high-pass's taps are 1, -2, 1.
        const Pair z = y - y1 - y1 + y2 - c2 * z2 - c1 * z1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        z2 = z1;
        z1 = z;
        const Pair square = z * z;
        sum += square;
        if (kKeepFrames) energy[f] = square[0] + secondLane * square[1];
    }
    for (int lane = 0; lane < 2; ++lane) {
        shelfIn_[lane][0] = x1[lane], shelfIn_[lane][1] = x2[lane];
        shelfOut_[lane][0] = y1[lane], shelfOut_[lane][1] = y2[lane];
        passOut_[lane][0] = z1[lane], passOut_[lane][1] = z2[lane];
        partSum_[lane] = sum[lane];
    }
}

// A 100 ms part is complete: the 400 ms block ending with it, and every second the 3-second
// window ending with it, are measured from the parts' sums.
void GatedLoudness::endPart() {
    partEnergy_[size_t(partsDone_ % kPartsInShortTerm)] =
        partSum_[0] + (countsSecondLane_ ? partSum_[1] : 0.0);
    partSum_[0] = partSum_[1] = 0.0;
    partFilled_ = 0;
    ++partsDone_;
    const auto lastParts = [&](int count) {
        double energy = 0.0;
        for (int64_t part = partsDone_ - count; part < partsDone_; ++part)
            energy += partEnergy_[size_t(part % kPartsInShortTerm)];
        return energy / double(count * partFrames_);
    };
    if (partsDone_ >= kPartsInBlock) {
        const double block = lastParts(kPartsInBlock);
        if (block >= kAbsoluteGate) blocks_.push_back(block);
    }
    if (partsDone_ >= kPartsInShortTerm &&
        (partsDone_ - kPartsInShortTerm) % kPartsBetweenShortTerms == 0) {
        const double window = lastParts(kPartsInShortTerm);
        if (window >= kAbsoluteGate) shortTerms_.push_back(window);
    }
}

// The window's whole parts from their sums; the frames of the part it starts inside (the one
// the part being filled will take the place of) from their own energies.
double GatedLoudness::shortTerm() const {
    double energy = partSum_[0] + (countsSecondLane_ ? partSum_[1] : 0.0);
    const int64_t wholeParts = partFilled_ > 0 ? kPartsInShortTerm - 1 : kPartsInShortTerm;
    for (int64_t part = std::max<int64_t>(0, partsDone_ - wholeParts); part < partsDone_; ++part)
        energy += partEnergy_[size_t(part % kPartsInShortTerm)];
    if (keepFrames_ && partFilled_ > 0 && partsDone_ >= kPartsInShortTerm) {
        const double* tail =
            frameEnergy_.data() + (partsDone_ % kPartsInShortTerm) * partFrames_ + partFilled_;
        for (int64_t f = 0; f < partFrames_ - partFilled_; ++f)
            energy += tail[f];
    }
    return loudnessOf(energy / double(kPartsInShortTerm * partFrames_));
}

bool GatedLoudness::finite() const {
    double sum = 0.0;
    for (int lane = 0; lane < 2; ++lane)
        sum += shelfOut_[lane][0] + shelfOut_[lane][1];
    return std::isfinite(sum);
}

double GatedLoudness::integrated() const {
    return combinedIntegrated({this});
}

double GatedLoudness::combinedIntegrated(const std::vector<const GatedLoudness*>& meters) {
    double sum = 0.0;
    size_t count = 0;
    for (const GatedLoudness* meter : meters) {
        for (double block : meter->blocks_)
            sum += block;
        count += meter->blocks_.size();
    }
    if (count == 0) return -HUGE_VAL;
    const double gate = sum / double(count) * kIntegratedGate;
    sum = 0.0;
    count = 0;
    for (const GatedLoudness* meter : meters)
        for (double block : meter->blocks_)
            if (block >= gate) sum += block, ++count;
    return count == 0 ? -HUGE_VAL : loudnessOf(sum / double(count));
}

double GatedLoudness::range() const {
    if (shortTerms_.empty()) return 0.0;
    std::vector<double> sorted = shortTerms_;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0.0;
    for (double window : sorted)
        sum += window;
    const double gate = sum / double(sorted.size()) * kRangeGate;
    const auto first = std::lower_bound(sorted.begin(), sorted.end(), gate);
    const auto kept = size_t(sorted.end() - first);
    if (kept == 0) return 0.0;
    // The percentiles' places rounded to the nearest, as EBU Tech 3342's reference does.
    const double low = first[size_t(double(kept - 1) * 0.1 + 0.5)];
    const double high = first[size_t(double(kept - 1) * 0.95 + 0.5)];
    return loudnessOf(high) - loudnessOf(low);
}

void GatedLoudness::keepOnlyIntegrated() {
    for (std::vector<double>* unneeded : {&partEnergy_, &frameEnergy_, &shortTerms_, &monoPairs_}) {
        unneeded->clear();
        unneeded->shrink_to_fit();
    }
}

} // namespace render
