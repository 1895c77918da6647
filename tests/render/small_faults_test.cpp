// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render's smaller promises, each once broken: inputs on a pipe in containers that
// need seeking, a folder holding a symbolic link loop, the progress of a batch with failures,
// the advice for coded formats, and a single render's failure as JSON.
#include "render_test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <pty.h>

namespace {

// Runs the tool with a terminal as its standard error (so that it draws its progress), and
// returns everything the terminal showed.
std::string runOnTerminal(const std::vector<std::string>& args) {
    // Built before the fork, so that the child has nothing left to do but exec.
    ToolArgv argv(args);
    int terminal = -1;
    // The child gets the terminal as its standard input, output and error alike, so the text
    // returned mixes what the tool prints on both output streams.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execv(RENDER_TOOL, argv.data());
        // Reached only if execv fails. _exit leaves the child without running the test program's
        // exit handlers or flushing its copied buffers a second time.
        _exit(127);
    }
    std::string shown;
    char buffer[4096];
    // Reads until the child's side closes, which Linux reports as an error (-1) rather than as end
    // of file, so both end the loop. Reading comes before waitpid: a child that filled the
    // terminal's buffer would otherwise block while the parent waited for it.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, size_t(got));
    close(terminal);
    // Reaps the child and drops its exit status; callers judge the run by the text alone.
    waitpid(pid, nullptr, 0);
    return shown;
}

} // namespace

TEST(SmallFaults, PipedContainersThatNeedSeekingAreReadWholeOrRefusedPlainly) {
    ScratchFolder folder;
    const AudioData audio = toneMix(SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2, 44100, 4410, 16);
    writeAudio(folder.file("in.w64"), audio);
    // Same samples in another container, so only the container can explain the different results
    // below.
    AudioData caf = audio;
    caf.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16;
    writeAudio(folder.file("in.caf"), caf);

    const std::string out = folder.file("out.wav");
    ToolRun run = finishRender(startRender({"-", out, "--format", "wav", "--quiet"}, folder.path(),
                                           "", fileText(folder.file("in.w64"))),
                               folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readAudio(out).frames(), 4410);
    // --force is needed because the first run left out.wav in place. Without it the run would fail
    // for that reason, also with exit code 1, and never show the message about pipes.
    run = finishRender(startRender({"-", out, "--format", "wav", "--force"}, folder.path(), "",
                                   fileText(folder.file("in.caf"))),
                       folder.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot be read from a pipe: give the file's name"), std::string::npos)
        << run.err;
}

TEST(SmallFaults, ASymbolicLinkLoopInAFolderIsLeftOutAndNamed) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.file("in"));
    writeAudio(folder.file("in/a.wav"),
               toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, 16));
    // Each link points at the other, relative to its own folder, so following either never reaches
    // a file. The first can be made before its target exists.
    std::filesystem::create_symlink("loop-b.wav", folder.file("in/loop-a.wav"));
    std::filesystem::create_symlink("loop-a.wav", folder.file("in/loop-b.wav"));
    const ToolRun run = runRender(
        {folder.file("in"), "--out-dir", folder.file("out"), "--plugin", PASSTHROUGH_MODULE},
        folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("warning: left out " + folder.file("in/loop-a.wav")), std::string::npos)
        << run.err;
    // The one rendered file is a.wav; the links count neither as skipped nor as failed, which is
    // why the exit code stays 0.
    EXPECT_NE(run.out.find("1 rendered, 0 skipped, 0 failed"), std::string::npos) << run.out;
}

TEST(SmallFaults, TheProgressOfABatchSaysHowManyFailed) {
    ScratchFolder folder;
    for (const char* name : {"1.wav", "3.wav"})
        writeAudio(folder.file(name), toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, 16));
    // The bad file stands between two good ones, so the batch has to carry on past the failure to
    // reach 3 of 3. The failed file counts as done in that total.
    std::ofstream(folder.file("2.wav")) << "not audio";
    const std::string shown =
        runOnTerminal({folder.file("1.wav"), folder.file("2.wav"), folder.file("3.wav"),
                       "--out-dir", folder.file("out"), "--plugin", PASSTHROUGH_MODULE, "-j", "1"});
    EXPECT_NE(shown.find("3 of 3 files, 1 failed"), std::string::npos) << shown;
}

TEST(SmallFaults, CodedFormatsAreToldToChooseAFormatNotABitDepth) {
    ScratchFolder folder;
    const AudioData audio = toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 4410);
    {
        SF_INFO info{};
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        info.channels = 2;
        info.samplerate = 44100;
        SNDFILE* file = sf_open(folder.file("in.ogg").c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        // Counts frames, not single values: 4410 frames here are 8820 doubles.
        sf_writef_double(file, audio.samples.data(), audio.frames());
        // Closing writes out what the encoder still holds, so it must happen before the tool reads
        // the file.
        sf_close(file);
    }
    // Once without and once with a bit depth: the advice has to be the same either way.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--bits", "16"}}) {
        std::vector<std::string> args = {folder.file("in.ogg"), folder.file("out.ogg")};
        args.insert(args.end(), extra.begin(), extra.end());
        const ToolRun run = runRender(args, folder.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("give --format wav, flac or aiff"), std::string::npos) << run.err;
        // Not even a user who gave --bits is pointed back to it, as a coded format has no bit
        // depth to choose.
        EXPECT_EQ(run.err.find("--bits"), std::string::npos) << run.err;
    }
    // With a format named that does store a bit depth, the same input and --bits are accepted.
    const ToolRun converted = runRender(
        {folder.file("in.ogg"), folder.file("out.flac"), "--format", "flac", "--bits", "24"},
        folder.path());
    EXPECT_EQ(converted.exitCode, 0) << converted.err;
}

TEST(SmallFaults, AFailedSingleRenderPrintsItsFailureAsJson) {
    ScratchFolder folder;
    std::ofstream(folder.file("in.wav")) << "not audio";
    writeAudio(folder.file("good.wav"),
               toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, 16));
    // The input of the second case is good audio, so the existing output is what makes that run
    // fail.
    std::ofstream(folder.file("exists.wav")) << "keep";
    // The output path stays second in each list, because the check of the report below reads it as
    // args[1].
    const std::vector<std::string> cases[] = {
        {folder.file("in.wav"), folder.file("out.wav"), "--json"},
        {folder.file("good.wav"), folder.file("exists.wav"), "--json"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(commandLine(args));
        const ToolRun run = runRender(args, folder.path());
        EXPECT_EQ(run.exitCode, 1);
        // Parses the whole of standard output, so any other text printed there would throw.
        const nlohmann::json report = nlohmann::json::parse(run.out);
        EXPECT_EQ(report["status"], "failed");
        EXPECT_EQ(report["output"]["path"], args[1]);
        // Looks for the JSON's error text within standard error, which leaves room there for a
        // prefix or further lines.
        EXPECT_NE(run.err.find(report["error"].get<std::string>()), std::string::npos) << run.err;
    }
}
