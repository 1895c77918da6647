#include "loudness_meter.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

double decibels(double amplitude) {
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -HUGE_VAL;
}

} // namespace

LoudnessMeter::LoudnessMeter(int channels, int sampleRate)
    : state_(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate),
                          EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK)),
      channels_(channels) {
    if (state_ && channels == 1) ebur128_set_channel(state_, 0, EBUR128_DUAL_MONO);
}

LoudnessMeter::~LoudnessMeter() {
    if (state_) ebur128_destroy(&state_);
}

void LoudnessMeter::add(const std::vector<double>& interleaved, int64_t frames) {
    if (frames <= 0) return;
    nonFinite_ += std::count_if(interleaved.begin(), interleaved.begin() + frames * channels_,
                                [](double v) { return !std::isfinite(v); });
    ebur128_add_frames_double(state_, interleaved.data(), static_cast<size_t>(frames));
}

Levels LoudnessMeter::levels() const {
    double peak = 0.0, truePeak = 0.0;
    for (int channel = 0; channel < channels_; ++channel) {
        double value = 0.0;
        if (ebur128_sample_peak(state_, static_cast<unsigned>(channel), &value) == EBUR128_SUCCESS)
            peak = std::max(peak, value);
        if (ebur128_true_peak(state_, static_cast<unsigned>(channel), &value) == EBUR128_SUCCESS)
            truePeak = std::max(truePeak, value);
    }
    double loudness = -HUGE_VAL;
    if (ebur128_loudness_global(state_, &loudness) != EBUR128_SUCCESS) loudness = -HUGE_VAL;
    if (nonFinite_ > 0) loudness = NAN;
    return {decibels(peak), decibels(truePeak), loudness};
}

} // namespace render
