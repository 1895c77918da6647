// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render with its standard output closed by the reader (a pipe into `head` or
// `true`): the work is kept, the lost report is a warning.
#include "render_test_support.h"

#include <gtest/gtest.h>

namespace {

// Runs the tool with its standard output a pipe whose reading end is already closed.
ToolRun runIntoClosedPipe(const std::vector<std::string>& args, const std::string& folder) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    close(ends[0]);
    const std::string errPath = folder + "/.stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    ToolArgv argv(args);
    pid_t pid;
    // The child starts with SIGPIPE at its default action, as from a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    if (posix_spawn(&pid, RENDER_TOOL, &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    std::ofstream(folder + "/.stdout"); // finishRender reads and removes it
    return finishRender(pid, folder, 60);
}

} // namespace

TEST(ClosedOutput, TheRenderThePresetAndThePlotAreKeptAndTheLostReportIsAWarning) {
    ScratchFolder folder;
    for (const char* name : {"1.wav", "2.wav", "3.wav"})
        writeAudio(folder.file(name),
                   toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 4410, 16));
    const ToolRun single =
        runIntoClosedPipe({folder.file("1.wav"), folder.file("single.wav")}, folder.path());
    EXPECT_EQ(single.exitCode, 0);
    EXPECT_NE(single.err.find("warning: cannot write the report"), std::string::npos) << single.err;
    EXPECT_EQ(readAudio(folder.file("single.wav")).frames(), 4410);

    const ToolRun batch =
        runIntoClosedPipe({folder.file("1.wav"), folder.file("2.wav"), folder.file("3.wav"),
                           "--out-dir", folder.file("out"), "--plot", folder.file("album.png"),
                           "--save-preset", folder.file("album.fxp"), "--json"},
                          folder.path());
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    for (const char* name : {"out/1.wav", "out/2.wav", "out/3.wav", "album.png", "album.fxp"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder.file(name))) << name;
}
