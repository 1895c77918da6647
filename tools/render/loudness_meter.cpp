// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "loudness_meter.h"

#include <algorithm>
#include <cmath>

namespace render {

// Half amplitude gives about -6.02. Zero, negative and NaN input give minus infinity.
double decibels(double amplitude) {
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -HUGE_VAL;
}

namespace {

// x * 0 is NaN for a NaN or infinite x and 0 for any other, so a stretch's sum of them says
// whether it holds one; only such a stretch is counted sample by sample.
int64_t nonFiniteIn(const double* samples, int64_t count) {
    constexpr int64_t kStretch = 256;
    int64_t nonFinite = 0;
    for (int64_t first = 0; first < count; first += kStretch) {
        const int64_t end = std::min(count, first + kStretch);
        double probe[4] = {0.0, 0.0, 0.0, 0.0};
        int64_t i = first;
        for (; i + 4 <= end; i += 4)
            for (int lane = 0; lane < 4; ++lane)
                probe[lane] += samples[i + lane] * 0.0;
        for (; i < end; ++i)
            probe[0] += samples[i] * 0.0;
        if (probe[0] + probe[1] + probe[2] + probe[3] == 0.0) continue;
        nonFinite += std::count_if(samples + first, samples + end,
                                   [](double v) { return !std::isfinite(v); });
    }
    return nonFinite;
}

} // namespace

bool truePeakSourceNamed(const std::string& name, TruePeakSource& source) {
    if (name == "interpolator")
        source = TruePeakSource::interpolator;
    else if (name == "libebur128")
        source = TruePeakSource::libebur128;
    else
        return false;
    return true;
}

bool loudnessSourceNamed(const std::string& name, LoudnessSource& source) {
    if (name == "builtin")
        source = LoudnessSource::builtin;
    else if (name == "libebur128")
        source = LoudnessSource::libebur128;
    else
        return false;
    return true;
}

LoudnessMeter::LoudnessMeter(int channels, int sampleRate, bool dualMono, MeterChoices sources)
    : channels_(channels) {
    const auto rate = static_cast<unsigned long>(sampleRate);
    const auto all = static_cast<unsigned>(channels);
    // The rates libebur128 takes are the rates the meters take.
    const bool measurable = sampleRate >= int(kSmallestRate) && sampleRate <= kLargestRate;
    if (sources.loudness == LoudnessSource::libebur128) {
        loudness_ = ebur128_init(all, rate, EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_LRA);
        if (loudness_ && channels == 1 && dualMono)
            ebur128_set_channel(loudness_, 0, EBUR128_DUAL_MONO);
    } else if (measurable) {
        gated_ = std::make_unique<GatedLoudness>(channels, sampleRate, dualMono,
                                                 sources.shortTermAnywhere);
    }
    if (sources.truePeak == TruePeakSource::libebur128)
        libraryPeaks_ = ebur128_init(all, rate, EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
    else if (measurable)
        peaks_ = std::make_unique<TruePeakMeter>(channels, sampleRate);
}

LoudnessMeter::~LoudnessMeter() {
    if (loudness_) ebur128_destroy(&loudness_);
    if (libraryPeaks_) ebur128_destroy(&libraryPeaks_);
}

bool LoudnessMeter::valid() const {
    return (gated_ || loudness_) && (peaks_ || libraryPeaks_);
}

void LoudnessMeter::add(int part, const double* interleaved, int64_t frames) {
    if (frames <= 0) return;
    const auto count = static_cast<size_t>(frames);
    if (part == kLoudnessPart) {
        if (gated_) {
            gated_->add(interleaved, frames);
            // Only a stretch that may hold a NaN or an infinity is counted sample by sample.
            if (!gated_->finite()) nonFinite_ += nonFiniteIn(interleaved, frames * channels_);
        } else {
            nonFinite_ += nonFiniteIn(interleaved, frames * channels_);
            ebur128_add_frames_double(loudness_, interleaved, count);
        }
    } else if (peaks_) {
        peaks_->add(interleaved, frames);
    } else {
        ebur128_add_frames_double(libraryPeaks_, interleaved, count);
        for (int channel = 0; channel < channels_; ++channel) {
            double value = 0.0;
            if (ebur128_prev_true_peak(libraryPeaks_, unsigned(channel), &value) == EBUR128_SUCCESS)
                libraryStretchPeak_ = std::max(libraryStretchPeak_, value);
        }
    }
}

Levels LoudnessMeter::levels() const {
    double peak = 0.0, truePeak = 0.0;
    if (peaks_) {
        peak = peaks_->samplePeak();
        truePeak = peaks_->truePeak();
    } else {
        for (int channel = 0; channel < channels_; ++channel) {
            double value = 0.0;
            if (ebur128_sample_peak(libraryPeaks_, unsigned(channel), &value) == EBUR128_SUCCESS)
                peak = std::max(peak, value);
            if (ebur128_true_peak(libraryPeaks_, unsigned(channel), &value) == EBUR128_SUCCESS)
                truePeak = std::max(truePeak, value);
        }
    }
    double loudness = -HUGE_VAL;
    if (gated_)
        loudness = gated_->integrated();
    else if (ebur128_loudness_global(loudness_, &loudness) != EBUR128_SUCCESS)
        loudness = -HUGE_VAL;
    if (nonFinite_ > 0) loudness = NAN;
    return {decibels(peak), decibels(truePeak), loudness};
}

double LoudnessMeter::loudnessRange() const {
    if (gated_) return gated_->range();
    double range = 0.0;
    return ebur128_loudness_range(loudness_, &range) == EBUR128_SUCCESS ? range : 0.0;
}

double LoudnessMeter::shortTermLoudness() const {
    if (gated_) return gated_->shortTerm();
    double loudness = -HUGE_VAL;
    return ebur128_loudness_shortterm(loudness_, &loudness) == EBUR128_SUCCESS ? loudness
                                                                               : -HUGE_VAL;
}

double LoudnessMeter::takeStretchTruePeak() {
    if (peaks_) return peaks_->takeStretchPeak();
    const double peak = libraryStretchPeak_;
    libraryStretchPeak_ = 0.0;
    return peak;
}

void LoudnessMeter::keepOnlyIntegrated() {
    peaks_.reset();
    if (libraryPeaks_) ebur128_destroy(&libraryPeaks_);
    if (gated_) return gated_->keepOnlyIntegrated();
    // The loudness state's filter and its three seconds of audio, sized by the rate and the
    // channels (about 2 MB for stereo at 44.1 kHz), are not needed for the finished gating
    // blocks, which a change of parameters keeps: the smallest the library takes leaves the
    // blocks' energies alone.
    if (loudness_ && ebur128_change_parameters(loudness_, 1, kSmallestRate) == EBUR128_ERROR_NOMEM)
        ebur128_destroy(&loudness_); // no longer valid: the album's figure becomes unknown
}

double LoudnessMeter::combinedLoudness(const std::vector<const LoudnessMeter*>& meters) {
    std::vector<const GatedLoudness*> gated;
    std::vector<ebur128_state*> states;
    for (const LoudnessMeter* meter : meters) {
        if (meter->nonFinite_ > 0 || !(meter->gated_ || meter->loudness_)) return NAN;
        if (meter->gated_)
            gated.push_back(meter->gated_.get());
        else
            states.push_back(meter->loudness_);
    }
    // Every meter of a run is of one kind.
    if (!gated.empty()) return GatedLoudness::combinedIntegrated(gated);
    double loudness = -HUGE_VAL;
    if (states.empty() || ebur128_loudness_global_multiple(states.data(), states.size(),
                                                           &loudness) != EBUR128_SUCCESS)
        return -HUGE_VAL;
    return loudness;
}

} // namespace render
