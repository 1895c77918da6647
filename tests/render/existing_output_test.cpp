// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render --skip-existing and the outputs it finds: only a whole render is left alone.
#include "json_lines.h"
#include "render_test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using nlohmann::json;

} // namespace

// Runs the renderer over small batches while files change around it: outputs already in place, and
// a preset overwritten mid-run. The first test renders five equal inputs, damages four of the
// outputs in different ways and repeats the same arguments with the skip flag; since the inputs
// are alike, the untouched output gives the expected bytes for the other four. The second test has
// the plugin module itself overwrite the preset between files.
TEST(SkipExisting, LeavesOnlyWholeRendersAloneAndRendersTheRestAgain) {
    ScratchFolder folder;
    const std::string out = folder.file("out");
    std::filesystem::create_directory(out);
    const char* names[] = {"a-whole.wav", "b-empty.wav", "c-garbage.wav", "d-cut.wav",
                           "e-shorter.wav"};
    std::vector<std::string> args;
    for (const char* name : names) {
        writeAudio(folder.file(name),
                   toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 4410, 16));
        args.push_back(folder.file(name));
    }
    args.insert(args.end(), {"--out-dir", out, "--plugin", PASSTHROUGH_MODULE, "--json"});
    ASSERT_EQ(runRender(args, folder.path()).exitCode, 0);
    const std::string whole = fileText(out + "/a-whole.wav");
    // The unnamed stream closes at the end of its statement, so the emptied file is on disk before
    // the tool looks at it.
    std::ofstream(out + "/b-empty.wav", std::ios::trunc);
    std::ofstream(out + "/c-garbage.wav", std::ios::trunc) << std::string(5000, 'x');
    // The first 1000 bytes keep the start of a good file, header included, so the expected reason
    // is a cut and not an unreadable file.
    std::ofstream(out + "/d-cut.wav", std::ios::trunc) << whole.substr(0, 1000);
    writeAudio(out + "/e-shorter.wav",
               toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, 16));
    // The inode number tells the file itself from an equal copy put in its place, which comparing
    // contents could not.
    struct stat before {};
    ASSERT_EQ(stat((out + "/a-whole.wav").c_str(), &before), 0);

    args.push_back("--skip-existing");
    const ToolRun again = runRender(args, folder.path());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    const std::vector<json> lines = jsonLines(again.out);
    // Five files and the summary; stopping here on another count keeps the indexing up to lines[5]
    // in range.
    ASSERT_EQ(lines.size(), 6u) << again.out;
    EXPECT_EQ(lines[0]["status"], "skipped");
    EXPECT_FALSE(lines[0].contains("replaced_existing"));
    const char* reasons[] = {"cannot be read as audio", "cannot be read as audio", "cut short",
                             "holds 441 frames where the input gives 4410"};
    for (size_t i = 1; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(lines[i]["status"], "rendered");
        // A missing key gives an empty string, in which no reason is found, so it fails the check
        // instead of throwing.
        EXPECT_NE(lines[i].value("replaced_existing", "").find(reasons[i - 1]), std::string::npos)
            << lines[i];
        EXPECT_EQ(fileText(out + "/" + names[i]), whole) << "the render again, whole";
    }
    EXPECT_EQ(lines[5]["summary"]["album"]["files"], 5);
    EXPECT_EQ(lines[5]["summary"]["skipped"], 1);
    struct stat after {};
    ASSERT_EQ(stat((out + "/a-whole.wav").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the whole render is left alone";
    // Five entries mean that no working file was left beside the outputs.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 5);

    // A single render says it in its text report.
    std::ofstream(out + "/b-empty.wav", std::ios::trunc);
    const ToolRun single = runRender({folder.file("b-empty.wav"), out + "/b-empty.wav",
                                      "--skip-existing", "--plugin", PASSTHROUGH_MODULE},
                                     folder.path());
    EXPECT_EQ(single.exitCode, 0) << single.err;
    EXPECT_NE(single.out.find("Rendered again: the existing output cannot be read as audio"),
              std::string::npos)
        << single.out;
    EXPECT_EQ(fileText(out + "/b-empty.wav"), whole);
}

TEST(PresetOnce, EveryFileOfABatchGetsThePresetAsItWasWhenTheRunStarted) {
    // The stand-in module spoils the preset file in its third call: in the second file.
    ScratchFolder folder;
    std::vector<std::string> args;
    for (const char* name : {"1.wav", "2.wav", "3.wav", "4.wav"}) {
        writeAudio(folder.file(name), toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 100, 16));
        args.push_back(folder.file(name));
    }
    const std::string preset = folder.file("preset.fxp");
    ASSERT_EQ(runRender({"--plugin", SPOILING_MODULE, "--set", "P1=0.25", "--save-preset", preset},
                        folder.path())
                  .exitCode,
              0);
    setenv("FAKE_SPOIL_FILE", preset.c_str(), 1);
    // The 100 frames of a file make two calls at this block size, 64 and 36, and one job takes the
    // files in turn, so the third call opens the second file.
    args.insert(args.end(), {"--out-dir", folder.file("out"), "--plugin", SPOILING_MODULE,
                             "--preset", preset, "--block", "64", "-j", "1"});
    const ToolRun run = runRender(args, folder.path());
    unsetenv("FAKE_SPOIL_FILE");
    // Shows that the overwriting did happen; without it the four successes below would prove
    // nothing.
    EXPECT_EQ(fileText(preset), "spoilt\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("4 rendered, 0 skipped, 0 failed"), std::string::npos) << run.out;
}
