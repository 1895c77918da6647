// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render's command line: every documented option is still there, in both of its
// spellings, and every misuse is one line with exit status 2.
#include "render_test_support.h"

#include <gtest/gtest.h>

namespace {

// Help is a success: it goes to standard output with status 0 and leaves standard error empty.
TEST(RenderOptions, HelpListsEveryOption) {
    ScratchFolder folder;
    const ToolRun help = runRender({"--help"}, folder.path());
    ASSERT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    // Each entry must appear letter for letter, with its value's placeholder and choices, so
    // rewording the help means changing this list too. An option that is in the help but not
    // listed here goes unnoticed.
    for (const char* option : {"--plugin PATH",
                               "--set NAME=VALUE",
                               "--preset FILE.fxp",
                               "--save-preset FILE.fxp",
                               "--list",
                               "--format wav|flac|aiff",
                               "--bits 16|24|32f|64f",
                               "--precision 32|64",
                               "--block N",
                               "--force",
                               "--json",
                               "--quiet",
                               "--out-dir DIR",
                               "-j,--jobs N",
                               "--skip-existing",
                               "--plot FILE.png|FILE.svg",
                               "-h,--help",
                               "--dither tpdf|shaped|none",
                               "--dither-seed N",
                               "--rate HZ",
                               "--keep-delay",
                               "--gapless",
                               "--channels 2",
                               "--dual-mono"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

TEST(RenderOptions, ValuesTakeEitherSpellingAndDoubleDashEndsTheOptions) {
    ScratchFolder folder;
    writeAudio(folder.file("-in.wav"),
               toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 900, 16));
    // One run mixes --name=value with --name value, and --set is given twice, once in each form.
    // The block of 300 is smaller than the file's 900 frames.
    const ToolRun run = runRender({"--block=300", "--set=Drive=0.7", "--set", "Glue=0.2", "--json",
                                   "--", folder.file("-in.wav"), folder.file("out.wav")},
                                  folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // This searches the JSON as text and so depends on the single space after the colon.
    EXPECT_NE(run.out.find("\"block_size\": 300"), std::string::npos) << run.out;
    // --list needs no input or output. It shows the values that --set gave, so both spellings can
    // be checked by their effect, with six decimals: 0.25 reads 0.250000.
    const ToolRun listed =
        runRender({"--list", "--set=Drive=0.25", "--set", "Glue=0.2"}, folder.path());
    EXPECT_NE(listed.out.find("Drive    0.250000"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("Glue     0.200000"), std::string::npos) << listed.out;
}

TEST(RenderOptions, MisuseIsOneLineWithStatusTwo) {
    ScratchFolder folder;
    // Neither file is ever created. The messages expected below are about the arguments, so the
    // command line has to be judged before a missing input is reported.
    const std::string in = folder.file("in.wav"), out = folder.file("out.wav");
    // The arguments of one run and a part of the message they must produce; the part is often cut
    // short so that the rest of the wording stays free.
    struct Case {
        std::vector<std::string> args;
        std::string messageHas;
    };
    // Numbers are tried on both sides of what is allowed: --block 0 is just below 1, and --rate
    // 1000 and 800000 lie outside 8000 to 768000. 12x and 44100.5 begin with a valid number but
    // must be refused as a whole. Other cases join options that are valid alone, such as --bits
    // 32f with --dither shaped.
    const Case cases[] = {
        {{in, out, "--loudness"}, "--loudness"},
        {{in, out, "--block", "0"},
         "--block 0: expected a whole number of frames from 1 to 1048576"},
        {{in, out, "--block", "12x"}, "--block 12x: expected"},
        {{in, out, "--plugin", ""}, "--plugin needs a path"},
        {{in, "--out-dir", folder.path(), "-j", "0"}, "-j 0: expected a whole number of files"},
        {{in, out, "--precision", "16"}, "expected 32 or 64"},
        {{in, out, "--bits", "12"}, "expected 16, 24, 32f or 64f"},
        {{in, out, "--format", "mp3"}, "expected wav, flac or aiff"},
        {{in, out, "--plot", "curve.jpg"}, "ending in .png or .svg"},
        {{in, out, "--force", "--skip-existing"}, "excludes"},
        {{in, out, "--set"}, "--set"},
        {{in}, "expected IN and OUT"},
        {{in, out, out}, "too many files"},
        {{"--out-dir", folder.path()}, "needs at least one input"},
        {{}, "expected IN and OUT, --list or --save-preset"},
        {{in, out, "--rate", "1000"},
         "--rate 1000: expected a whole number of Hz from 8000 to 768000"},
        {{in, out, "--rate", "44100.5"}, "--rate 44100.5: expected"},
        {{in, out, "--rate", "800000"}, "--rate 800000: expected"},
        {{in, out, "--dither", "fancy"}, "--dither fancy: expected tpdf, shaped or none"},
        {{in, out, "--bits", "32f", "--dither", "shaped"}, "--dither shaped: the output is 32f"},
        {{in, out, "--dither-seed", "-1"}, "--dither-seed"},
        {{in, out, "--channels", "1"}, "--channels 1: expected 2"},
        {{in, out, "--gapless"}, "--gapless needs --out-dir"},
        {{in, "--out-dir", folder.file("out"), "--gapless"}, "--gapless needs two or more inputs"},
        {{in, out, "--out-dir", folder.file("out"), "--gapless", "--skip-existing"},
         "--skip-existing does not apply to --gapless"},
    };
    for (const Case& c : cases) {
        // All cases share the assertions below, so the trace adds the command line to a failure to
        // tell which one it was.
        SCOPED_TRACE(commandLine(c.args));
        const ToolRun run = runRender(c.args, folder.path());
        // These are EXPECTs, so one wrong case does not hide the results of those after it.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        // Exactly one line end: neither a silent refusal nor a message followed by the usage text
        // would pass.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.messageHas), std::string::npos) << run.err;
    }
    // The folder is shared by all cases and looked at once after the loop, so a file left behind
    // by any of the refused runs fails the test.
    EXPECT_EQ(folder.names(), std::set<std::string>{});
}

} // namespace
