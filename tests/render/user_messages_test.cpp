// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// What corvalith2-render tells its user: a slip gets a suggestion, a refusal names the file and
// the way out, and counts read as English.
#include "render_test_support.h"

#include <gtest/gtest.h>

namespace {

// Runs the renderer on small files made in a scratch folder and checks what a user would see: the
// exit code, the text on each output stream and the files left behind. Each test sets up its
// inputs first, then runs the tool, then searches the captured text for fragments, so wording
// around those fragments can change freely.
TEST(UserMessages, RefusalsNameTheFileAndTheWayOut) {
    ScratchFolder folder;
    const std::string in = folder.file("in.wav");
    writeAudio(in, toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 441));
    // Each of these streams is a temporary, closed at the end of its statement, so the bytes are
    // on disk before the tool runs. The second one writes nothing and leaves a file of zero bytes.
    std::ofstream(folder.file("exists.wav")) << "keep";
    std::ofstream(folder.file("empty.wav"));
    std::ofstream(folder.file("text.wav")) << "not audio at all, only words";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> parts;
    };
    // A misspelled option is expected to exit with 2, while a wrong parameter name or an unusable
    // file gives 1.
    const Case cases[] = {
        {{in, folder.file("o.wav"), "--frce"}, 2, {"--frce", "did you mean --force?"}},
        {{in, folder.file("o.wav"), "--set", "Drve=0.2"}, 1, {"'Drve'", "did you mean Drive?"}},
        {{in, folder.file("exists.wav")}, 1, {"exists.wav exists", "--force", "--skip-existing"}},
        {{folder.file("empty.wav"), folder.file("o.wav")}, 1, {"empty.wav", "the file is empty"}},
        {{folder.file("text.wav"), folder.file("o.wav")},
         1,
         {"text.wav", "not an audio file in a format this program reads"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandLine(c.args));
        const ToolRun run = runRender(c.args, folder.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        for (const std::string& part : c.parts)
            EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
        // Exactly one newline means the whole refusal is a single line, with no usage text or
        // second error after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // The refused run must also leave the existing output as it was.
    EXPECT_EQ(fileText(folder.file("exists.wav")), "keep");
}

TEST(UserMessages, HelpAndCountsReadCleanly) {
    ScratchFolder folder;
    const ToolRun help = runRender({"--help"}, folder.path());
    EXPECT_EQ(help.out.find("Excludes"), std::string::npos) << help.out;

    std::filesystem::create_directory(folder.file("in"));
    writeAudio(folder.file("in/one.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 4410));
    const ToolRun one = runRender(
        {folder.file("in"), "--out-dir", folder.file("out"), "--plugin", PASSTHROUGH_MODULE},
        folder.path());
    EXPECT_EQ(one.exitCode, 0) << one.err;
    // The colon pins the singular: "Album of 1 files:" would not match.
    EXPECT_NE(one.out.find("Album of 1 file:"), std::string::npos) << one.out;

    std::filesystem::create_directory(folder.file("bad"));
    std::ofstream(folder.file("bad/broken.wav")) << "no audio";
    // The folder's only file cannot be read, so nothing is rendered and the output must not sum up
    // an album of none.
    const ToolRun none = runRender(
        {folder.file("bad"), "--out-dir", folder.file("out2"), "--plugin", PASSTHROUGH_MODULE},
        folder.path());
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out.find("Album of 0"), std::string::npos) << none.out;
    EXPECT_EQ(none.out.find("-inf"), std::string::npos) << none.out;
}

} // namespace

namespace {

TEST(UserMessages, DashAsTheOutputWritesTheAudioToStandardOutput) {
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"),
               toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, 4410, 24));
    const ToolRun piped = runRender({folder.file("in.wav"), "-", "--format", "flac"}, folder.path(),
                                    folder.file("piped.flac"));
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    // Standard output carries the audio here, so report text there would end up inside the FLAC
    // data.
    EXPECT_NE(piped.err.find("Rendered through"), std::string::npos) << "the report beside errors";
    ASSERT_EQ(
        runRender({folder.file("in.wav"), folder.file("named.flac"), "--quiet"}, folder.path())
            .exitCode,
        0);
    // Byte equality shows that the piped stream is complete and has nothing added.
    EXPECT_EQ(fileText(folder.file("piped.flac")), fileText(folder.file("named.flac")));
    EXPECT_EQ(folder.names().count("-"), 0u);

    // Unlike named.flac, "-" has no extension to tell the format, so leaving out --format is a
    // usage error.
    const ToolRun unnamed = runRender({folder.file("in.wav"), "-"}, folder.path());
    EXPECT_EQ(unnamed.exitCode, 2);
    EXPECT_NE(unnamed.err.find("needs --format"), std::string::npos) << unnamed.err;
}

} // namespace
