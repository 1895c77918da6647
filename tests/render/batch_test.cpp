// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render over several files: every output the same bits as a render of that file
// alone, failures kept to their own file, interruption and --skip-existing, the album figures
// and the JSON Lines report.
#include "json_lines.h"
#include "render_test_support.h"

#include <ebur128.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <sys/stat.h>

namespace {

using nlohmann::json;

// Runs the command-line tool on scratch folders and judges it by what it leaves behind: exit
// status, messages, file names, decoded samples and JSON figures. The helpers up front compare
// audio, list a folder and parse the report, and two more measure files with libebur128 as an
// independent reference. The tests then render batches beside single renders, stop one batch by a
// signal and resume it, compare loudness per track and for the album, and give the tool batches it
// must refuse. A test's runs share its scratch folder, so their order matters wherever a later run
// meets earlier outputs.
bool sameSamples(const AudioData& a, const AudioData& b) {
    // The sizes are compared before memcmp, which would otherwise read past the end of the shorter
    // buffer. Comparing bytes is stricter than comparing doubles: 0.0 and -0.0 count as different.
    return a.format == b.format && a.channels == b.channels &&
           a.samples.size() == b.samples.size() &&
           std::memcmp(a.samples.data(), b.samples.data(), a.samples.size() * sizeof(double)) == 0;
}

// Hidden files are listed too, so a comparison with an exact set also catches a partial file left
// behind under a dotted name. The set makes the order in which the directory is read irrelevant.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        found.insert(entry.path().filename().string());
    return found;
}

// A batch's inputs: mono and stereo, WAV, FLAC and AIFF, integer and float samples.
struct MixedInputs {
    ScratchFolder folder;
    // Only the inputs that can be rendered are named here. The constructor adds f-unreadable.wav,
    // whose name passes for audio and whose content does not, so a run over the folder has six
    // inputs.
    std::vector<std::string> audio = {"a-mono16.wav", "b-stereo24.flac", "c-float.wav",
                                      "d-stereo24.aiff", "e-mono24.flac"};
    MixedInputs() {
        std::filesystem::create_directory(folder.file("in"));
        writeAudio(in("a-mono16.wav"),
                   toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 30000, 16));
        writeAudio(in("b-stereo24.flac"),
                   toneMix(SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000, 40000, 24));
        writeAudio(in("c-float.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 50000));
        writeAudio(in("d-stereo24.aiff"),
                   toneMix(SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 96000, 20000, 24));
        writeAudio(in("e-mono24.flac"),
                   toneMix(SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 44100, 10000, 24));
        std::ofstream(in("f-unreadable.wav")) << "not audio\n";
        std::ofstream(in("notes.txt")) << "not an audio file name, left out of the folder\n";
    }
    std::string in(const std::string& name) const { return folder.file("in/" + name); }
};

// Renders the five good files singly for reference, then makes three batches of the same files and
// compares the decoded samples. Each batch meets two failures, one unreadable input and one output
// name already taken, to show that neither disturbs the other four.
TEST(RenderBatch, EachOutputEqualsARenderOfItsFileAloneWhateverTheJobsAndOrder) {
    MixedInputs inputs;
    const std::string& folder = inputs.folder.path();
    // The references go beside the "in" folder and not into it, or the batches over that folder
    // would take them as further inputs.
    for (const std::string& name : inputs.audio) {
        const ToolRun alone =
            runRender({inputs.in(name), inputs.folder.file("alone-" + name), "--quiet"}, folder);
        ASSERT_EQ(alone.exitCode, 0) << alone.err;
    }
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    // The unreadable file comes first here, while a run over the folder meets it among the others,
    // so a failure at the head of the list must not stop the files after it.
    std::vector<std::string> reversed = {inputs.in("f-unreadable.wav")};
    for (auto name = inputs.audio.rbegin(); name != inputs.audio.rend(); ++name)
        reversed.push_back(inputs.in(*name));
    reversed.insert(reversed.end(), {"-j", "4"});
    const Case cases[] = {{"the folder, -j 1", {inputs.folder.file("in"), "-j", "1"}},
                          {"the folder, -j 4", {inputs.folder.file("in"), "-j", "4"}},
                          {"the files in reverse order, -j 4", reversed}};
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each run, out0 to out2, keeps one batch's outputs from blocking the
        // next.
        const std::string out = inputs.folder.file("out" + std::to_string(run++));
        std::filesystem::create_directory(out);
        // Without --force an existing output is a failure for its file. The temporary stream
        // closes at the end of this statement, so the text is on disk before the tool starts.
        std::ofstream(out + "/e-mono24.flac") << "keep me";
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out-dir", out});
        const ToolRun batch = runRender(args, folder);
        EXPECT_EQ(batch.exitCode, 1) << "two files failed";
        // One line of errors per failed file and nothing more; the two searches below tell which
        // files they name.
        EXPECT_EQ(std::count(batch.err.begin(), batch.err.end(), '\n'), 2) << batch.err;
        EXPECT_NE(batch.err.find("f-unreadable.wav"), std::string::npos) << batch.err;
        EXPECT_NE(batch.err.find("e-mono24.flac exists"), std::string::npos) << batch.err;
        EXPECT_NE(batch.out.find("4 rendered, 0 skipped, 2 failed"), std::string::npos)
            << batch.out;
        EXPECT_EQ(fileText(out + "/e-mono24.flac"), "keep me");
        for (const std::string& name : inputs.audio) {
            // This name still holds the text written above, which cannot be read as audio.
            if (name == "e-mono24.flac") continue;
            SCOPED_TRACE(name);
            EXPECT_TRUE(sameSamples(readAudio(out + "/" + name),
                                    readAudio(inputs.folder.file("alone-" + name))));
        }
        // The expected five names include the e-mono24.flac put there beforehand. An output for
        // f-unreadable.wav or a leftover temporary file would make the sets differ.
        EXPECT_EQ(namesIn(out), std::set<std::string>(inputs.audio.begin(), inputs.audio.end()));
    }
}

TEST(RenderBatch, AnInterruptedBatchLeavesWholeFilesAndSkipExistingCompletesIt) {
    // The stand-in module raises SIGINT in its third processing call: in the second file, the
    // first taking two calls of 64 frames. The run ends there, the first file whole, nothing of
    // the second left, not even a hidden partial file.
    ScratchFolder folder;
    for (const char* name : {"1.wav", "2.wav", "3.wav"})
        writeAudio(folder.file(name), toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 100, 16));
    const std::string out = folder.file("out");
    // At 100 frames and a block of 64, a file takes two calls, of 64 and 36 frames, so the third
    // call is the first of 2.wav. A single job is needed for that count: with more, calls from
    // several files could mix and 1.wav might not be finished when the signal comes.
    const std::vector<std::string> files = {folder.file("1.wav"),
                                            folder.file("2.wav"),
                                            folder.file("3.wav"),
                                            "--out-dir",
                                            out,
                                            "--block",
                                            "64",
                                            "-j",
                                            "1"};
    std::vector<std::string> interrupted = files;
    interrupted.insert(interrupted.end(), {"--plugin", INTERRUPTING_MODULE, "--json"});
    const ToolRun first = runRender(interrupted, folder.path());
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_EQ(first.err, "corvalith2-render: interrupted\n");
    EXPECT_EQ(namesIn(out), std::set<std::string>{"1.wav"});
    // The inode number identifies the file itself. A rerun that wrote 1.wav anew and renamed it
    // into place would give the same name and the same samples, but another inode.
    struct stat before {};
    ASSERT_EQ(stat((out + "/1.wav").c_str(), &before), 0);

    std::vector<std::string> rerun = files;
    // The module without the signal takes over, and the same inputs and folder are given again, so
    // 1.wav is skipped and the two that were never finished are rendered.
    rerun.insert(rerun.end(), {"--plugin", PASSTHROUGH_MODULE, "--skip-existing"});
    const ToolRun second = runRender(rerun, folder.path());
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.out.find("2 rendered, 1 skipped, 0 failed"), std::string::npos) << second.out;
    EXPECT_EQ(namesIn(out), (std::set<std::string>{"1.wav", "2.wav", "3.wav"}));
    struct stat after {};
    ASSERT_EQ(stat((out + "/1.wav").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the finished file is left alone";
    for (const char* name : {"1.wav", "2.wav", "3.wav"})
        EXPECT_TRUE(sameSamples(readAudio(out + "/" + name), readAudio(folder.file(name))));

    // A single render skips the same way.
    const ToolRun single =
        runRender({folder.file("1.wav"), out + "/1.wav", "--skip-existing"}, folder.path());
    EXPECT_EQ(single.exitCode, 0) << single.err;
    EXPECT_NE(single.out.find("skipped, the output exists"), std::string::npos) << single.out;
    ASSERT_EQ(stat((out + "/1.wav").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// libebur128's integrated loudness of files, each measured alone, taken together.
double albumLoudness(const std::vector<std::string>& paths) {
    std::vector<ebur128_state*> states;
    for (const std::string& path : paths) {
        const AudioData audio = readAudio(path);
        states.push_back(
            ebur128_init(unsigned(audio.channels), unsigned(audio.sampleRate), EBUR128_MODE_I));
        ebur128_add_frames_double(states.back(), audio.samples.data(), size_t(audio.frames()));
    }
    double loudness = NAN;
    ebur128_loudness_global_multiple(states.data(), states.size(), &loudness);
    for (ebur128_state*& state : states)
        ebur128_destroy(&state);
    return loudness;
}

// libebur128's figures of one file, measured in one go.
struct Measures {
    double peakDbfs, truePeakDbtp, rangeLu;
};

Measures measured(const std::string& path) {
    const AudioData audio = readAudio(path);
    ebur128_state* state =
        ebur128_init(unsigned(audio.channels), unsigned(audio.sampleRate),
                     EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_double(state, audio.samples.data(), size_t(audio.frames()));
    double peak = 0.0, truePeak = 0.0, value = 0.0;
    for (unsigned channel = 0; channel < unsigned(audio.channels); ++channel) {
        ebur128_sample_peak(state, channel, &value);
        peak = std::max(peak, value);
        ebur128_true_peak(state, channel, &value);
        truePeak = std::max(truePeak, value);
    }
    Measures m{20 * std::log10(peak), 20 * std::log10(truePeak), NAN};
    ebur128_loudness_range(state, &m.rangeLu);
    ebur128_destroy(&state);
    return m;
}

TEST(RenderBatch, TheAlbumLoudnessIsTheTracksMetersTakenTogether) {
    // Three tracks of different loudness, lengths and channel counts; the first drops by 12 dB
    // half way, which gives it a loudness range.
    ScratchFolder folder;
    const std::vector<std::pair<const char*, double>> tracks = {
        {"quiet.wav", 0.05}, {"loud.wav", 0.9}, {"middle.wav", 0.3}};
    std::vector<std::string> args, inputs, outputs;
    int channels = 1;
    for (const auto& [name, gain] : tracks) {
        AudioData audio =
            toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, 48000, 48000 * (channels + 6));
        for (size_t i = 0; i < audio.samples.size(); ++i) {
            const bool laterHalf = inputs.empty() && i >= audio.samples.size() / 2;
            audio.samples[i] = double(float(audio.samples[i] * gain * (laterHalf ? 0.25 : 1.0)));
        }
        writeAudio(folder.file(name), audio);
        inputs.push_back(folder.file(name));
        outputs.push_back(folder.file(std::string("out/") + name));
        channels = 3 - channels;
    }
    args = inputs;
    args.insert(args.end(), {"--out-dir", folder.file("out"), "--json", "--set", "Drive=0.8"});
    const ToolRun run = runRender(args, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<json> lines = jsonLines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    double highestTruePeak = -HUGE_VAL;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(outputs[i]);
        EXPECT_EQ(lines[i]["status"], "rendered");
        EXPECT_EQ(lines[i]["output"]["path"], outputs[i]);
        EXPECT_NEAR(lines[i]["output"]["loudness_lufs"].get<double>(), albumLoudness({outputs[i]}),
                    0.0005);
        // Each part of the tool's meters on its own thread gives what one meter gives.
        for (const auto& [side, path] : {std::pair{"input", inputs[i]}, {"output", outputs[i]}}) {
            const Measures m = measured(path);
            EXPECT_NEAR(lines[i][side]["peak_dbfs"].get<double>(), m.peakDbfs, 0.0005) << side;
            // The tool's true peak is its own interpolator's, not libebur128's.
            EXPECT_NEAR(lines[i][side]["true_peak_dbtp"].get<double>(), m.truePeakDbtp, 0.05)
                << side;
            EXPECT_NEAR(lines[i][side]["loudness_range_lu"].get<double>(), m.rangeLu, 0.0005)
                << side;
        }
        highestTruePeak =
            std::max(highestTruePeak, lines[i]["output"]["true_peak_dbtp"].get<double>());
    }
    EXPECT_GT(lines[0]["input"]["loudness_range_lu"].get<double>(), 6.0);
    const json& album = lines[3]["summary"]["album"];
    EXPECT_EQ(lines[3]["summary"]["rendered"], 3);
    EXPECT_NEAR(album["input_loudness_lufs"].get<double>(), albumLoudness(inputs), 0.0005);
    EXPECT_NEAR(album["output_loudness_lufs"].get<double>(), albumLoudness(outputs), 0.0005);
    EXPECT_EQ(album["highest_true_peak_dbtp"].get<double>(), highestTruePeak);
    // The album is louder than its quiet track and quieter than its loud one.
    EXPECT_GT(album["output_loudness_lufs"].get<double>(),
              lines[0]["output"]["loudness_lufs"].get<double>() + 3.0);
    EXPECT_LT(album["output_loudness_lufs"].get<double>(),
              lines[1]["output"]["loudness_lufs"].get<double>());

    // Run again, every output is left alone but measured as it is: the same figures.
    args.push_back("--skip-existing");
    const ToolRun again = runRender(args, folder.path());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const std::vector<json> skipped = jsonLines(again.out);
    ASSERT_EQ(skipped.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(skipped[i]["status"], "skipped");
        EXPECT_EQ(skipped[i]["output"], lines[i]["output"]);
    }
    EXPECT_EQ(skipped[3]["summary"]["skipped"], 3);
    EXPECT_EQ(skipped[3]["summary"]["album"], album);
}

// These mistakes concern the batch or its folder, so the run must fail without leaving anything
// new, not even the output folder.
TEST(RenderBatch, RefusesWhatNoFileCouldSurvive) {
    ScratchFolder folder;
    writeAudio(folder.file("a.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, 16));
    writeAudio(folder.file("a.flac"),
               toneMix(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 441, 16));
    std::filesystem::create_directory(folder.file("empty"));
    std::ofstream(folder.file("file")) << "a file, not a folder";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> messageHas;
    };
    // In the first case --format wav gives a.wav and a.flac the same output name, so one would
    // overwrite the other. In the last, the output folder is the input's own, so out and in are
    // one file.
    const Case cases[] = {
        {{folder.file("a.wav"), folder.file("a.flac"), "--out-dir", folder.file("out"), "--format",
          "wav"},
         {"would both be written as", "out/a.wav"}},
        {{folder.file("empty"), "--out-dir", folder.file("out")}, {"no audio files", "empty"}},
        {{folder.file("a.wav"), "--out-dir", folder.file("file")}, {"cannot make the folder"}},
        {{folder.file("a.wav"), "--out-dir", folder.path()}, {"is the input file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        // The listing is taken anew for each case, and "out" does not exist at that point.
        // Comparing it afterwards shows whether the tool made the folder before it found the
        // mistake.
        const std::set<std::string> before = namesIn(folder.path());
        const ToolRun run = runRender(c.args, folder.path());
        EXPECT_NE(run.exitCode, 0);
        for (const std::string& part : c.messageHas)
            EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
        EXPECT_EQ(namesIn(folder.path()), before);
    }
}

} // namespace
