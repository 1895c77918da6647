// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render's delivery stage, run as a user runs it: dither to the output's word
// length, sample-rate conversion, mono kept mono and gapless sets, each measured in the files.
#include "render_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <complex>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

using json = nlohmann::json;

// One channel of interleaved samples.
std::vector<double> channelOf(const AudioData& audio, int channel) {
    // Frame f of a channel lies at f * channels + channel, so channel 1 of a stereo file is made
    // of samples 1, 3, 5 and so on.
    std::vector<double> samples;
    for (int64_t f = 0; f < audio.frames(); ++f)
        samples.push_back(audio.samples[size_t(f * audio.channels + channel)]);
    return samples;
}

// |X(f)|^2 of the Hann-windowed samples at frequency hz, by Goertzel's recursion.
double windowedPower(const std::vector<double>& x, size_t start, size_t length, double hz,
                     double rate) {
    // One pass gives the power at one frequency, which need not fall on a multiple of rate /
    // length. The caller must keep start + length within x, as nothing here checks it.
    const double w = 2 * M_PI * hz / rate, coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t n = 0; n < length; ++n) {
        // The window divides by length, not length - 1: it is 0 at the first sample and 1 at the
        // middle one, and the 0 that would close it belongs to the next period.
        const double window = 0.5 - 0.5 * std::cos(2 * M_PI * double(n) / double(length));
        const double s = x[start + n] * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The squared magnitude comes straight from the last two states, without forming the complex
    // value. The phase is lost, which no caller needs.
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The mean of the Hann-windowed periodogram of x over 1024-frame stretches, at hz, in units
// of a white noise of the given variance (so white noise of that variance reads 1).
double noiseDensity(const std::vector<double>& x, double hz, double rate, double variance) {
    // Stretches do not overlap and a shorter rest is dropped: 88200 samples give 86 stretches. At
    // least 1024 samples are needed, since the sum is divided by the number of stretches.
    const size_t length = 1024;
    // White noise of variance v has a mean windowed power of v times the sum of the squared
    // window, here 3/8 of 1024, or 384. Dividing by that product makes the reading independent of
    // the stretch length.
    double sum = 0, windowEnergy = 0;
    for (size_t n = 0; n < length; ++n)
        windowEnergy += std::pow(0.5 - 0.5 * std::cos(2 * M_PI * double(n) / double(length)), 2);
    int segments = 0;
    for (size_t start = 0; start + length <= x.size(); start += length, ++segments)
        sum += windowedPower(x, start, length, hz, rate);
    return sum / segments / (variance * windowEnergy);
}

// Takes a power, not an amplitude, hence the factor 10: a power ratio of 100 is 20 dB.
double dB(double power) {
    return 10 * std::log10(power);
}

// The integrated loudness that ffmpeg's ebur128 filter reads, "I: -23.0 LUFS" in its summary.
double ffmpegLoudness(const std::string& path, bool dualMono) {
    // ffmpeg writes its log to standard error, so that is joined to the pipe. The null output
    // discards the audio and keeps only the measurement.
    const std::string command = "ffmpeg -nostdin -hide_banner -nostats -i '" + path +
                                "' -af ebur128" + (dualMono ? "=dualmono=true" : "") +
                                " -f null - 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // NAN is never near any number, so a meter that could not run fails the caller's EXPECT_NEAR
    // instead of passing unnoticed.
    if (!pipe) return NAN;
    std::string output;
    char buffer[4096];
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    pclose(pipe);
    // The filter also logs running values with the same label while it reads, so the last one is
    // searched for: that is the summary's. atof then skips the blanks after the label and stops at
    // the unit.
    const size_t at = output.rfind("I:");
    if (at == std::string::npos) {
        ADD_FAILURE() << output;
        return NAN;
    }
    return std::atof(output.c_str() + at + 2);
}

AudioData sine(int channels, int rate, int64_t frames, double amplitude, double hz) {
    AudioData audio{SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, rate, {}};
    for (int64_t f = 0; f < frames; ++f) {
        // Rounded to float first, because the file stores 32-bit floats: the samples in memory are
        // then the ones read back.
        const double v = double(float(amplitude * std::sin(2 * M_PI * hz * double(f) / rate)));
        for (int c = 0; c < channels; ++c)
            audio.samples.push_back(v);
    }
    return audio;
}

} // namespace

TEST(RenderAlignment, TheDelayAPluginReportsIsTakenOffUnlessKept) {
    // A delay line of 100 frames that says so: aligned, the output is the input again.
    ScratchFolder folder;
    // 1000 frames are not a multiple of the 64-frame block, and the delay of 100 frames is longer
    // than one block, so the delay crosses block borders and the last block is a partial one.
    const AudioData input = toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 1000);
    writeAudio(folder.file("in.wav"), input);
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "--keep-delay" : "aligned");
        std::vector<std::string> args = {folder.file("in.wav"),
                                         folder.file("out.wav"),
                                         "--force",
                                         "--json",
                                         "--plugin",
                                         DELAY_LINE_MODULE,
                                         "--block",
                                         "64"};
        if (keep) args.push_back("--keep-delay");
        const ToolRun run = runRender(args, folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const json report = json::parse(run.out);
        EXPECT_EQ(report["alignment"]["plugin_delay_frames"], 100);
        EXPECT_EQ(report["alignment"]["compensated"], !keep);
        // Aligned, the output must hold the last 100 input frames too, although the plug-in gives
        // them out only after the input has ended.
        std::vector<double> expected = input.samples;
        if (keep) {
            // 100 frames of 2 channels are 200 interleaved zeros. The resize then drops the last
            // 200 values, as the output keeps the input's 1000 frames even when the delay stays
            // in.
            expected.insert(expected.begin(), 200, 0.0);
            expected.resize(input.samples.size());
        }
        EXPECT_EQ(readAudio(folder.file("out.wav")).samples, expected);
    }
}

TEST(RenderDither, AMinus100DbfsSineAt16BitsKeepsItsLevelAndGainsNoHarmonics) {
    // A third of a 16-bit step: rounded alone it is digital silence.
    ScratchFolder folder;
    const int rate = 48000;
    const double amplitude = std::pow(10.0, -100.0 / 20.0);
    // Four seconds at 48000 Hz are 192000 frames, which puts the bins 0.25 Hz apart and 1000 Hz
    // exactly on one.
    writeAudio(folder.file("in.wav"), sine(2, rate, 4 * rate, amplitude, 1000.0));
    for (const char* dither : {"tpdf", "none"}) {
        SCOPED_TRACE(dither);
        const std::string out = folder.file(std::string(dither) + ".wav");
        const ToolRun run = runRender({folder.file("in.wav"), out, "--bits", "16", "--json",
                                       "--set", "Dither=Bypass", "--dither", dither},
                                      folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const json report = json::parse(run.out);
        const std::vector<double> left = channelOf(readAudio(out), 0);
        ASSERT_EQ(left.size(), size_t(4 * rate));
        // The control case: the peak is about 0.33 of a step, below the half step at which
        // rounding leaves zero, so every sample has to be 0. It shows that the level found in the
        // other case is owed to the dither.
        if (std::string(dither) == "none") {
            EXPECT_EQ(report["dither"]["applied"], "none");
            EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](double v) { return v == 0; }));
            continue;
        }
        EXPECT_EQ(report["dither"]["applied"], "tpdf");
        EXPECT_EQ(report["dither"]["bits"], 16);
        EXPECT_EQ(report["dither"]["from_frame"], 0);
        // A Hann window of the whole file: a sine of amplitude A reads |X| = A N / 4.
        const double n = double(left.size());
        const double level =
            20 * std::log10(4 * std::sqrt(windowedPower(left, 0, left.size(), 1000, rate)) / n);
        EXPECT_NEAR(level, -100.0, 1.0);
        // The noise floor: the mean of the bins between the fundamental and its harmonics.
        double floor = 0;
        // From 1100 to 1896 Hz in steps of 4 Hz makes 200 readings. They lie 16 bins apart, far
        // wider than the window's main lobe, and start 100 Hz above the sine so that its leakage
        // does not raise the mean.
        int bins = 0;
        for (double hz = 1100; hz < 1900; hz += 4, ++bins)
            floor += windowedPower(left, 0, left.size(), hz, rate);
        floor /= bins;
        // With an error variance of 1/4 step^2 the sine should stand about 41 dB above the mean
        // noise bin: 0.328^2 * 192000 / 1.5 is some 13700. The limit of 30 leaves room for the
        // scatter of the noise.
        EXPECT_GT(dB(windowedPower(left, 0, left.size(), 1000, rate) / floor), 30.0);
        // A noise bin exceeds ten times the mean with odds e^-10.
        for (double harmonic : {2000.0, 3000.0, 4000.0, 5000.0, 7000.0})
            EXPECT_LT(windowedPower(left, 0, left.size(), harmonic, rate), 10 * floor) << harmonic;
    }
}

TEST(RenderDither, TpdfIsWhiteAndShapedFollowsItsFiltersResponse) {
    // Through a pass-through plug-in the written error is the dither's alone. Before shaping it
    // is the rounding of a value with triangular noise of +-1 step: variance 1/4 step^2.
    ScratchFolder folder;
    const int rate = 44100;
    writeAudio(folder.file("in.wav"), sine(1, rate, 2 * rate, 0.25, 997.0));
    const std::vector<double> input = channelOf(readAudio(folder.file("in.wav")), 0);
    // With full scale at +-1, a 16-bit step is 2^-15. Errors are divided by it below so that
    // variances can be given in steps.
    const double step = std::ldexp(1.0, -15);
    // 1 - H(z) of the shaping filter's published coefficients.
    const std::array<double, 9> h = {2.412,  -3.370, 3.937,  -4.174, 3.353,
                                     -2.205, 1.281,  -0.569, 0.0847};
    // The error fed back k + 1 samples late takes h[k] off the response, and std::norm gives the
    // squared magnitude. At 0 Hz the coefficients add up to 0.7497, which leaves 0.2503, or a
    // power of about -12 dB against white noise.
    auto shapedResponse = [&](double hz) {
        std::complex<double> response = 1.0;
        for (size_t k = 0; k < h.size(); ++k)
            response -= h[k] * std::polar(1.0, -2 * M_PI * hz / rate * double(k + 1));
        return std::norm(response);
    };
    for (const char* dither : {"tpdf", "shaped"}) {
        SCOPED_TRACE(dither);
        const std::string out = folder.file(std::string(dither) + ".wav");
        const ToolRun run = runRender({folder.file("in.wav"), out, "--bits", "16", "--json",
                                       "--plugin", PASSTHROUGH_MODULE, "--dither", dither},
                                      folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(json::parse(run.out)["dither"]["applied"], dither);
        const std::vector<double> output = channelOf(readAudio(out), 0);
        ASSERT_EQ(output.size(), input.size());
        // The pass-through output lines up with the input sample by sample, so the plain
        // difference is the dither and rounding error. The rounding adds 1/12 and the triangular
        // noise 1/6, which is the 1/4 passed to noiseDensity.
        std::vector<double> error(output.size());
        for (size_t i = 0; i < output.size(); ++i)
            error[i] = (output[i] - input[i]) / step;
        const bool shaped = std::string(dither) == "shaped";
        for (double hz :
             {300.0, 1500.0, 3000.0, 6000.0, 9000.0, 12000.0, 15000.0, 18000.0, 20000.0}) {
            double measured = 0, expected = 0;
            // Four readings 172 Hz apart, four bins of a 1024-frame stretch, are averaged to
            // steady the estimate, and the expected curve is averaged at the same places so that
            // its slope cancels out. The lowest reading is at -1 Hz, which for real samples equals
            // 1 Hz.
            for (double offset : {-301.0, -129.0, 43.0, 215.0}) {
                measured += noiseDensity(error, hz + offset, rate, 0.25) / 4;
                expected += (shaped ? shapedResponse(hz + offset) : 1.0) / 4;
            }
            EXPECT_NEAR(dB(measured), dB(expected), 1.0) << hz << " Hz";
            // A second check that does not rest on the coefficients copied above: shaping must
            // take at least 8 dB off the white level in the low range.
            if (shaped && hz <= 3000) {
                EXPECT_LT(dB(measured), -8.0) << hz << " Hz";
            }
        }
    }
}

TEST(RenderDither, TheSeedGivesTheBitsAndTheReportNamesWhatWasApplied) {
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 8000));
    // Runs without --json, so the first of the pair is the report as text and the second the
    // written samples. The extra options follow --bits 16, which all calls share.
    auto render = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = {folder.file("in.wav"), folder.file(name), "--bits", "16"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ToolRun run = runRender(args, folder.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return std::make_pair(run.out, readAudio(folder.file(name)).samples);
    };
    // The same seed twice and then another one: equal samples show that a render can be repeated,
    // different ones that the seed really reaches the dither. No --dither is given, so the tpdf in
    // the report is the default at 16 bits.
    const auto first = render("a.wav", {"--dither-seed", "7"});
    const auto again = render("b.wav", {"--dither-seed", "7"});
    const auto other = render("c.wav", {"--dither-seed", "8"});
    EXPECT_EQ(first.second, again.second);
    EXPECT_NE(first.second, other.second);
    EXPECT_NE(first.first.find("dither: tpdf to 16 bits, seed 7"), std::string::npos)
        << first.first;
    // Shaped dither is asked for at an output rate of 96000 Hz. The tool applies tpdf in its
    // place, and the report has to name both what was applied and the rate that caused it.
    const auto shaped96 = render("d.wav", {"--dither", "shaped", "--rate", "96000"});
    EXPECT_NE(shaped96.first.find("tpdf to 16 bits"), std::string::npos) << shaped96.first;
    EXPECT_NE(shaped96.first.find("96000 Hz gets tpdf"), std::string::npos) << shaped96.first;
}

TEST(RenderMono, AMonoFileStaysMonoAndItsLoudnessIsReadAsFfmpegsMeterReadsIt) {
    ScratchFolder folder;
    AudioData input = toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 10 * 48000);
    writeAudio(folder.file("in.wav"), input);
    // Counting the one channel as two equal ones doubles the power, which reads about 3 LU higher.
    // The option changes the reading alone: the file has one channel in both cases.
    for (bool dualMono : {false, true}) {
        SCOPED_TRACE(dualMono ? "--dual-mono" : "as one channel");
        const std::string out = folder.file(dualMono ? "dual.wav" : "mono.wav");
        std::vector<std::string> args = {folder.file("in.wav"), out, "--json", "--bits", "24"};
        if (dualMono) args.push_back("--dual-mono");
        const ToolRun run = runRender(args, folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const json report = json::parse(run.out);
        EXPECT_EQ(report["output_channels"], 1);
        EXPECT_EQ(readAudio(out).channels, 1);
        // The input and the written output are each compared with ffmpeg's reading of the same
        // file. Its summary has one decimal, hence the tolerance of 0.1.
        EXPECT_NEAR(report["input"]["loudness_lufs"].get<double>(),
                    ffmpegLoudness(folder.file("in.wav"), dualMono), 0.1);
        EXPECT_NEAR(report["output"]["loudness_lufs"].get<double>(), ffmpegLoudness(out, dualMono),
                    0.1);
    }
    // --channels 2 writes both of the plug-in's channels.
    const ToolRun two =
        runRender({folder.file("in.wav"), folder.file("two.wav"), "--quiet", "--channels", "2"},
                  folder.path());
    ASSERT_EQ(two.exitCode, 0) << two.err;
    EXPECT_EQ(readAudio(folder.file("two.wav")).channels, 2);
}

TEST(RenderRate, ConvertedOutputHasTheRoundedLengthAndKeepsTheTimeOfEachEvent) {
    // A smooth 1 ms pulse at 0.5 s, through a pass-through plug-in from 96 kHz.
    ScratchFolder folder;
    // The 37 extra frames keep the lengths from dividing evenly: 96037 frames become 44116.997, so
    // 44117, at 44100 Hz, and 48018.5, so 48019, at 48000 Hz. A length that was cut off instead of
    // rounded would differ.
    const int64_t frames = 96000 + 37;
    AudioData input{SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 96000, {}};
    for (int64_t f = 0; f < frames; ++f) {
        // Time in milliseconds from frame 48000. The raised cosine is 1 there and falls to 0 at 48
        // frames on either side. The channels get different gains and signs.
        const double t = double(f - 48000) / 96;
        const double v = std::abs(t) < 0.5 ? 0.5 + 0.5 * std::cos(2 * M_PI * t) : 0.0;
        input.samples.insert(input.samples.end(), {0.5 * v, -0.25 * v});
    }
    writeAudio(folder.file("in.wav"), input);
    // pulseAt is 0.5 s in frames of the output rate, such as 22050 at 44100 Hz.
    struct Case {
        int rate;
        int64_t pulseAt;
        const char* plugin;
    };
    // Through a delay line that reports its delay the pulse keeps its time too: the delay is
    // taken off before the conversion.
    const Case cases[] = {{44100, 22050, PASSTHROUGH_MODULE},
                          {48000, 24000, PASSTHROUGH_MODULE},
                          {192000, 96000, PASSTHROUGH_MODULE},
                          {44100, 22050, DELAY_LINE_MODULE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " through " + c.plugin);
        // Named by rate alone, so the second case at 44100 Hz writes over the first, which is why
        // the run passes --force.
        const std::string out = folder.file(std::to_string(c.rate) + ".wav");
        const ToolRun run = runRender({folder.file("in.wav"), out, "--json", "--force", "--plugin",
                                       c.plugin, "--rate", std::to_string(c.rate)},
                                      folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const json report = json::parse(run.out);
        EXPECT_EQ(report["output_sample_rate"], c.rate);
        const AudioData output = readAudio(out);
        EXPECT_EQ(output.sampleRate, c.rate);
        EXPECT_EQ(output.frames(), std::llround(double(frames) * c.rate / 96000));
        EXPECT_EQ(report["output_frames"], output.frames());
        const std::vector<double> left = channelOf(output, 0);
        const auto peak = std::max_element(left.begin(), left.end()) - left.begin();
        EXPECT_EQ(peak, c.pulseAt);
        // Equal neighbours show that the peak sits on the frame itself: a shift of a part of a
        // frame would leave the highest sample in place but make one side larger.
        EXPECT_NEAR(left[size_t(peak - 1)], left[size_t(peak + 1)], 1e-3);
        EXPECT_NEAR(left[size_t(peak)], 0.5, 0.01);
    }
}

TEST(RenderGapless, ThePiecesTogetherAreTheRenderOfTheWholeAndEachHasItsInputsLength) {
    ScratchFolder folder;
    const AudioData whole = toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 3001 + 1500 + 4103);
    writeAudio(folder.file("whole.wav"), whole);
    // The lengths add up to the whole's 8604 frames, and the order is the order of the set.
    const std::vector<std::pair<std::string, int64_t>> pieces = {
        {"a.wav", 3001}, {"b.wav", 1500}, {"c.wav", 4103}};
    std::vector<std::string> inputs;
    int64_t at = 0;
    for (const auto& [name, frames] : pieces) {
        AudioData piece = whole;
        // Offsets are in samples, two to a frame, so the piece from frame 3001 starts at sample
        // 6002.
        piece.samples.assign(whole.samples.begin() + 2 * at,
                             whole.samples.begin() + 2 * (at + frames));
        writeAudio(folder.file(name), piece);
        inputs.push_back(folder.file(name));
        at += frames;
    }
    // Glue's follower carries its state from frame to frame, and across the seams. Converted,
    // the stream is cut where the whole stream's rounded lengths put the boundaries.
    const std::vector<std::vector<std::string>> settings = {
        {"--bits", "16", "--set", "Glue=0.6"},
        {"--bits", "16", "--dither", "none", "--set", "Glue=0.6"},
        {"--bits", "32f", "--set", "Glue=0.6"},
        {"--bits", "16", "--set", "Glue=0.6", "--rate", "48000"}};
    for (const auto& options : settings) {
        // Holds because --rate and its value stand last in their list. An option added after them
        // would make the expected lengths below those of the unconverted rate.
        const bool converted = options.back() == "48000";
        SCOPED_TRACE(commandLine(options));
        std::vector<std::string> single = {folder.file("whole.wav"), folder.file("single.wav"),
                                           "--quiet", "--force"};
        single.insert(single.end(), options.begin(), options.end());
        // The reference for both set renders below, made with the same options. The test cannot go
        // on without it.
        ASSERT_EQ(runRender(single, folder.path()).exitCode, 0);
        for (bool gapless : {true, false}) {
            std::vector<std::string> set = inputs;
            set.insert(set.end(), {"--out-dir", folder.file("out"), "--force", "--json"});
            if (gapless) set.insert(set.end(), {"--gapless", "-j", "3"});
            set.insert(set.end(), options.begin(), options.end());
            const ToolRun run = runRender(set, folder.path());
            ASSERT_EQ(run.exitCode, 0) << run.err;
            // One instance renders the set: -j is said not to apply rather than ignored.
            EXPECT_EQ(run.err.find("note: -j does not apply to --gapless") != std::string::npos,
                      gapless);
            std::vector<double> joined;
            int64_t start = 0;
            for (const auto& [name, frames] : pieces) {
                const AudioData out = readAudio(folder.file("out/" + name));
                // A gapless piece is as long as the distance between its rounded ends in the
                // stream: b.wav runs from 3266.39 to 4899.05, so 4899 - 3266 = 1633 frames. The
                // rounding cannot add up over the set, and the pieces always total the whole's
                // 9365.
                auto length = [&](int64_t n) {
                    return converted ? std::llround(double(n) * 48000 / 44100) : n;
                };
                const int64_t expected =
                    gapless ? length(start + frames) - length(start) : length(frames);
                EXPECT_EQ(out.frames(), expected) << name;
                // Joined in set order for an exact comparison with the single render. For the
                // dithered settings this also requires the dither to run on across the seams and
                // not to start again with each file.
                joined.insert(joined.end(), out.samples.begin(), out.samples.end());
                start += frames;
            }
            // Rendered apart, each file starts from a fresh plug-in and ends a frame short of
            // what the stream holds at its seam.
            EXPECT_EQ(joined == readAudio(folder.file("single.wav")).samples, gapless);
        }
    }
}

TEST(RenderGapless, RefusesInputsOfOtherRatesOrFloatOutputWithDitherWritingNothing) {
    ScratchFolder folder;
    writeAudio(folder.file("a.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 900));
    writeAudio(folder.file("b.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 900));
    // Taken before any run and without the output folder, so a refused run that only created that
    // folder would be noticed.
    const std::set<std::string> before = folder.names();
    struct Case {
        std::vector<std::string> args;
        std::string messageHas;
    };
    // In the folder case the two files come from the folder scan and not from the command line. In
    // the last case the float input without --bits leads to a float output, where dither has no
    // word length to work to.
    const Case cases[] = {
        {{folder.file("a.wav"), folder.file("b.wav"), "--out-dir", folder.file("out"), "--gapless"},
         "--gapless: " + folder.file("a.wav") + " (44100 Hz, 2 ch) and " + folder.file("b.wav")},
        {{folder.path(), "--out-dir", folder.file("out"), "--gapless"}, "differ in sample rate"},
        {{folder.file("a.wav"), folder.file("out.wav"), "--dither", "tpdf"},
         "--dither tpdf: " + folder.file("a.wav") + " would be written as floating point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandLine(c.args));
        const ToolRun run = runRender(c.args, folder.path());
        // These are refused as a wrong request, with exit code 2, before anything is rendered.
        EXPECT_EQ(run.exitCode, 2);
        // One newline means that the refusal is a single line, with no further notes or warnings
        // around it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.messageHas), std::string::npos) << run.err;
        EXPECT_EQ(folder.names(), before);
    }
}
