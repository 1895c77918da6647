// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The renderer's own loudness meter against libebur128, whose figures it keeps: integrated
// loudness, loudness range and short-term loudness, on signals that work each gate.
#include "gated_loudness.h"
#include "json_lines.h"

#include <ebur128.h>

#include <functional>

namespace {

// Generates test signals, feeds the same samples to the renderer's meter and to libebur128, and
// compares the figures within small tolerances. A signal is turned into interleaved samples once
// per comparison, because the noise generator moves on with each draw and a second pass would give
// other samples. Both sides then read the short-term loudness at the same frame counts, while the
// renderer's meter also gets its input cut into pieces of different sizes. Further tests check the
// filter's coefficients, the loudness of two files taken together and the figures in the tool's
// report.
constexpr double kPi = 3.14159265358979323846;

struct LoudnessCase {
    const char* name;
    int channels;
    int sampleRate;
    double seconds;
    std::function<double(int channel, int64_t f, int rate)> sample;
    bool dualMono = false;
};

// Advances the caller's seed with wrapping 32-bit arithmetic, then reads it as signed and divides
// by 2^31, which gives values from -1 up to but not including 1.
double noise(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return double(int32_t(seed)) / 2147483648.0;
}

// A level that steps every `seconds`, through `levels` in dB, over and over.
double steppedGain(int64_t f, int rate, double seconds, std::vector<double> levels) {
    // At 44.1 kHz a step of 2.3 s lasts 101430 frames, so frame 200000 gives 1.97, cut to step 1;
    // with the levels -14, -34 and -24 that is -34 dB, a gain of about 0.02.
    const auto step = size_t(double(f) / (seconds * rate)) % levels.size();
    return std::pow(10.0, levels[step] / 20.0);
}

const std::vector<LoudnessCase>& loudnessCases() {
    // Static, so the lambdas can use it without a capture and it outlives this call. The noise
    // cases share it, so the samples of one depend on how much was drawn before.
    static uint32_t seed = 1;
    static const std::vector<LoudnessCase> cases = {
        {"997 Hz sine at -20 dBFS, 48 kHz", 2, 48000, 5.0,
         [](int, int64_t f, int r) { return 0.1 * std::sin(2 * kPi * 997 * f / r); }},
        {"noise stepping -14/-34/-24 dB every 2.3 s (both gates and the range), 44.1 kHz", 2, 44100,
         30.0,
         [](int, int64_t f, int r) {
             // The mean energy of the three levels lies near -18.3 dB, so the relative gate, 10 LU
             // lower, drops the -34 dB stretches and keeps the -24 dB ones. The range's gate, 20
             // LU lower, keeps all three.
             return steppedGain(f, r, 2.3, {-14, -34, -24}) * noise(seed);
         }},
        {"noise with -80 dB stretches below the absolute gate, 96 kHz", 2, 96000, 12.0,
         [](int c, int64_t f, int r) {
             return steppedGain(f, r, 1.7, {-20, -80}) * noise(seed) * (c ? 0.5 : 1.0);
         }},
        {"chord, left and right apart, 32 kHz", 2, 32000, 8.0,
         [](int c, int64_t f, int r) {
             return 0.2 * std::sin(2 * kPi * (c ? 220 : 330) * f / r) +
                    0.1 * std::sin(2 * kPi * 5000 * f / r + c);
         }},
        {"40 Hz sine, which the high-pass takes down, 192 kHz", 2, 192000, 4.0,
         [](int, int64_t f, int r) { return 0.5 * std::sin(2 * kPi * 40 * f / r); }},
        {"mono noise, 44.1 kHz", 1, 44100, 6.0,
         [](int, int64_t f, int r) {
             return steppedGain(f, r, 1.1, {-18, -26}) * noise(seed);
         }},
        {"dual mono noise, 48 kHz", 1, 48000, 6.0,
         [](int, int64_t, int) { return 0.2 * noise(seed); }, true},
        {"half a second: one block", 2, 44100, 0.5,
         [](int, int64_t, int) { return 0.3 * noise(seed); }},
        {"0.35 s: no block at all", 2, 44100, 0.35,
         [](int, int64_t, int) { return 0.3 * noise(seed); }},
        {"silence", 2, 48000, 4.0, [](int, int64_t, int) { return 0.0; }},
    };
    return cases;
}

// Interleaves the channels frame by frame. Calling it again for a noise case gives different
// samples, so both meters must be fed from one result.
std::vector<double> framesOf(const LoudnessCase& c) {
    std::vector<double> samples;
    const auto frames = int64_t(c.seconds * c.sampleRate);
    for (int64_t f = 0; f < frames; ++f)
        for (int channel = 0; channel < c.channels; ++channel)
            samples.push_back(c.sample(channel, f, c.sampleRate));
    return samples;
}

struct Figures {
    double integrated, range;
    std::vector<double> shortTerms; // at the points given
};

// Each meter fed the same frames in pieces of `call` frames, the short-term loudness read at
// each of `points` (frame counts, not on 100 ms boundaries).
Figures ownFigures(const LoudnessCase& c, const std::vector<double>& samples, int64_t call,
                   const std::vector<int64_t>& points) {
    render::GatedLoudness meter(c.channels, c.sampleRate, c.dualMono);
    Figures figures{};
    const auto frames = int64_t(samples.size()) / c.channels;
    int64_t given = 0;
    for (int64_t point : points) {
        // The step repeats the size just passed to add(), since the body leaves the count alone.
        // With pieces of 4410 and a point at 14700 the calls take 4410 three times and then 1470,
        // so the reading falls exactly on the point.
        for (; given < point; given += std::min(call, point - given))
            meter.add(samples.data() + given * c.channels, std::min(call, point - given));
        figures.shortTerms.push_back(meter.shortTerm());
    }
    // Feeds what follows the last point: nothing when that point is the end, the whole signal when
    // no points are given.
    for (; given < frames; given += std::min(call, frames - given))
        meter.add(samples.data() + given * c.channels, std::min(call, frames - given));
    figures.integrated = meter.integrated();
    figures.range = meter.range();
    return figures;
}

Figures libraryFigures(const LoudnessCase& c, const std::vector<double>& samples,
                       const std::vector<int64_t>& points) {
    ebur128_state* state = ebur128_init(unsigned(c.channels), unsigned(c.sampleRate),
                                        EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_LRA);
    // Counts the single channel as if it were played on two speakers, matching the flag given to
    // the renderer's meter.
    if (c.dualMono) ebur128_set_channel(state, 0, EBUR128_DUAL_MONO);
    Figures figures{};
    const auto frames = int64_t(samples.size()) / c.channels;
    int64_t given = 0;
    double value = 0.0;
    for (int64_t point : points) {
        // One call takes the whole stretch up to the point, so the library's figures serve as the
        // reference for all piece sizes.
        ebur128_add_frames_double(state, samples.data() + given * c.channels,
                                  size_t(point - given));
        given = point;
        ebur128_loudness_shortterm(state, &value);
        figures.shortTerms.push_back(value);
    }
    ebur128_add_frames_double(state, samples.data() + given * c.channels, size_t(frames - given));
    ebur128_loudness_global(state, &figures.integrated);
    ebur128_loudness_range(state, &figures.range);
    ebur128_destroy(&state);
    return figures;
}

// The two filter and sum in another order: libebur128 runs the filter as one fourth-order
// section, whose poles lie nearer 1 the higher the rate, and rounds more at 192 kHz (8e-7 LU
// on a 40 Hz sine there; 1e-12 and less elsewhere).
constexpr double kRoundingLu = 1e-5;

// Silence and signals too short for a block give minus infinity. The difference of two infinities
// is NaN, which no tolerance accepts, so that case needs an exact comparison.
void expectSameLoudness(double own, double library, const char* what) {
    if (std::isinf(library))
        EXPECT_EQ(own, library) << what;
    else
        EXPECT_NEAR(own, library, kRoundingLu) << what;
}

TEST(GatedLoudness, TheFilterAt48kHzIsTheRecommendations) {
    // ITU-R BS.1770-4, Tables 1 and 2.
    const render::KWeighting k = render::KWeighting::forRate(48000);
    // The order is b0, b1, b2, a1, a2, with a0 taken as 1 and left out.
    const double shelf[5] = {1.53512485958697, -2.69169618940638, 1.19839281085285,
                             -1.69065929318241, 0.73248077421585};
    const double highPass[5] = {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(k.shelf[i], shelf[i], 1e-11) << i;
        EXPECT_NEAR(k.highPass[i], highPass[i], 1e-11) << i;
    }
}

TEST(GatedLoudness, AgreesWithLibebur128HoweverTheFramesAreCut) {
    for (const LoudnessCase& c : loudnessCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<double> samples = framesOf(c);
        const auto frames = int64_t(samples.size()) / c.channels;
        // Before the window is full, at a part's end and inside parts, and at the very end.
        std::vector<int64_t> points;
        // The points must rise, as both readers only move forward. Of the 22050 frames of the
        // half-second case the point past 3 s lies beyond the end and the middle, 11026, comes
        // before 14700, which leaves 14700 and 22050.
        for (int64_t at : {int64_t(c.sampleRate) / 3, int64_t(c.sampleRate) * 3 / 10,
                           int64_t(c.sampleRate) * 31 / 10 + 7, frames / 2 + 1, frames})
            if (at <= frames && (points.empty() || at > points.back())) points.push_back(at);
        const Figures library = libraryFigures(c, samples, points);
        for (int64_t call : {int64_t(1), int64_t(333), int64_t(4410), int64_t(65536)}) {
            // One frame a call means as many calls as frames, so the long signals go without this
            // size.
            if (call == 1 && frames > 500000) continue;
            SCOPED_TRACE(call);
            const Figures own = ownFigures(c, samples, call, points);
            expectSameLoudness(own.integrated, library.integrated, "integrated");
            // Without blocks the range is 0 and not minus infinity, so a tolerance is enough here.
            EXPECT_NEAR(own.range, library.range, kRoundingLu) << "range";
            for (size_t i = 0; i < points.size(); ++i)
                expectSameLoudness(own.shortTerms[i], library.shortTerms[i], "short-term");
        }
        // Without the frames' energies kept for the short-term window, the same figures.
        render::GatedLoudness lean(c.channels, c.sampleRate, c.dualMono, false);
        lean.add(samples.data(), frames);
        const Figures whole = ownFigures(c, samples, 65536, {});
        // Exact equality, although one meter took everything in one call and the other in pieces
        // of 65536: neither the cutting nor the missing window may change a bit.
        EXPECT_EQ(lean.integrated(), whole.integrated);
        EXPECT_EQ(lean.range(), whole.range);
    }
}

TEST(GatedLoudness, AnAlbumIsItsBlocksTakenTogether) {
    // A loud and a quiet file: the quiet one's blocks fall under the album's relative gate,
    // though not under its own.
    const LoudnessCase loud{"", 2, 44100, 6.0, [](int, int64_t f, int r) {
                                return 0.5 * std::sin(2 * kPi * 440 * f / r);
                            }};
    // A tenth of the loud amplitude is 20 dB less. Six seconds at energy 1 and four at 0.01
    // average about 0.6, or -2.2 dB, so the album's relative gate sits near -12.2 dB and these
    // blocks fall below it.
    const LoudnessCase quiet{"", 2, 44100, 4.0, [](int, int64_t f, int r) {
                                 return 0.05 * std::sin(2 * kPi * 440 * f / r);
                             }};
    std::vector<ebur128_state*> states;
    std::vector<std::unique_ptr<render::GatedLoudness>> meters;
    for (const LoudnessCase* c : {&loud, &quiet}) {
        // These samples are gone after each round, so the combined figure has to come from what
        // the meters kept themselves.
        const std::vector<double> samples = framesOf(*c);
        states.push_back(ebur128_init(2, 44100, EBUR128_MODE_I));
        ebur128_add_frames_double(states.back(), samples.data(), samples.size() / 2);
        meters.push_back(std::make_unique<render::GatedLoudness>(2, 44100, false));
        meters.back()->add(samples.data(), int64_t(samples.size() / 2));
        // The combination below must still work after the meter is cut down to what the integrated
        // loudness needs.
        meters.back()->keepOnlyIntegrated();
    }
    double library = 0.0;
    ebur128_loudness_global_multiple(states.data(), states.size(), &library);
    EXPECT_NEAR(render::GatedLoudness::combinedIntegrated({meters[0].get(), meters[1].get()}),
                library, 1e-9);
    // Taken by reference, because ebur128_destroy also sets the pointer it is given to null.
    for (ebur128_state*& state : states)
        ebur128_destroy(&state);
}

TEST(GatedLoudness, TheToolReportsItsOwnMeterOrLibebur128sWhenAskedTo) {
    ScratchFolder folder;
    // Ten seconds, well over the 3 s window that the loudness range is built from.
    writeAudio(folder.file("mix.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 441000));
    const nlohmann::json own = renderedReport(folder, folder.file("mix.wav"), {})["output"];
    const nlohmann::json library =
        renderedReport(folder, folder.file("mix.wav"), {"--loudness-meter=libebur128"})["output"];
    for (const char* figure : {"loudness_lufs", "loudness_range_lu"})
        EXPECT_NEAR(own[figure].get<double>(), library[figure].get<double>(), 1e-6) << figure;
    // An unknown meter name must end the run with exit code 2 and not fall back to a default.
    EXPECT_EQ(runRender({folder.file("mix.wav"), folder.file("out.wav"), "--loudness-meter=x"},
                        folder.path())
                  .exitCode,
              2);
}

} // namespace
