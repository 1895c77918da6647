// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render as a user runs it: its output against the plug-in's own processing calls,
// the file formats, the refusals, presets, parameter settings and the loudness report.
#include "plugin_host.h"
#include "program_file.h"
#include "render_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

namespace {

const std::vector<std::string> kParameterNames = {"Sidepas", "Glue",  "Scope", "Skronk",
                                                  "Girth",   "Drive", "Dither"};
const std::vector<std::string> kDitherLabels = {"Mulv",    "Quorvane", "Trisell",
                                                "Brevant", "Zell",     "Bypass"};

const vsthost::PluginModule& corvalith2Module() {
    static std::unique_ptr<vsthost::PluginModule> loaded = [] {
        std::string error;
        auto module = vsthost::PluginModule::load(CORVALITH2_MODULE_FILE, error);
        if (!module) ADD_FAILURE() << error;
        return module;
    }();
    return *loaded;
}

// What the plug-in makes of the samples when a host feeds them through its processing calls
// in blocks of blockSize frames. The plug-in seeds its noise from the first two rand() draws
// of its instance; a fresh process that has drawn nothing yet is in the state srand(1) gives
// (the C standard's definition of the unseeded generator), so seeding with 1 here gives the
// instance the same seeds that the render tool's instance gets in its own new process.
template <class Sample>
std::vector<double> processedByPlugin(const AudioData& input, int blockSize,
                                      const std::map<int, float>& settings, unsigned seed = 1) {
    std::srand(seed);
    std::string error;
    auto plugin = vsthost::PluginInstance::create(corvalith2Module(), error);
    EXPECT_TRUE(plugin) << error;
    if (!plugin) return {};
    for (const auto& [index, value] : settings)
        plugin->setParameter(index, value);
    plugin->setSampleRate(float(input.sampleRate));
    plugin->setBlockSize(blockSize);
    plugin->setActive(true);
    std::vector<double> output;
    std::vector<Sample> inL(blockSize), inR(blockSize), outL(blockSize), outR(blockSize);
    for (int64_t start = 0; start < input.frames(); start += blockSize) {
        const int frames = int(std::min<int64_t>(blockSize, input.frames() - start));
        for (int f = 0; f < frames; ++f) {
            inL[f] = Sample(input.samples[2 * (start + f)]);
            inR[f] = Sample(input.samples[2 * (start + f) + 1]);
        }
        Sample* inputs[] = {inL.data(), inR.data()};
        Sample* outputs[] = {outL.data(), outR.data()};
        plugin->process(inputs, outputs, frames);
        for (int f = 0; f < frames; ++f) {
            output.push_back(outL[f]);
            output.push_back(outR[f]);
        }
    }
    return output;
}

std::vector<double> roundedToFloat(std::vector<double> samples) {
    for (double& v : samples)
        v = double(float(v));
    return samples;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The display texts that --list prints, by parameter name, or with values the values.
std::map<std::string, std::string> listedDisplays(const std::string& listing, bool values = false) {
    std::map<std::string, std::string> displays;
    const std::regex line(R"(^\s+\d+\s+(\S+)\s+(\S+)\s+value (\S+))");
    std::smatch match;
    std::istringstream lines(listing);
    for (std::string text; std::getline(lines, text);)
        if (std::regex_search(text, match, line)) displays[match[1]] = match[values ? 3 : 2];
    return displays;
}

double jsonNumberAfter(const std::string& json, const std::string& object, const std::string& key) {
    const size_t at = object.empty() ? 0 : json.find("\"" + object + "\"");
    const size_t keyAt = json.find("\"" + key + "\": ", at);
    if (at == std::string::npos || keyAt == std::string::npos) {
        ADD_FAILURE() << "no " << object << "." << key << " in " << json;
        return NAN;
    }
    return std::atof(json.c_str() + keyAt + key.size() + 4);
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    const std::string text = fileText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

TEST(RenderOutput, EqualsThePluginsProcessingCallsWithTheSameSeeds) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool doublePrecision;
        int outputSubtype, blockSize;
        std::map<int, float> settings;
    };
    const Case cases[] = {
        {"32-bit", {"--precision", "32"}, false, SF_FORMAT_FLOAT, 512, {}},
        {"64-bit into 32-bit floats", {"--precision", "64"}, true, SF_FORMAT_FLOAT, 512, {}},
        {"64-bit into 64-bit floats", {"--bits", "64f"}, true, SF_FORMAT_DOUBLE, 512, {}},
        {"32-bit, other blocks and settings",
         {"--precision", "32", "--block", "300", "--set", "Drive=0.7", "--set", "Dither=0.5"},
         false,
         SF_FORMAT_FLOAT,
         300,
         {{5, 0.7f}, {6, 0.5f}}},
    };
    // --keep-delay writes the plug-in's output as it comes, as a host does.
    ScratchFolder folder;
    const AudioData input = toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 2 * 48000 + 77);
    writeAudio(folder.file("in.wav"), input);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = folder.file(std::string(c.what) + ".wav");
        std::vector<std::string> args = {folder.file("in.wav"), out, "--quiet", "--keep-delay"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = runRender(args, folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "") << "--quiet prints nothing";
        const AudioData rendered = readAudio(out);
        EXPECT_EQ(rendered.format, SF_FORMAT_WAV | c.outputSubtype);
        std::vector<double> expected =
            c.doublePrecision ? processedByPlugin<double>(input, c.blockSize, c.settings)
                              : processedByPlugin<float>(input, c.blockSize, c.settings);
        if (c.outputSubtype == SF_FORMAT_FLOAT) expected = roundedToFloat(expected);
        EXPECT_TRUE(sameBits(rendered.samples, expected));
        // The comparison hangs on the seeds: other seeds give other noise in the output.
        const std::vector<double> otherSeeds =
            c.doublePrecision ? processedByPlugin<double>(input, c.blockSize, c.settings, 2)
                              : processedByPlugin<float>(input, c.blockSize, c.settings, 2);
        EXPECT_FALSE(sameBits(rendered.samples, c.outputSubtype == SF_FORMAT_FLOAT
                                                    ? roundedToFloat(otherSeeds)
                                                    : otherSeeds));
    }
}

TEST(RenderOutput, AlignedOutputIsTheRawStreamOneFrameEarlierAndAsLongAsTheInput) {
    // The clipper runs one frame late: by default that frame is taken off the start and one
    // frame of silence is fed after the input, so frame n holds input frame n processed.
    ScratchFolder folder;
    const AudioData input = toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 3000);
    writeAudio(folder.file("in.wav"), input);
    for (const char* block : {"512", "1"}) {
        SCOPED_TRACE(block);
        const std::string in = folder.file("in.wav"), raw = folder.file("raw.wav"),
                          aligned = folder.file("aligned.wav");
        ASSERT_EQ(runRender({in, raw, "--quiet", "--force", "--keep-delay", "--block", block,
                             "--precision", "32"},
                            folder.path())
                      .exitCode,
                  0);
        const ToolRun run =
            runRender({in, aligned, "--json", "--force", "--block", block, "--precision", "32"},
                      folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto report = nlohmann::json::parse(run.out);
        EXPECT_EQ(report["alignment"]["plugin_delay_frames"], 1);
        EXPECT_EQ(report["alignment"]["compensated"], true);
        const std::vector<double> rawSamples = readAudio(raw).samples;
        const std::vector<double> alignedSamples = readAudio(aligned).samples;
        ASSERT_EQ(alignedSamples.size(), input.samples.size());
        EXPECT_TRUE(sameBits(std::vector<double>(alignedSamples.begin(), alignedSamples.end() - 2),
                             std::vector<double>(rawSamples.begin() + 2, rawSamples.end())));
        // The last frame is the last input frame, which comes out on the silence after it.
        AudioData longer = input;
        longer.samples.insert(longer.samples.end(), {0.0, 0.0});
        const std::vector<double> expected =
            roundedToFloat(processedByPlugin<float>(longer, std::atoi(block), {}));
        EXPECT_TRUE(sameBits(std::vector<double>(alignedSamples.end() - 2, alignedSamples.end()),
                             std::vector<double>(expected.end() - 2, expected.end())));
    }
}

TEST(RenderOutput, TheTwentyFourBitModesAreWrittenAtTwentyFourBitsWithNothingAdded) {
    // Their stream sits on the 24-bit grid: the file holds the plug-in's own samples exactly.
    // (Zell writes its value before the rounding it chose, which is off the grid: it is
    // dithered like any other stream.)
    ScratchFolder folder;
    const AudioData input = toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 9000);
    writeAudio(folder.file("in.wav"), input);
    const char* values[] = {"0", "0.2", "0.4", "0.6"};
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(kDitherLabels[size_t(mode)]);
        const std::string out = folder.file(kDitherLabels[size_t(mode)] + ".wav");
        const ToolRun run =
            runRender({folder.file("in.wav"), out, "--json", "--keep-delay", "--bits", "24",
                       "--set", std::string("Dither=") + values[mode]},
                      folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(nlohmann::json::parse(run.out)["dither"]["applied"], "none");
        EXPECT_TRUE(sameBits(
            readAudio(out).samples,
            processedByPlugin<double>(input, 512, {{6, std::strtof(values[mode], nullptr)}})));
    }
}

TEST(RenderOutput, PcmAndFlacKeepTheSamplesThroughAPassThroughPlugin) {
    struct Case {
        const char* what;
        int inputFormat, inputChannels, inputBits;
        std::vector<std::string> options;
        const char* outName;
        int outputFormat, outputBits; // 0: float output
    };
    const Case cases[] = {
        {"16-bit WAV",
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         2,
         16,
         {},
         "out.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         16},
        {"24-bit WAV",
         SF_FORMAT_WAV | SF_FORMAT_PCM_24,
         2,
         24,
         {},
         "out.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_24,
         24},
        {"16-bit FLAC",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
         2,
         16,
         {},
         "out.flac",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
         16},
        {"24-bit FLAC",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         2,
         24,
         {},
         "out.flac",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         24},
        {"24-bit AIFF",
         SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
         2,
         24,
         {},
         "out.aiff",
         SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
         24},
        {"mono 24-bit WAV stays mono",
         SF_FORMAT_WAV | SF_FORMAT_PCM_24,
         1,
         24,
         {},
         "out.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_24,
         24},
        {"mono 24-bit WAV to stereo",
         SF_FORMAT_WAV | SF_FORMAT_PCM_24,
         1,
         24,
         {"--channels", "2"},
         "out.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_24,
         24},
        {"float WAV to 24-bit FLAC",
         SF_FORMAT_WAV | SF_FORMAT_FLOAT,
         2,
         0,
         {"--format", "flac", "--bits", "24", "--dither", "none"},
         "out.flac",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         24},
        {"float WAV to 16-bit WAV",
         SF_FORMAT_WAV | SF_FORMAT_FLOAT,
         2,
         0,
         {"--bits", "16", "--dither", "none"},
         "out.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         16},
        {"16-bit extensible WAV to plain WAV",
         SF_FORMAT_WAVEX | SF_FORMAT_PCM_16,
         2,
         16,
         {},
         "out-named-without-extension",
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         16},
        {"24-bit FLAC to WAV by the output's name",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         2,
         24,
         {},
         "out.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_24,
         24},
        {"16-bit FLAC to float WAV",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
         2,
         16,
         {"--format", "wav", "--bits", "32f"},
         "out.wav",
         SF_FORMAT_WAV | SF_FORMAT_FLOAT,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const AudioData input = toneMix(c.inputFormat, c.inputChannels, 44100, 3000, c.inputBits);
        writeAudio(folder.file("in"), input);
        std::vector<std::string> args = {folder.file("in"), folder.file(c.outName), "--plugin",
                                         PASSTHROUGH_MODULE, "--quiet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = runRender(args, folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const AudioData rendered = readAudio(folder.file(c.outName));
        EXPECT_EQ(rendered.format, c.outputFormat);
        const bool keptMono = c.inputChannels == 1 && c.options.empty();
        EXPECT_EQ(rendered.channels, keptMono ? 1 : 2);
        EXPECT_EQ(rendered.sampleRate, 44100);
        std::vector<double> expected;
        for (int64_t f = 0; f < input.frames(); ++f)
            for (int channel = 0; channel < (keptMono ? 1 : 2); ++channel) {
                double v =
                    input.samples[f * c.inputChannels + (c.inputChannels == 2 ? channel : 0)];
                v = double(float(v)); // the plug-in's 32-bit call
                if (c.outputBits)
                    v = std::ldexp(std::nearbyint(std::ldexp(v, c.outputBits - 1)),
                                   1 - c.outputBits);
                expected.push_back(v);
            }
        EXPECT_TRUE(sameBits(rendered.samples, expected));
    }
}

TEST(RenderOutput, TwentyFourBitFlacHoldsTheNoiseDrawDithersStepsExactly) {
    // Dither mode Trisell floors to 24-bit steps, so its 24-bit file must equal its float file
    // (the two runs are separate processes, which start from the same noise seeds).
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 20000));
    for (const char* out : {"trisell.wav", "trisell.flac"}) {
        std::vector<std::string> args = {folder.file("in.wav"), folder.file(out), "--quiet",
                                         "--set", "Dither=Trisell"};
        if (std::string(out).find(".flac") != std::string::npos)
            args.insert(args.end(), {"--format", "flac", "--bits", "24"});
        const ToolRun run = runRender(args, folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    const AudioData asFloat = readAudio(folder.file("trisell.wav"));
    const AudioData asFlac = readAudio(folder.file("trisell.flac"));
    EXPECT_EQ(asFlac.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    EXPECT_TRUE(sameBits(asFloat.samples, asFlac.samples));
}

TEST(RenderOutput, FloatWavsOfTwoRunsAreTheSameBytes) {
    // A second apart, so that a time stamp in the file would differ.
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 4410));
    for (const char* out : {"first.wav", "second.wav"}) {
        if (std::string(out) == "second.wav") usleep(1100000);
        ASSERT_EQ(
            runRender({folder.file("in.wav"), folder.file(out), "--quiet"}, folder.path()).exitCode,
            0);
    }
    EXPECT_EQ(fileBytes(folder.file("first.wav")), fileBytes(folder.file("second.wav")));
}

TEST(RenderOutput, AStreamedWavOfUnknownLengthIsRenderedWhole) {
    // A writer that streams leaves the data size at all ones (or at 2^31 - 1); read from a
    // pipe, the tool cannot see where the file ends before it gets there.
    for (const char* unknown : {"\xFF\xFF\xFF\xFF", "\xFF\xFF\xFF\x7F"}) {
        ScratchFolder folder;
        writeAudio(folder.file("in.wav"),
                   toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1000, 16));
        std::string bytes = fileText(folder.file("in.wav"));
        bytes.replace(bytes.find("data") + 4, 4, unknown, 4);
        std::ofstream(folder.file("in.wav"), std::ios::binary) << bytes;
        for (bool piped : {false, true}) {
            SCOPED_TRACE(piped ? "from a pipe" : "from the file");
            const std::string out = folder.file(piped ? "piped.wav" : "out.wav");
            const std::vector<std::string> args = {piped ? "-" : folder.file("in.wav"), out,
                                                   "--quiet", "--plugin", PASSTHROUGH_MODULE};
            const ToolRun run = finishRender(
                startRender(args, folder.path(), "", piped ? bytes : ""), folder.path());
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(readAudio(out).frames(), 1000);
        }
    }
}

TEST(RenderRefusals, EachFailsWithOneLineAndLeavesNoFileBehind) {
    ScratchFolder folder;
    const std::string in = folder.file("in.wav");
    writeAudio(in, toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 4410));
    writeAudio(folder.file("six.wav"),
               toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 44100, 441, 16));
    std::ofstream(folder.file("text.txt")) << "not audio, not a library\n";
    std::ofstream(folder.file("existing.wav")) << "keep me";
    ASSERT_EQ(runRender({"--save-preset", folder.file("good.fxp")}, folder.path()).exitCode, 0);
    std::vector<uint8_t> preset = fileBytes(folder.file("good.fxp"));
    std::vector<uint8_t> otherId = preset;
    otherId[19] ^= 0x01;
    std::ofstream(folder.file("other-id.fxp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(otherId.data()), std::streamsize(otherId.size()));
    std::ofstream(folder.file("truncated.fxp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(preset.data()), std::streamsize(preset.size() - 3));
    // Programs with values no parameter takes, with chunks too short, and things that are no
    // program file at all.
    auto writeProgram = [&](const char* name, std::vector<float> values, size_t chunkBytes) {
        render::ProgramFile program;
        program.pluginId = fourCharCode('k', 'v', 'r', 'n');
        program.pluginVersion = 1;
        program.numParams = 7;
        program.holdsChunk = values.empty();
        program.parameters = values;
        program.chunk.assign(chunkBytes, 0);
        const std::vector<uint8_t> bytes = render::encodeProgramFile(program);
        std::ofstream(folder.file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    writeProgram("nan.fxp", {0, 0, 0.5f, 0.5f, 0.5f, NAN, 1}, 0);
    writeProgram("loud.fxp", {0, 0, 0.5f, 0.5f, 0.5f, 5.0f, 1}, 0);
    writeProgram("empty-chunk.fxp", {}, 0);
    writeProgram("short-chunk.fxp", {}, 27);
    ASSERT_EQ(mkfifo(folder.file("fifo.fxp").c_str(), 0644), 0);
    // Audio files cut in half, one damaged in its middle, and one with no frames.
    for (const char* name : {"cut.flac", "cut.aiff", "cut.wav", "damaged.flac"}) {
        const int major = std::string(name).find(".flac") != std::string::npos   ? SF_FORMAT_FLAC
                          : std::string(name).find(".aiff") != std::string::npos ? SF_FORMAT_AIFF
                                                                                 : SF_FORMAT_WAV;
        writeAudio(folder.file(name), toneMix(major | SF_FORMAT_PCM_16, 2, 44100, 88200, 16));
        const auto size = std::filesystem::file_size(folder.file(name));
        if (std::string(name) == "damaged.flac") {
            std::fstream file(folder.file(name), std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(std::streamoff(size / 2));
            file.write(std::string(4096, '\xA5').data(), 4096);
        } else {
            std::filesystem::resize_file(folder.file(name), size / 2);
        }
    }
    writeAudio(folder.file("empty.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 0));
    writeAudio(folder.file("5-hz.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 5, 50, 16));

    const std::string out = folder.file("out.wav");
    const std::string allNames = "Sidepas, Glue, Scope, Skronk, Girth, Drive, Dither";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> messageHas;
    };
    const Case cases[] = {
        {{folder.file("missing.wav"), out}, {"cannot read", "missing.wav"}},
        {{folder.file("text.txt"), out}, {"cannot read", "text.txt"}},
        {{folder.file("six.wav"), out}, {"6 channels", "mono and stereo"}},
        {{in, in, "--force"}, {"is the input file"}},
        {{in, folder.path() + "/./in.wav", "--force"}, {"is the input file"}},
        {{in, folder.file("existing.wav")}, {"exists", "--force"}},
        {{in, out, "--plugin", folder.file("none.so")}, {"cannot load plug-in", "none.so"}},
        {{in, out, "--plugin", folder.file("text.txt")}, {"cannot load plug-in", "text.txt"}},
        {{in, out, "--plugin", NO_ENTRY_MODULE}, {"no VST entry point"}},
        {{in, out, "--plugin", ONE_OUTPUT_MODULE}, {"2 inputs and 1 output;", "two of each"}},
        {{in, out, "--plugin", ""}, {"--plugin needs a path"}},
        {{in, out, "--block", "0"}, {"--block 0", "from 1 to"}},
        {{folder.path(), out}, {"cannot read", "a folder, not an audio file"}},
        {{folder.file("5-hz.wav"), out}, {"sample rate of 5 Hz", "16 to 2822400 Hz"}},
        {{in, out, "--plugin", PASSTHROUGH_MODULE, "--precision", "64"}, {"no 64-bit processing"}},
        {{in, out, "--plugin", INTERRUPTING_MODULE, "--block", "64"}, {"interrupted"}},
        {{in, out, "--set", "Loudness=1"}, {"unknown parameter 'Loudness'", allNames, "0..1"}},
        {{in, out, "--set", "Drive=1.5"}, {"outside 0..1", allNames}},
        {{in, out, "--set", "Glue=-0.1"}, {"outside 0..1", allNames}},
        {{in, out, "--set", "Dither=Loudest"}, {"Mulv, Quorvane, Trisell, Brevant, Zell, Bypass"}},
        {{in, out, "--set", "Drive"}, {"expected NAME=VALUE"}},
        {{in, out, "--preset", folder.file("none.fxp")}, {"cannot read preset"}},
        {{in, out, "--preset", folder.file("truncated.fxp")}, {"refused", "truncated"}},
        {{in, out, "--preset", folder.file("text.txt")}, {"refused", "not a VST program file"}},
        {{in, out, "--preset", folder.file("other-id.fxp")}, {"refused", "unique ID", "'kvrn'"}},
        {{in, out, "--preset", folder.file("nan.fxp")}, {"refused", "sets Drive to nan"}},
        {{in, out, "--preset", folder.file("loud.fxp")}, {"refused", "Drive to 5.0", "0..1"}},
        {{in, out, "--preset", folder.file("empty-chunk.fxp")}, {"refused", "holds 0 bytes"}},
        {{in, out, "--preset", folder.file("short-chunk.fxp")}, {"holds 27 bytes", "own 28"}},
        {{in, out, "--preset", folder.file("fifo.fxp")}, {"fifo.fxp", "not a regular file"}},
        {{in, out, "--preset", "/dev/zero"}, {"/dev/zero", "not a regular file"}},
        {{in, out, "--preset", in}, {"refused", "not a VST program file"}},
        {{in, folder.file("out.flac"), "--format", "flac", "--bits", "32f"},
         {"cannot hold 32-bit float", "--bits 16 or 24"}},
        {{in, folder.file("out.flac")}, {"FLAC", "cannot hold 32-bit float", "--bits 16 or 24"}},
        {{in, folder.file("out.mp3")}, {"cannot write .mp3 files", "FLAC (.flac)", "--format"}},
        {{in, folder.file("out.wav"), "--format", "flac", "--bits", "16"},
         {"named as WAV", "--format"}},
        {{in, folder.file("no-such-folder/out.wav")}, {"cannot create a file in"}},
        {{in, out, "--save-preset", folder.file("good.fxp")}, {"good.fxp exists"}},
        {{folder.file("cut.flac"), out, "--format", "wav"},
         {"cut.flac is cut short", "announces 88200 frames"}},
        {{folder.file("damaged.flac"), out, "--format", "wav"},
         {"damaged.flac is cut short or damaged"}},
        {{folder.file("cut.aiff"), out, "--format", "wav"},
         {"cut.aiff is cut short", "bytes of samples"}},
        {{folder.file("cut.wav"), out}, {"cut.wav is cut short", "bytes of samples"}},
        {{folder.file("empty.wav"), folder.file("out.flac"), "--format", "flac"},
         {"empty.wav holds no samples", "--format wav"}},
    };
    const std::set<std::string> namesBefore = folder.names();
    for (const Case& c : cases) {
        SCOPED_TRACE(commandLine(c.args));
        const ToolRun run = runRender(c.args, folder.path());
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        for (const std::string& part : c.messageHas)
            EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
        EXPECT_EQ(folder.names(), namesBefore);
    }
    EXPECT_EQ(fileText(folder.file("existing.wav")), "keep me");
    EXPECT_EQ(readAudio(in).frames(), 4410);
}

TEST(RenderRefusals, ForceReplacesAnExistingOutput) {
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, 16));
    std::ofstream(folder.file("out.wav")) << "old";
    const ToolRun run = runRender(
        {folder.file("in.wav"), folder.file("out.wav"), "--force", "--quiet"}, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readAudio(folder.file("out.wav")).frames(), 441);
    EXPECT_EQ(folder.names(), (std::set<std::string>{"in.wav", "out.wav"}));
}

TEST(RenderPresets, SavedProgramFileHoldsTheChunkAndRoundTripsTheSevenValues) {
    ScratchFolder folder;
    const float values[] = {0.125f, 0.25f, 0.375f, 0.625f, 0.75f, 0.875f, 0.5f};
    std::vector<std::string> settings;
    for (size_t i = 0; i < 7; ++i) {
        settings.push_back("--set");
        settings.push_back(kParameterNames[i] + "=" + std::to_string(values[i]));
    }
    std::vector<std::string> save = settings;
    save.insert(save.end(), {"--save-preset", folder.file("a.fxp")});
    ASSERT_EQ(runRender(save, folder.path()).exitCode, 0);

    const std::vector<uint8_t> bytes = fileBytes(folder.file("a.fxp"));
    ASSERT_EQ(bytes.size(), 60u + 28u);
    auto bigEndianAt = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
               uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
    };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CcnK");
    EXPECT_EQ(bigEndianAt(4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "FPCh");
    EXPECT_EQ(bigEndianAt(12), 1u);
    EXPECT_EQ(bigEndianAt(16), 1802924654u);
    EXPECT_EQ(bigEndianAt(20), 1u);
    EXPECT_EQ(bigEndianAt(24), 7u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[28]), "Default");
    EXPECT_EQ(bigEndianAt(56), 28u);
    float chunk[7];
    std::memcpy(chunk, &bytes[60], sizeof chunk); // the plug-in's chunk: little-endian floats
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(chunk[i], values[i]) << kParameterNames[i];

    // Loaded back, the values are the plug-in's again, and saving them gives the same file.
    const ToolRun listed = runRender(
        {"--preset", folder.file("a.fxp"), "--list", "--save-preset", folder.file("b.fxp")},
        folder.path());
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const auto displays = listedDisplays(listed.out);
    EXPECT_EQ(displays.at("Sidepas"), "0.125000");
    EXPECT_EQ(displays.at("Drive"), "0.875000");
    EXPECT_EQ(displays.at("Dither"), "Trisell");
    EXPECT_EQ(fileBytes(folder.file("b.fxp")), bytes);

    // A render with the preset equals one with the same values set by name.
    writeAudio(folder.file("in.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 4000));
    std::vector<std::string> bySettings = {folder.file("in.wav"), folder.file("set.wav"),
                                           "--quiet"};
    bySettings.insert(bySettings.end(), settings.begin(), settings.end());
    ASSERT_EQ(runRender(bySettings, folder.path()).exitCode, 0);
    ASSERT_EQ(runRender({folder.file("in.wav"), folder.file("preset.wav"), "--quiet", "--preset",
                         folder.file("a.fxp")},
                        folder.path())
                  .exitCode,
              0);
    EXPECT_TRUE(sameBits(readAudio(folder.file("set.wav")).samples,
                         readAudio(folder.file("preset.wav")).samples));
}

TEST(RenderSettings, NamesIgnoreCaseAndDitherTakesItsLabelsOrNumbers) {
    ScratchFolder folder;
    struct Case {
        std::string setting, parameter, display;
    };
    std::vector<Case> cases = {
        {"drive=0.25", "Drive", "0.250000"},  {"SKRONK=1", "Skronk", "1.000000"},
        {"Dither=0.3", "Dither", "Quorvane"}, {"Dither=0", "Dither", "Mulv"},
        {"dither=zell", "Dither", "Zell"},
    };
    for (const std::string& label : kDitherLabels)
        cases.push_back({"Dither=" + label, "Dither", label});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const ToolRun run = runRender({"--list", "--set", c.setting}, folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(listedDisplays(run.out).at(c.parameter), c.display);
    }
    // A label takes the middle of the values that show it: Bypass shows from 0.834 to 1.
    const ToolRun bypass = runRender({"--list", "--set", "Dither=Bypass"}, folder.path());
    EXPECT_EQ(std::strtof(listedDisplays(bypass.out, true).at("Dither").c_str(), nullptr), 0.917f);
}

TEST(RenderSettings, ListScansForLabelsOnlyWhereAParameterShowsOne) {
    // The module ends itself once it has shown 30 display texts per parameter and 2000 more.
    ScratchFolder folder;
    const ToolRun run = runRender({"--list", "--plugin", MANY_PARAMETERS_MODULE}, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("parameters: 300"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  (Off)"), std::string::npos) << run.out;
    EXPECT_EQ(listedDisplays(run.out).at("P299"), "0.000");
}

TEST(RenderReport, InputLoudnessOfTheReferenceSineIsMinus23Lufs) {
    // A 1 kHz sine at -23 dBFS in both channels for 20 s reads -23.0 LUFS.
    ScratchFolder folder;
    AudioData sine{SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, {}};
    const double amplitude = std::pow(10.0, -23.0 / 20.0);
    for (int f = 0; f < 20 * 48000; ++f) {
        const double v = amplitude * std::sin(2 * M_PI * 1000.0 * f / 48000.0);
        sine.samples.insert(sine.samples.end(), {v, v});
    }
    writeAudio(folder.file("sine.wav"), sine);
    const ToolRun run =
        runRender({folder.file("sine.wav"), folder.file("out.wav"), "--json"}, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NEAR(jsonNumberAfter(run.out, "input", "loudness_lufs"), -23.0, 0.1);
    EXPECT_NEAR(jsonNumberAfter(run.out, "input", "peak_dbfs"), -23.0, 0.01);
    EXPECT_NEAR(jsonNumberAfter(run.out, "input", "true_peak_dbtp"), -23.0, 0.1);
    EXPECT_TRUE(std::isfinite(jsonNumberAfter(run.out, "output", "loudness_lufs")));
    EXPECT_NEAR(jsonNumberAfter(run.out, "", "duration_seconds"), 20.0, 1e-9);
    EXPECT_GT(jsonNumberAfter(run.out, "", "speed_x_realtime"), 0.0);
    EXPECT_GT(jsonNumberAfter(run.out, "", "plugin_speed_x_realtime"), 0.0);
    EXPECT_NE(run.out.find("\"path\": \"" + folder.file("out.wav") + "\""), std::string::npos);

    const ToolRun text =
        runRender({folder.file("sine.wav"), folder.file("text.wav")}, folder.path());
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("LUFS"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("out: " + folder.file("text.wav")), std::string::npos) << text.out;
}

TEST(RenderReport, CountsNonFiniteSamplesAndShowsTheirLevelsAsNotANumber) {
    // Through a pass-through plug-in the NaN and infinities reach the output as they are.
    ScratchFolder folder;
    AudioData input = toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 44100);
    input.samples[1000] = NAN;
    input.samples[2001] = INFINITY;
    input.samples[3002] = -INFINITY;
    writeAudio(folder.file("in.wav"), input);
    const std::vector<std::string> common = {folder.file("in.wav"), "--plugin", PASSTHROUGH_MODULE};

    std::vector<std::string> args = common;
    args.push_back(folder.file("float.wav"));
    const ToolRun text = runRender(args, folder.path());
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("nan LUFS"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("-inf"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("the input held 3 samples that are not finite"), std::string::npos);
    EXPECT_NE(text.out.find("the output holds 3 samples that are not finite"), std::string::npos);

    // Integer output writes NaN as silence and counts it with the clipped samples.
    args = common;
    args.insert(args.end(), {folder.file("pcm.wav"), "--bits", "16", "--json"});
    const ToolRun json = runRender(args, folder.path());
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(jsonNumberAfter(json.out, "input", "nonfinite_samples"), 3);
    EXPECT_EQ(jsonNumberAfter(json.out, "output", "nonfinite_samples"), 0);
    EXPECT_EQ(jsonNumberAfter(json.out, "", "clipped_samples"), 3);
}

TEST(RenderReport, JsonShowsFileNamesThatAreNotUtf8AsReplacementCharacters) {
    ScratchFolder folder;
    const std::string in = folder.file("in-\xC3\xA9-\xFF-\xC3.wav");
    writeAudio(in, toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, 16));
    const ToolRun run = runRender({in, folder.file("out.wav"), "--json"}, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Each byte that is not UTF-8 becomes U+FFFD; the rest of the name stays as it is.
    EXPECT_EQ(nlohmann::json::parse(run.out)["input"]["path"],
              folder.file("in-\xC3\xA9-\xEF\xBF\xBD-\xEF\xBF\xBD.wav"));
    EXPECT_EQ(run.out.find('\xFF'), std::string::npos);
}
