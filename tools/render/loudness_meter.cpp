#include "loudness_meter.h"

#include <algorithm>
#include <cmath>

namespace render {

double decibels(double amplitude) {
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -HUGE_VAL;
}

LoudnessMeter::LoudnessMeter(int channels, int sampleRate, bool dualMono)
    : channelScratch_(static_cast<size_t>(channels)), channels_(channels) {
    const auto rate = static_cast<unsigned long>(sampleRate);
    const auto all = static_cast<unsigned>(channels);
    parts_.push_back(ebur128_init(all, rate, EBUR128_MODE_I));
    parts_.push_back(ebur128_init(all, rate, EBUR128_MODE_S | EBUR128_MODE_LRA));
    for (int channel = 0; channel < channels; ++channel)
        parts_.push_back(ebur128_init(1, rate, EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK));
    if (channels == 1 && dualMono)
        for (int part : {kIntegratedPart, kShortTermPart})
            if (parts_[part]) ebur128_set_channel(parts_[part], 0, EBUR128_DUAL_MONO);
}

LoudnessMeter::~LoudnessMeter() {
    for (ebur128_state*& state : parts_)
        if (state) ebur128_destroy(&state);
}

bool LoudnessMeter::valid() const {
    return std::all_of(parts_.begin(), parts_.end(), [](ebur128_state* s) { return s; });
}

void LoudnessMeter::add(int part, const double* interleaved, int64_t frames) {
    if (frames <= 0) return;
    const auto count = static_cast<size_t>(frames);
    if (part == kIntegratedPart)
        nonFinite_ += std::count_if(interleaved, interleaved + frames * channels_,
                                    [](double v) { return !std::isfinite(v); });
    if (part < kFirstPeakPart || channels_ == 1) {
        ebur128_add_frames_double(parts_[static_cast<size_t>(part)], interleaved, count);
        return;
    }
    // A channel's peaks do not depend on the other channels.
    const int channel = part - kFirstPeakPart;
    std::vector<double>& samples = channelScratch_[static_cast<size_t>(channel)];
    samples.resize(count);
    for (size_t f = 0; f < count; ++f)
        samples[f] = interleaved[f * static_cast<size_t>(channels_) + static_cast<size_t>(channel)];
    ebur128_add_frames_double(parts_[static_cast<size_t>(part)], samples.data(), count);
}

Levels LoudnessMeter::levels() const {
    double peak = 0.0, truePeak = 0.0;
    for (int channel = 0; channel < channels_; ++channel) {
        ebur128_state* state = parts_[static_cast<size_t>(kFirstPeakPart + channel)];
        double value = 0.0;
        if (ebur128_sample_peak(state, 0, &value) == EBUR128_SUCCESS) peak = std::max(peak, value);
        if (ebur128_true_peak(state, 0, &value) == EBUR128_SUCCESS)
            truePeak = std::max(truePeak, value);
    }
    double loudness = -HUGE_VAL;
    if (ebur128_loudness_global(parts_[kIntegratedPart], &loudness) != EBUR128_SUCCESS)
        loudness = -HUGE_VAL;
    if (nonFinite_ > 0) loudness = NAN;
    return {decibels(peak), decibels(truePeak), loudness};
}

double LoudnessMeter::loudnessRange() const {
    double range = 0.0;
    return ebur128_loudness_range(parts_[kShortTermPart], &range) == EBUR128_SUCCESS ? range : 0.0;
}

double LoudnessMeter::shortTermLoudness() const {
    double loudness = -HUGE_VAL;
    return ebur128_loudness_shortterm(parts_[kShortTermPart], &loudness) == EBUR128_SUCCESS
               ? loudness
               : -HUGE_VAL;
}

double LoudnessMeter::lastTruePeak(int channel) const {
    double value = 0.0;
    return ebur128_prev_true_peak(parts_[static_cast<size_t>(kFirstPeakPart + channel)], 0,
                                  &value) == EBUR128_SUCCESS
               ? value
               : 0.0;
}

void LoudnessMeter::keepOnlyIntegrated() {
    for (size_t part = kShortTermPart; part < parts_.size(); ++part)
        if (parts_[part]) ebur128_destroy(&parts_[part]);
    channelScratch_ = {};
    // The integrated part's filter and window, sized by the rate and the channels (about 1 MB
    // for stereo at 44.1 kHz), are not needed for the finished gating blocks, which a change
    // of parameters keeps: the smallest the library takes leaves the blocks' energies alone.
    ebur128_state*& integrated = parts_[kIntegratedPart];
    if (integrated &&
        ebur128_change_parameters(integrated, 1, kSmallestRate) == EBUR128_ERROR_NOMEM)
        ebur128_destroy(&integrated); // no longer valid: the album's figure becomes unknown
}

double LoudnessMeter::combinedLoudness(const std::vector<const LoudnessMeter*>& meters) {
    std::vector<ebur128_state*> states;
    for (const LoudnessMeter* meter : meters) {
        if (meter->nonFinite_ > 0 || !meter->parts_[kIntegratedPart]) return NAN;
        states.push_back(meter->parts_[kIntegratedPart]);
    }
    double loudness = -HUGE_VAL;
    if (states.empty() || ebur128_loudness_global_multiple(states.data(), states.size(),
                                                           &loudness) != EBUR128_SUCCESS)
        return -HUGE_VAL;
    return loudness;
}

} // namespace render
