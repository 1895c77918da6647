// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The renderer's own true-peak meter against libebur128's and against ffmpeg's ebur128 filter
// (peak=true), on signals whose true peak is known or hard to get right.
#include "json_lines.h"
#include "true_peak_meter.h"

#include <ebur128.h>

#include <cstdio>
#include <functional>

namespace {

struct PeakCase {
    const char* name;
    int sampleRate;
    double seconds;
    // The sample of channel 0 or 1 at frame f.
    std::function<double(int channel, int64_t f, int rate)> sample;
    // How far, in dB, libebur128's and ffmpeg's figures may lie from ours.
    double libraryTolerance = 0.05, ffmpegTolerance = 0.1;
};

// At a quarter of the rate the published filter's points nearest the peak lie an eighth of a
// sample from it, and its gain there is +0.22 dB: +3.055 dB over the samples in all. libebur128
// interpolates with another filter, whose points meet the peak and whose gain there is
// -0.033 dB: +2.977 dB. The two lie 0.078 dB apart.
constexpr double kQuarterRateTolerance = 0.08;
// ffmpeg resamples to 192 kHz with a long filter, which rings at a square's edges as the ideal
// interpolation does; the published filter's 12 taps ring less. With 50 samples a half period
// the figures lie 0.13 dB apart; libebur128's lies 0.05 dB from ours.
constexpr double kLongSquareFfmpegTolerance = 0.15;

constexpr double kPi = 3.14159265358979323846;

// A sine at a quarter of the rate, 45 degrees off the samples: every sample is at 0.707 of the
// peak, which lies half way between two of them.
double quarterRateSine(int64_t f, double amplitude) {
    return amplitude * std::sin(kPi / 2.0 * double(f) + kPi / 4.0);
}

// Full scale, +1 for the first half of each period of `period` samples and -1 for the second.
double square(int64_t f, int64_t period) {
    return f % period < period / 2 ? 1.0 : -1.0;
}

const std::vector<PeakCase>& peakCases() {
    static const std::vector<PeakCase> cases = {
        {"quarter-rate sine 45 degrees, 48 kHz", 48000, 1.0,
         [](int c, int64_t f, int) { return quarterRateSine(f, c == 0 ? 0.5 : 0.25); },
         kQuarterRateTolerance},
        {"quarter-rate sine 45 degrees, 44.1 kHz, right louder", 44100, 1.0,
         [](int c, int64_t f, int) { return quarterRateSine(f, c == 0 ? 0.2 : 0.7); },
         kQuarterRateTolerance},
        {"quarter-rate sine 45 degrees, 32 kHz", 32000, 1.0,
         [](int, int64_t f, int) { return quarterRateSine(f, 0.5); }, kQuarterRateTolerance},
        {"997 Hz sine, 96 kHz", 96000, 1.0,
         [](int c, int64_t f, int r) { return 0.9 * std::sin(2 * kPi * 997 * f / r + c); }},
        {"quarter-rate sine 45 degrees, 192 kHz", 192000, 0.5,
         [](int, int64_t f, int) { return quarterRateSine(f, 0.5); }},
        {"DC", 48000, 1.0, [](int c, int64_t, int) { return c == 0 ? 0.5 : -0.25; }},
        {"silence", 48000, 1.0, [](int, int64_t, int) { return 0.0; }},
        {"full-scale square, period 4, 48 kHz", 48000, 1.0,
         [](int, int64_t f, int) { return square(f, 4); }, kQuarterRateTolerance},
        {"full-scale square, period 48, 48 kHz", 48000, 1.0,
         [](int c, int64_t f, int) { return square(f + c, 48); }},
        {"full-scale square, period 100, 44.1 kHz", 44100, 1.0,
         [](int, int64_t f, int) { return square(f, 100); }, 0.05, kLongSquareFfmpegTolerance},
        {"full-scale square, period 64, 192 kHz", 192000, 0.5,
         [](int, int64_t f, int) { return square(f, 64); }},
    };
    return cases;
}

// The case's stereo frames, rounded to single precision as the float file holds them. They
// fade in over 20 ms: a signal that starts at once starts with a step, whose overshoot each
// interpolator rings to differently, and which ffmpeg's resampler does not see at all.
std::vector<double> framesOf(const PeakCase& c) {
    const int64_t frames = int64_t(c.seconds * c.sampleRate);
    const int64_t fade = c.sampleRate / 50;
    std::vector<double> samples;
    for (int64_t f = 0; f < frames; ++f) {
        const double gain = f < fade ? 0.5 - 0.5 * std::cos(kPi * double(f) / double(fade)) : 1.0;
        for (int channel = 0; channel < 2; ++channel)
            samples.push_back(double(float(gain * c.sample(channel, f, c.sampleRate))));
    }
    return samples;
}

double ownTruePeak(const std::vector<double>& samples, int rate, int64_t callFrames) {
    render::TruePeakMeter meter(2, rate);
    const int64_t frames = int64_t(samples.size() / 2);
    for (int64_t first = 0; first < frames; first += callFrames)
        meter.add(samples.data() + 2 * first, std::min(callFrames, frames - first));
    return meter.truePeak();
}

double libraryTruePeak(const std::vector<double>& samples, int rate) {
    ebur128_state* state = ebur128_init(2, unsigned(rate), EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_double(state, samples.data(), samples.size() / 2);
    double peak = 0.0, value = 0.0;
    for (unsigned channel = 0; channel < 2; ++channel)
        if (ebur128_true_peak(state, channel, &value) == EBUR128_SUCCESS)
            peak = std::max(peak, value);
    ebur128_destroy(&state);
    return peak;
}

// ffmpeg's figure from the filter's metadata (an amplitude, three decimals), the largest of
// both channels at the last frame.
double ffmpegTruePeak(const std::string& wav, const std::string& metadata) {
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -i '" + wav +
                                "' -af ebur128=peak=true:metadata=1,ametadata=mode=print:file='" +
                                metadata + "' -f null - 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return NAN;
    char line[512];
    std::string said;
    while (fgets(line, sizeof line, pipe))
        said += line;
    if (pclose(pipe) != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << said;
        return NAN;
    }
    const std::string text = fileText(metadata);
    const std::string key = "lavfi.r128.true_peak=";
    const size_t at = text.rfind(key);
    if (at == std::string::npos) return NAN;
    return std::stod(text.substr(at + key.size()));
}

double dB(double amplitude) {
    return 20.0 * std::log10(amplitude);
}

TEST(TruePeakMeter, AgreesWithLibebur128AndFfmpegOnTheTable) {
    ScratchFolder folder;
    for (const PeakCase& c : peakCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<double> samples = framesOf(c);
        const std::string wav = folder.file("case.wav");
        writeAudio(wav, {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, c.sampleRate, samples});
        const double own = ownTruePeak(samples, c.sampleRate, 512);
        const double library = libraryTruePeak(samples, c.sampleRate);
        const double ffmpeg = ffmpegTruePeak(wav, folder.file("metadata.txt"));
        if (library == 0.0) {
            EXPECT_EQ(own, 0.0);
            EXPECT_EQ(ffmpeg, 0.0);
            continue;
        }
        EXPECT_NEAR(dB(own), dB(library), c.libraryTolerance)
            << "libebur128 " << library << ", own " << own;
        // ffmpeg's three decimals are up to 0.0005 off, 0.009 dB at the quietest peak here.
        EXPECT_NEAR(dB(own), dB(ffmpeg), c.ffmpegTolerance)
            << "ffmpeg " << ffmpeg << ", own " << own;
    }
}

TEST(TruePeakMeter, FindsTheOverBetweenSamplesAndNoneOnThem) {
    // The quarter-rate sine's peak is 3.01 dB over its samples (the published filter gives
    // 3.055); at 192 kHz, where the meter does not oversample, the true peak is the sample peak.
    for (int rate : {32000, 44100, 48000, 88200, 96000, 192000}) {
        SCOPED_TRACE(rate);
        const std::vector<double> samples =
            framesOf({"", rate, 0.25, [](int, int64_t f, int) { return quarterRateSine(f, 0.5); }});
        render::TruePeakMeter meter(2, rate);
        meter.add(samples.data(), int64_t(samples.size() / 2));
        EXPECT_NEAR(dB(meter.samplePeak()), dB(0.5) - 3.0103, 1e-6);
        if (rate >= 192000)
            EXPECT_EQ(meter.truePeak(), meter.samplePeak());
        else
            EXPECT_NEAR(dB(meter.truePeak()) - dB(meter.samplePeak()), 3.01, 0.05);
    }
}

TEST(TruePeakMeter, IsTheSameHoweverTheFramesAreCutAndSkipsNothingThatCounts) {
    // Loud peaks scattered in quiet material, so that most blocks are passed over and some are
    // not, and a mono file as pairs of equal samples.
    std::vector<double> stereo, mono;
    uint32_t seed = 12345;
    for (int64_t f = 0; f < 48000; ++f) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = double(int32_t(seed)) / 2147483648.0;
        const double burst = f % 7919 < 3 ? 8.0 : 1.0;
        const double v = 0.1 * burst * noise;
        stereo.push_back(v);
        stereo.push_back(0.5 * std::sin(0.3 * double(f)) * (f % 5003 < 2 ? 1.9 : 0.2));
        mono.push_back(v);
    }
    double firstPeak = NAN;
    for (int64_t call : {1, 5, 11, 12, 16, 17, 512, 48000}) {
        SCOPED_TRACE(call);
        const double peak = ownTruePeak(stereo, 48000, call);
        if (std::isnan(firstPeak)) firstPeak = peak;
        EXPECT_EQ(peak, firstPeak);
    }
    // Every block measured: the figure a meter that never skips would give.
    render::TruePeakMeter stretched(2, 48000);
    double largestStretch = 0.0;
    for (int64_t f = 0; f < 48000; f += 7)
        largestStretch = std::max(largestStretch, [&] {
            stretched.add(stereo.data() + 2 * f, std::min<int64_t>(7, 48000 - f));
            return stretched.takeStretchPeak();
        }());
    EXPECT_EQ(largestStretch, firstPeak);
    EXPECT_EQ(stretched.truePeak(), firstPeak);

    render::TruePeakMeter single(1, 48000);
    single.add(mono.data(), int64_t(mono.size()));
    std::vector<double> doubled;
    for (double v : mono)
        doubled.insert(doubled.end(), {v, v});
    EXPECT_EQ(single.truePeak(), ownTruePeak(doubled, 48000, 512));
}

TEST(TruePeakMeter, AnInfiniteSampleIsAnInfinitePeakAndNotANumberIsPassedOver) {
    std::vector<double> samples(2000, 0.25);
    samples[1001] = NAN;
    render::TruePeakMeter quiet(2, 48000);
    quiet.add(samples.data(), 1000);
    EXPECT_GT(quiet.truePeak(), 0.25);
    EXPECT_LT(quiet.truePeak(), 0.3);
    for (size_t i = 1000; i < 1100; ++i)
        samples[i] = HUGE_VAL;
    render::TruePeakMeter loud(2, 48000);
    loud.add(samples.data(), 1000);
    EXPECT_EQ(loud.truePeak(), HUGE_VAL);
    EXPECT_EQ(loud.samplePeak(), HUGE_VAL);
}

TEST(TruePeakMeter, TheToolReportsItsOwnMeterOrLibebur128sWhenAskedTo) {
    ScratchFolder folder;
    const AudioData mix = toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 44100);
    writeAudio(folder.file("mix.wav"), mix);
    const auto reported = [&](const std::vector<std::string>& extra) {
        return renderedReport(folder, folder.file("mix.wav"), extra)["input"]["true_peak_dbtp"]
            .get<double>();
    };
    // The report rounds to three decimals.
    EXPECT_NEAR(reported({}), dB(ownTruePeak(mix.samples, 44100, 512)), 0.0005);
    EXPECT_NEAR(reported({"--true-peak-meter=libebur128"}), dB(libraryTruePeak(mix.samples, 44100)),
                0.0005);
    EXPECT_NE(runRender({folder.file("mix.wav"), folder.file("out.wav"), "--true-peak-meter=x"},
                        folder.path())
                  .exitCode,
              0);
}

} // namespace
