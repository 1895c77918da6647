// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render's numbers at their edges: integer samples read as exact steps, an input one
// frame short, clipping counted from the first step past full scale, a single not-a-number
// sample in an album, and which files of a folder and which existing outputs it takes.
#include "font_caches.h"
#include "json_lines.h"
#include "loudness_plot.h"
#include "render_test_support.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <sstream>

namespace {

using nlohmann::json;

// Samples k / 2^(bits-1) for the integer steps k given, in every channel.
AudioData steps(int format, int channels, int bits, const std::vector<int64_t>& ks) {
    // The rate is fixed, as these tests look at sample values and not at time. ldexp only changes
    // the exponent, so the doubles are exact: at 16 bits k = -32768 gives -1.0 and k = 1 gives
    // 2^-15.
    AudioData audio{format, channels, 44100, {}};
    for (int64_t k : ks)
        for (int c = 0; c < channels; ++c)
            audio.samples.push_back(std::ldexp(double(k), 1 - bits));
    return audio;
}

// The integer steps that matter at a depth, and a ramp through the rest.
std::vector<int64_t> edgeSteps(int bits) {
    // The largest positive step, 32767 at 16 bits. The range is not symmetric: the lowest step is
    // -top - 1, one further from zero.
    const int64_t top = (int64_t(1) << (bits - 1)) - 1;
    std::vector<int64_t> ks = {-top - 1, -top, -1, 0, 1, top - 1, top};
    // The stride grows with the depth to keep the ramp short: 32768 / 500 + 7 = 72 at 16 bits,
    // about 900 steps. At 8 bits the division gives 0, and the added 7 keeps the loop moving.
    for (int64_t k = -top - 1; k <= top; k += (top + 1) / 500 + 7)
        ks.push_back(k);
    return ks;
}

} // namespace

// Writes the edge steps and the ramp in one format, renders them to 64-bit floats and compares for
// equality without a tolerance. A scaling by 32767 in place of 32768, or a pass through too narrow
// a type, would show up as wrong samples.
TEST(RenderExactness, IntegerInputReachesThePluginAsExactStepsOfItsDepth) {
    // Through a module that copies its 64-bit call, into 64-bit floats: every sample of a
    // b-bit input comes out as exactly k / 2^(b-1).
    struct Case {
        const char* what;
        int format, channels, bits;
    };
    const Case cases[] = {
        {"16-bit WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 16},
        {"24-bit WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 24},
        {"mono 24-bit FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 24},
        {"16-bit AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 16},
        {"8-bit WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const AudioData input = steps(c.format, c.channels, c.bits, edgeSteps(c.bits));
        writeAudio(folder.file("in"), input);
        // The output has two channels for the mono input too, so the comparison below can walk
        // both cases in the same way.
        const ToolRun run =
            runRender({folder.file("in"), folder.file("out.wav"), "--format", "wav", "--bits",
                       "64f", "--channels", "2", "--plugin", DOUBLE_PASSTHROUGH_MODULE, "--quiet"},
                      folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const AudioData out = readAudio(folder.file("out.wav"));
        ASSERT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
        // Stops here on a different length, because the loop below indexes both sample lists by
        // the output's frames.
        ASSERT_EQ(out.frames(), input.frames());
        // Mismatches are summed and checked once, so a broken conversion gives one failure and not
        // thousands.
        int wrong = 0;
        // The input index depends on the channel count: for stereo it is 2 * f + channel, and for
        // mono it is f for both output channels, so the single channel must arrive on both sides
        // at unchanged level.
        for (int64_t f = 0; f < out.frames(); ++f)
            for (int channel = 0; channel < 2; ++channel)
                wrong += out.samples[size_t(2 * f + channel)] !=
                         input.samples[size_t(f * c.channels + (c.channels == 2 ? channel : 0))];
        EXPECT_EQ(wrong, 0);
    }
}

// Makes a sound file, then makes its header promise more than the data holds, either by cutting
// bytes off the end or by raising the announced total. The whole files in the table show that the
// refusal comes from the shortage and not from the format.
TEST(RenderExactness, AnInputShorterThanItsHeaderByOneFrameOrLessIsRefused) {
    struct Case {
        const char* what;
        int format, bits;
        int cutBytes;      // taken off the end of the file
        bool claimOneMore; // a FLAC whose stream information announces one frame more
        bool refused;
    };
    // A stereo frame takes 4 bytes at 16 bits and 6 at 24 bits, so the cuts of 4 and 6 remove one
    // frame exactly, while 2 and 1 leave a partial frame at the end.
    const Case cases[] = {
        {"WAV, whole", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, 0, false, false},
        {"WAV, one frame short", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, 4, false, true},
        {"WAV, half a frame short", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, 2, false, true},
        {"24-bit WAV, one byte short", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24, 1, false, true},
        {"AIFF, one frame short", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24, 6, false, true},
        {"FLAC, whole", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16, 0, false, false},
        {"FLAC, one frame short", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::string in = folder.file("in");
        writeAudio(in, toneMix(c.format, 2, 44100, 5000, c.bits));
        // The header is not touched, so it goes on announcing 5000 frames.
        if (c.cutBytes)
            std::filesystem::resize_file(in, std::filesystem::file_size(in) - c.cutBytes);
        // FLAC data is compressed, so cutting bytes would not remove a known number of frames.
        // Raising the announced total gives the same one-frame shortage with intact audio data.
        if (c.claimOneMore) {
            // The total's low 32 bits, big-endian, at bytes 22 to 25 of the stream information.
            std::string bytes = fileText(in);
            ASSERT_EQ(bytes.substr(0, 4), "fLaC");
            uint32_t total = 0;
            for (int i = 22; i < 26; ++i)
                total = total << 8 | uint8_t(bytes[size_t(i)]);
            // Reading back the 5000 frames just written proves that these are the right four bytes
            // before they are changed.
            ASSERT_EQ(total, 5000u);
            ++total;
            // Writes the lowest byte first, from the last position backwards, and shifts the next
            // one down after each step: 5001 is 0x1389, so byte 25 gets 0x89 and byte 24 gets
            // 0x13.
            for (int i = 25; i >= 22; --i, total >>= 8)
                bytes[size_t(i)] = char(total & 0xff);
            // The stream is a temporary that closes at the end of this statement, so the bytes are
            // in the file before the tool opens it.
            std::ofstream(in, std::ios::binary) << bytes;
        }
        const ToolRun run = runRender({in, folder.file("out.wav"), "--format", "wav", "--plugin",
                                       PASSTHROUGH_MODULE, "--quiet"},
                                      folder.path());
        // A refusal must also leave no output behind under the requested name, which a caller
        // could take for a finished render.
        if (c.refused) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_NE(run.err.find("is cut short"), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(folder.file("out.wav")));
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(readAudio(folder.file("out.wav")).frames(), 5000);
        }
    }
}

// Feeds chosen values through a 64-bit copying module into integer output and checks each written
// sample, the clip count and the measured peaks. A sample counts as clipped by the step it rounds
// to, not by its value before rounding.
TEST(RenderExactness, ClippingStartsOneStepAboveTheLargestStep) {
    // Samples at the largest and smallest steps pass; one step beyond either, or a value that
    // rounds there, is clipped and counted.
    for (int bits : {16, 24}) {
        SCOPED_TRACE(bits);
        // The distance between neighbouring integer steps, 2^-15 at 16 bits and 2^-23 at 24 bits.
        // The table is written in this unit, so it holds for both depths.
        const double step = std::ldexp(1.0, 1 - bits);
        struct Sample {
            double value, written;
            bool clipped;
        };
        // In 16-bit steps, 1 - 1.5 * step is 32766.5 and rounds to the even 32766. 1 - 0.5 * step
        // is 32767.5 and rounds to 32768, which does not exist, so it is written as 32767 and
        // counted. -1 - 0.25 * step is -32768.25, rounds to -32768 and is not counted.
        const Sample samples[] = {
            {1.0 - step, 1.0 - step, false},
            {1.0 - 1.5 * step, 1.0 - 2 * step, false}, // a tie, to the even step
            {1.0 - 0.75 * step, 1.0 - step, false},
            {1.0 - 0.5 * step, 1.0 - step, true}, // a tie, to the even step: full scale
            {1.0, 1.0 - step, true},
            {1.0 + step, 1.0 - step, true},
            {-1.0, -1.0, false},
            {-1.0 - 0.25 * step, -1.0, false},
            {-1.0 - step, -1.0, true},
            {1.5, 1.0 - step, true},
            {-2.0, -1.0, true},
            {0.0, 0.0, false},
        };
        AudioData input{SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 44100, {}};
        int expectedClipped = 0;
        // Each value goes to the left channel with silence on the right, so table row i is frame i
        // and the right channel adds nothing to the count. The flags add up to 6.
        for (const Sample& s : samples) {
            input.samples.insert(input.samples.end(), {s.value, 0.0});
            expectedClipped += s.clipped;
        }
        ScratchFolder folder;
        writeAudio(folder.file("in.wav"), input);
        // Dither would add noise before rounding and make the ties unpredictable, so it is turned
        // off.
        const ToolRun run = runRender({folder.file("in.wav"), folder.file("out.wav"), "--bits",
                                       std::to_string(bits), "--dither", "none", "--plugin",
                                       DOUBLE_PASSTHROUGH_MODULE, "--json"},
                                      folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const json report = json::parse(run.out);
        EXPECT_EQ(report["clipped_samples"], expectedClipped);
        // The output is measured as written: its peak is the lowest step's, full scale.
        EXPECT_EQ(report["output"]["peak_dbfs"], 0.0);
        // The largest input magnitude is 2.0, which is 20 * log10(2), about 6.02 dB. The input is
        // thus measured before clipping.
        EXPECT_GT(report["input"]["peak_dbfs"].get<double>(), 6.0);
        // The true peak of the louder channel, the left, never below the sample peak.
        ASSERT_TRUE(report["output"]["true_peak_dbtp"].is_number()) << report["output"];
        // The left channel contains -1.0 after clipping, so its sample peak is already 0 dB and
        // the true peak cannot lie below that.
        EXPECT_GE(report["output"]["true_peak_dbtp"].get<double>(), 0.0);
        const AudioData out = readAudio(folder.file("out.wav"));
        ASSERT_EQ(out.frames(), int64_t(std::size(samples)));
        // Left samples sit at the even indices of the interleaved data.
        for (size_t i = 0; i < std::size(samples); ++i)
            EXPECT_EQ(out.samples[2 * i], samples[i].written) << samples[i].value;
    }
}

// Renders a good file and one with a single NaN as an album. The NaN must turn the loudness of its
// own track and of the album into null, and leave the other track's number alone.
TEST(RenderExactness, OneNotANumberSampleLeavesItsTrackAndTheAlbumWithoutALoudness) {
    ScratchFolder folder;
    writeAudio(folder.file("a.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 44100));
    AudioData b = toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 44100);
    // Index 30001 is odd, so this is the right channel, at frame 15000.
    b.samples[30001] = NAN;
    writeAudio(folder.file("b.wav"), b);
    struct Case {
        const char* bits;
        bool outputHasNan; // integer output writes the NaN as silence
    };
    // A float output carries the NaN through and has no loudness either. With 24 bits the input
    // side still has none, but the written samples are finite, so the output side has a number.
    for (const Case& c : {Case{"32f", true}, Case{"24", false}}) {
        SCOPED_TRACE(c.bits);
        const std::string out = folder.file(std::string("out-") + c.bits);
        const ToolRun run = runRender({folder.file("a.wav"), folder.file("b.wav"), "--out-dir", out,
                                       "--bits", c.bits, "--plugin", PASSTHROUGH_MODULE, "--json"},
                                      folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<json> lines = jsonLines(run.out);
        // One line for each of the two files, in argument order, and a summary line last.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(lines[0]["input"]["loudness_lufs"].is_number());
        EXPECT_TRUE(lines[1]["input"]["loudness_lufs"].is_null());
        EXPECT_EQ(lines[1]["input"]["nonfinite_samples"], 1);
        EXPECT_EQ(lines[1]["output"]["loudness_lufs"].is_null(), c.outputHasNan);
        const json& album = lines[2]["summary"]["album"];
        EXPECT_TRUE(album["input_loudness_lufs"].is_null()) << album;
        EXPECT_EQ(album["output_loudness_lufs"].is_null(), c.outputHasNan) << album;
    }
    // The text report says so as well.
    const ToolRun text = runRender({folder.file("a.wav"), folder.file("b.wav"), "--out-dir",
                                    folder.file("text"), "--plugin", PASSTHROUGH_MODULE},
                                   folder.path());
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Album of 2 files: input nan LUFS, output nan LUFS"), std::string::npos)
        << text.out;
    // And b.wav's own lines, where the meter alone would show minus infinity or a number.
    const size_t bAt = text.out.find("b.wav ->");
    ASSERT_NE(bAt, std::string::npos) << text.out;
    // Cuts the report down to the part between b.wav's heading and the album line, so that a nan
    // in the album line cannot satisfy the checks below.
    const std::string bLines = text.out.substr(bAt, text.out.find("Album") - bAt);
    // Both labels are searched within that part, and the text is cut at the next line break, so
    // each side must show nan on its own line.
    for (const char* side : {"input ", "output"}) {
        const size_t at = bLines.find(side);
        ASSERT_NE(at, std::string::npos) << bLines;
        const std::string line = bLines.substr(at, bLines.find('\n', at) - at);
        EXPECT_NE(line.find("nan LUFS"), std::string::npos) << line;
    }
}

// Fills a folder with files to take and entries to pass over, then checks both the reported order
// and the exact contents of the output folder. An entry taken by mistake would add a line and a
// file.
TEST(RenderExactness, AFoldersHiddenFilesSubfoldersAndOtherNamesAreNotInputs) {
    ScratchFolder folder;
    const std::string in = folder.file("in") + "/";
    std::filesystem::create_directories(in + "sub");
    // A folder whose name ends like a sound file, so that the name alone must not be enough.
    std::filesystem::create_directory(in + "folder.wav");
    const AudioData audio = toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, 16);
    // Only a.wav and C.WAV count here, the second showing that the extension's case does not
    // matter. The others hold equally good audio, so they are passed over for their names or place
    // and not because they cannot be read.
    for (const char* name : {"a.wav", "._a.wav", ".b.flac", "C.WAV", "sub/d.wav", "e.wav.txt"})
        writeAudio(in + name, audio);
    // The outputs, by their inputs' names: C.WAV, a.wav, f.wav, g.flac, h.aiff, i.aif, ...
    const std::vector<std::string> inOrder = {"C.wav", "a.wav", "f.wav", "g.wav",
                                              "h.wav", "i.wav", "j.wav", "k.wav"};
    // Created out of name order, so the expected order cannot come from the order of creation.
    for (const std::string name : {"k.wav", "f.wav", "j.wav", "g.flac", "h.aiff", "i.aif"}) {
        AudioData other = audio;
        // The container follows the extension, and h.aiff and i.aif both fall through to AIFF.
        other.format = (name.find(".wav") != std::string::npos    ? SF_FORMAT_WAV
                        : name.find(".flac") != std::string::npos ? SF_FORMAT_FLAC
                                                                  : SF_FORMAT_AIFF) |
                       SF_FORMAT_PCM_16;
        writeAudio(in + name, other);
    }
    // Three jobs run at once, so files may finish in another order than they are reported.
    const ToolRun run = runRender({folder.file("in"), "--out-dir", folder.file("out"), "--plugin",
                                   PASSTHROUGH_MODULE, "--json", "-j", "3", "--format", "wav"},
                                  folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<json> lines = jsonLines(run.out);
    // One line for each input, plus the summary.
    ASSERT_EQ(lines.size(), inOrder.size() + 1);
    // Reported in name order, whichever finished first.
    for (size_t i = 0; i < inOrder.size(); ++i)
        EXPECT_EQ(lines[i]["output"]["path"], folder.file("out/" + inOrder[i]));
    // Reading the folder itself also catches leftovers that the report would not mention, such as
    // temporary files.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("out")))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>(inOrder.begin(), inOrder.end()));
}

TEST(RenderExactness, SkipExistingTakesOnlyARegularFileAsAFinishedOutput) {
    ScratchFolder folder;
    const std::string out = folder.file("out") + "/";
    std::filesystem::create_directory(out);
    writeAudio(folder.file("a.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, 16));
    writeAudio(folder.file("b.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, 16));
    writeAudio(folder.file("c.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, 16));
    std::filesystem::create_directory(out + "a.wav");
    // A finished render of b.wav, elsewhere, linked to.
    std::filesystem::copy_file(folder.file("b.wav"), folder.file("elsewhere.wav"));
    // The link leads to complete audio, so it is refused for being a link and not for what it
    // points to.
    std::filesystem::create_symlink(folder.file("elsewhere.wav"), out + "b.wav");
    std::filesystem::copy_file(folder.file("c.wav"), out + "c.wav");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> messageHas;
    };
    // The first two cases name one output each; the third sends the three inputs to the folder,
    // where c.wav is skipped and the other two fail. One failure does not stop the rest from being
    // handled.
    const Case cases[] = {
        {{folder.file("a.wav"), out + "a.wav"}, {"a folder; only regular files"}},
        {{folder.file("b.wav"), out + "b.wav"}, {"a symbolic link; only regular files"}},
        {{folder.file("a.wav"), folder.file("b.wav"), folder.file("c.wav"), "--out-dir", out},
         {"a folder", "a symbolic link", "0 rendered, 1 skipped, 2 failed"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--skip-existing", "--plugin", PASSTHROUGH_MODULE});
        SCOPED_TRACE(commandLine(args));
        const ToolRun run = runRender(args, folder.path());
        // The exit code is 1 even when one of the files was skipped properly.
        EXPECT_EQ(run.exitCode, 1);
        for (const std::string& part : c.messageHas)
            EXPECT_NE((run.err + run.out).find(part), std::string::npos) << run.err << run.out;
        // Neither obstacle may be removed or replaced. The later cases also depend on that, since
        // they use the same folder.
        EXPECT_TRUE(std::filesystem::is_directory(out + "a.wav"));
        EXPECT_TRUE(std::filesystem::is_symlink(out + "b.wav"));
    }
}

// Lays out plots for made-up results and derives the grid from the panels' positions, without
// drawing anything. Five files give three columns and two rows with one place empty, and ten files
// give one panel in place of ten.
TEST(RenderExactness, ThePlotsPanelsStandInOneColumnUpToThreeFilesThenInAGrid) {
    struct Case {
        size_t files, columns, rows;
    };
    const Case cases[] = {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 2, 2},
                          {5, 3, 2}, {9, 3, 3}, {10, 1, 1}}; // more than nine: one summary
    for (const Case& c : cases) {
        // owned keeps the results alive while files holds plain pointers to them. Each result has
        // its own allocation, so the pointers stay valid when the vector grows.
        std::vector<std::unique_ptr<render::FileResult>> owned;
        std::vector<const render::FileResult*> files;
        for (size_t i = 0; i < c.files; ++i) {
            owned.push_back(std::make_unique<render::FileResult>());
            owned.back()->input = "/music/" + std::to_string(i) + ".wav";
            owned.back()->report.sampleRate = 48000;
            owned.back()->report.frames = 48000 * 60;
            owned.back()->report.input = owned.back()->report.output = {-1.0, -1.0, -14.0};
            files.push_back(owned.back().get());
        }
        // Sets drop repeated values, so the number of different left edges is the number of
        // columns and the number of different top edges the number of rows. Panels in one column
        // must have exactly equal x values for this to work.
        std::set<double> xs, ys;
        for (const render::PlotPanel& panel : render::layOutPlot(files).panels) {
            xs.insert(panel.box.x);
            ys.insert(panel.box.y);
        }
        EXPECT_EQ(xs.size(), c.columns) << c.files;
        EXPECT_EQ(ys.size(), c.rows) << c.files;
    }
}

// Sends a WAV through standard input whose data size is the largest 32-bit value, as a writer does
// that cannot know the length in advance. The length must come from the end of the stream, and the
// result must be an ordinary RIFF file of 700 frames.
TEST(RenderExactness, AStreamOfUnknownLengthGivesAPlainWavWhenItStaysSmall) {
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 700, 16));
    std::string bytes = fileText(folder.file("in.wav"));
    // The size field is the four bytes after the "data" tag. Only the header changes; the 700
    // frames behind it stay complete.
    bytes.replace(bytes.find("data") + 4, 4, "\xFF\xFF\xFF\xFF", 4);
    // The name "-" stands for standard input, and bytes is what the tool receives there.
    const ToolRun run = finishRender(
        startRender({"-", folder.file("out.wav"), "--quiet", "--plugin", PASSTHROUGH_MODULE},
                    folder.path(), "", bytes),
        folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const AudioData out = readAudio(folder.file("out.wav"));
    // A RIFF file (its format chunk the extensible one that RF64 would have had), not RF64.
    EXPECT_EQ(out.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    EXPECT_EQ(out.frames(), 700);
    // The first four bytes are read directly, because they are what tells RIFF from RF64.
    EXPECT_EQ(fileText(folder.file("out.wav")).substr(0, 4), "RIFF");
}

// Gives the same file to two options under different spellings. The run must fail before it writes
// anything, since one output would replace the other.
TEST(RenderExactness, ThePlotAndTheSavedPresetMayNotBeOneFile) {
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, 16));
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "--force" : "no --force");
        // The extra "/./" makes the two paths differ as text while they lead to one file, so
        // comparing the strings is not enough to notice the clash.
        std::vector<std::string> args = {folder.file("in.wav"),
                                         folder.file("out.wav"),
                                         "--save-preset",
                                         folder.file("both.png"),
                                         "--plot",
                                         folder.path() + "/./both.png"};
        // --force allows replacing existing files, but it must not lift this refusal.
        if (force) args.push_back("--force");
        const std::set<std::string> before = folder.names();
        const ToolRun run = runRender(args, folder.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("is the --save-preset file"), std::string::npos) << run.err;
        // Equal listings show that neither out.wav nor both.png was created.
        EXPECT_EQ(folder.names(), before);
    }
}

TEST(RenderExactness, TheHostCallsComeInTheOrderAPlugInMayRelyOn) {
    // The stand-in module ends the process in a processing call made before the sample rate,
    // the block size, the resume and effStartProcess, or longer than the block size announced.
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 5000));
    // The input has 5000 frames. Blocks of 300 leave 200 for a shorter last call, 1000 divides
    // evenly, 8192 is longer than the whole input and 1 is the smallest block.
    for (const char* block : {"1", "300", "512", "1000", "8192"})
        for (const char* precision : {"32", "64"}) {
            SCOPED_TRACE(std::string(block) + " frames, " + precision + "-bit");
            const ToolRun run =
                runRender({folder.file("in.wav"), folder.file("out.wav"), "--force", "--quiet",
                           "--block", block, "--precision", precision, "--plugin", STRICT_MODULE},
                          folder.path());
            // If the module ends the process, the exit code shows it, so this one check covers the
            // call order and the block lengths.
            EXPECT_EQ(run.exitCode, 0) << run.err;
        }
}

// Saves a preset, loads it again with further settings, and checks the result in two ways: by the
// value that --list prints and by comparing a render from the preset with one from plain settings.
TEST(RenderExactness, PresetValuesFromZeroToOneAreTakenAndSettingsOverrideThem) {
    // Values at the ends of the range load back; --set applies after --preset.
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 4410));
    // saved goes into the preset, loaded is given next to --preset, and equivalent must have the
    // same effect without a preset. display is the text expected for parameter in the listing.
    struct Case {
        const char* module;
        std::vector<std::string> saved, loaded, equivalent;
        const char* parameter;
        std::string display;
    };
    // In the second case the preset holds Drive at 1 and the setting changes it to 0.25, while
    // Glue stays at the preset's 0. In the third the setting touches another parameter, so the
    // preset's Dither must survive.
    const Case cases[] = {
        {CORVALITH2_MODULE_FILE,
         {"--set", "Drive=1", "--set", "Glue=0"},
         {},
         {"--set", "Drive=1", "--set", "Glue=0"},
         "Drive",
         "1.000000"},
        {CORVALITH2_MODULE_FILE,
         {"--set", "Drive=1", "--set", "Glue=0"},
         {"--set", "Drive=0.25"},
         {"--set", "Glue=0", "--set", "Drive=0.25"},
         "Drive",
         "0.250000"},
        {CORVALITH2_MODULE_FILE,
         {"--set", "Dither=Zell"},
         {"--set", "Glue=0.5"},
         {"--set", "Dither=Zell", "--set", "Glue=0.5"},
         "Dither",
         "Zell"},
    };
    for (const Case& c : cases) {
        // No input file is named, so this run only saves the preset. --force lets the later cases
        // replace p.fxp.
        std::vector<std::string> save = {"--plugin", c.module, "--save-preset",
                                         folder.file("p.fxp"), "--force"};
        save.insert(save.end(), c.saved.begin(), c.saved.end());
        SCOPED_TRACE(commandLine(save) + " then" + commandLine(c.loaded));
        ASSERT_EQ(runRender(save, folder.path()).exitCode, 0);
        std::vector<std::string> load = {"--plugin", c.module, "--preset", folder.file("p.fxp"),
                                         "--list"};
        load.insert(load.end(), c.loaded.begin(), c.loaded.end());
        const ToolRun run = runRender(load, folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find(std::string(c.parameter) + " "), std::string::npos);
        // The spaces on both sides keep the search from stopping inside a longer word.
        const size_t at = run.out.find(std::string(" ") + c.parameter + " ");
        ASSERT_NE(at, std::string::npos) << run.out;
        // Cut at the line's end, so that another parameter's value cannot match.
        const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
        EXPECT_NE(line.find(" " + c.display + " "), std::string::npos) << line;
        // A render takes the same values: the preset's, then the settings.
        std::vector<std::string> byPreset = {
            folder.file("in.wav"), folder.file("preset.wav"), "--force", "--quiet", "--preset",
            folder.file("p.fxp")};
        byPreset.insert(byPreset.end(), c.loaded.begin(), c.loaded.end());
        std::vector<std::string> bySettings = {folder.file("in.wav"), folder.file("set.wav"),
                                               "--force", "--quiet"};
        bySettings.insert(bySettings.end(), c.equivalent.begin(), c.equivalent.end());
        ASSERT_EQ(runRender(byPreset, folder.path()).exitCode, 0);
        ASSERT_EQ(runRender(bySettings, folder.path()).exitCode, 0);
        // The whole files are compared byte for byte, so the render must give the same result on
        // each run, and a small difference in one parameter value is enough to fail.
        EXPECT_EQ(fileText(folder.file("preset.wav")), fileText(folder.file("set.wav")));
    }
}

// Renders one huge but finite double to 32-bit floats. Input and output are counted apart, each in
// its own sample type, so the same sample is finite on one side and not on the other.
TEST(RenderExactness, AFiniteSampleBeyondTheFloatRangeIsCountedAsTheInfinityItBecomes) {
    ScratchFolder folder;
    AudioData input = toneMix(SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 44100, 4410);
    // The largest 32-bit float is about 3.4e38, so 1e39 fits a double but becomes infinity when
    // narrowed. Index 100 is the left channel of frame 50.
    input.samples[100] = 1e39;
    writeAudio(folder.file("in.wav"), input);
    const ToolRun run = runRender({folder.file("in.wav"), folder.file("out.wav"), "--bits", "32f",
                                   "--plugin", DOUBLE_PASSTHROUGH_MODULE, "--json"},
                                  folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json report = json::parse(run.out);
    EXPECT_EQ(report["input"]["nonfinite_samples"], 0);
    EXPECT_EQ(report["output"]["nonfinite_samples"], 1);
    EXPECT_TRUE(std::isinf(readAudio(folder.file("out.wav")).samples[100]));
}

TEST(RenderExactness, ThePlotMarksEachStretchOfClippingApartFromTheNext) {
    // Two short bursts over full scale, eight seconds apart, into 16-bit samples: red marks at
    // both and none between them.
    ScratchFolder folder;
    AudioData audio = toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 10 * 44100);
    // The bursts run from 1.0 to 1.5 seconds and from 9.0 to 9.5 seconds at twice the level. The
    // rest is halved to keep it well below full scale, so that it leaves no marks.
    for (int64_t f = 0; f < audio.frames(); ++f) {
        const bool loud = (f >= 44100 && f < 66150) || (f >= 9 * 44100 && f < 9 * 44100 + 22050);
        for (int c = 0; c < 2; ++c)
            audio.samples[size_t(2 * f + c)] *= loud ? 2.0 : 0.5;
    }
    writeAudio(folder.file("in.wav"), audio);
    const ToolRun run =
        runRender({folder.file("in.wav"), folder.file("out.wav"), "--plugin", PASSTHROUGH_MODULE,
                   "--bits", "16", "--plot", folder.file("plot.png"), "--quiet"},
                  folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    cairo_surface_t* image = cairo_image_surface_create_from_png(folder.file("plot.png").c_str());
    // Must hold before the size and the pixels are read, because cairo reports a failed load
    // through the surface's status and not by a null pointer.
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    const int width = cairo_image_surface_get_width(image);
    // Rows are stride bytes apart, which may be more than width * 4.
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const auto& red = render::PlotStyle::kClipping;
    std::vector<int> columns; // where the marks' pixels are, below the legend
    // The first 30 rows are passed over so that a sample of the colour in the legend is not
    // counted as a mark.
    for (int y = 30; y < cairo_image_surface_get_height(image); ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            // Copies the four bytes into an integer, which holds red, green and blue from bit 16
            // downwards whatever the machine's byte order.
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            // The style's channels run from 0 to 1 and the pixel's from 0 to 255. A difference
            // below 4 is accepted to allow for rounding.
            const auto near = [](uint32_t byte, double channel) {
                return std::abs(int(byte) - channel * 255.0) < 4.0;
            };
            if (near(pixel >> 16 & 0xff, red.red) && near(pixel >> 8 & 0xff, red.green) &&
                near(pixel & 0xff, red.blue))
                columns.push_back(x);
        }
    // Frees the pixels that data points to. The columns were copied out before, so the counts
    // below do not need the image.
    cairo_surface_destroy(image);
    // The time axis spans the plot area's width, about 1600 less the margins and axes.
    const int early =
        int(std::count_if(columns.begin(), columns.end(), [](int x) { return x < 400; }));
    const int between = int(
        std::count_if(columns.begin(), columns.end(), [](int x) { return x > 450 && x < 1250; }));
    const int late =
        int(std::count_if(columns.begin(), columns.end(), [](int x) { return x > 1300; }));
    EXPECT_GT(early, 0);
    // A mark drawn from the first clipped sample to the last would cross this middle part and fail
    // here.
    EXPECT_EQ(between, 0);
    EXPECT_GT(late, 0);
}
