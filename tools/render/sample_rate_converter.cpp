// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "sample_rate_converter.h"

#include <soxr.h>

#include <algorithm>

namespace render {

// Wraps a soxr stream so that the output's length follows from the input's alone. add counts the
// input frames and hands the library's output to keep, which appends no more than the rounded
// length of the input so far; finish drains the library and fills up with silence. Failure to
// create the converter is told by error(), not thrown, so look there before the first add. Call
// finish once, after the last add.
SampleRateConverter::SampleRateConverter(int channels, int inputRate, int outputRate)
    : channels_(channels), inputRate_(inputRate), outputRate_(outputRate) {
    soxr_error_t failure = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    converter_ = soxr_create(double(inputRate), double(outputRate), static_cast<unsigned>(channels),
                             &failure, &io, &quality, &runtime);
    if (failure || !converter_)
        error_ = std::string("cannot convert the sample rate: ") + (failure ? failure : "");
}

SampleRateConverter::~SampleRateConverter() {
    if (converter_) soxr_delete(converter_);
}

int64_t convertedFrames(int64_t inputFrames, int inputRate, int outputRate) {
    // round(frames x out / in) in integers: exact for any length a file can have.
    const int64_t in = inputRate, out = outputRate;
    // Adding half the divisor before dividing rounds to the nearest, halves upwards: 1000 frames
    // from 44100 to 48000 Hz give 96044100 / 88200 = 1088.
    return (2 * inputFrames * out + in) / (2 * in);
}

void SampleRateConverter::keep(const double* converted, int64_t frames, std::vector<double>& out) {
    const int64_t room = convertedFrames(inputFrames_, inputRate_, outputRate_) - outputFrames_;
    const int64_t kept = std::max<int64_t>(0, std::min(frames, room));
    out.insert(out.end(), converted, converted + kept * channels_);
    outputFrames_ += kept;
}

void SampleRateConverter::add(const double* interleaved, int64_t frames, std::vector<double>& out) {
    // Counted before converting, because keep works out its room from this total.
    inputFrames_ += frames;
    // The ratio's share plus 64 spare frames: 512 frames from 44100 to 48000 Hz get room for 557 +
    // 64 = 621. If more is ready, the loop fetches it in another round.
    const int64_t capacity = frames * outputRate_ / inputRate_ + 64;
    scratch_.resize(static_cast<size_t>(capacity * channels_));
    while (frames > 0) {
        size_t taken = 0, made = 0;
        soxr_process(converter_, interleaved, static_cast<size_t>(frames), &taken, scratch_.data(),
                     static_cast<size_t>(capacity), &made);
        keep(scratch_.data(), static_cast<int64_t>(made), out);
        interleaved += taken * static_cast<size_t>(channels_);
        frames -= static_cast<int64_t>(taken);
        // A call that neither takes nor gives anything would repeat forever.
        if (taken == 0 && made == 0) break;
    }
}

void SampleRateConverter::finish(std::vector<double>& out) {
    const int64_t capacity = 4096;
    scratch_.resize(static_cast<size_t>(capacity * channels_));
    for (;;) {
        size_t made = 0;
        // A null input tells soxr that the input has ended, so it gives out the frames its filter
        // still holds.
        soxr_process(converter_, nullptr, 0, nullptr, scratch_.data(),
                     static_cast<size_t>(capacity), &made);
        if (made == 0) break;
        keep(scratch_.data(), static_cast<int64_t>(made), out);
    }
    // Should the library give fewer, the rest is silence.
    out.insert(
        out.end(),
        static_cast<size_t>(
            (convertedFrames(inputFrames_, inputRate_, outputRate_) - outputFrames_) * channels_),
        0.0);
    // The silence did not pass through keep, so the count is brought up to date here.
    outputFrames_ = convertedFrames(inputFrames_, inputRate_, outputRate_);
}

} // namespace render
