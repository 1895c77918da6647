// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render and the user's files: what it may replace, what it never touches, and what a
// failure or a kill leaves behind (nothing).
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/stat.h>

namespace {

// Every entry of the folder: its type and permission bits, and a hash of its bytes or its link
// target.
std::map<std::string, std::string> snapshot(const ScratchFolder& folder) {
    // Keyed by name, so two snapshots compare equal only when no entry was added, removed or
    // changed.
    std::map<std::string, std::string> entries;
    for (const std::string& name : folder.names()) {
        const std::string path = folder.file(name);
        struct stat status;
        // lstat describes a link itself; stat would follow it, and a link swapped for a copy of
        // its target could go unnoticed.
        lstat(path.c_str(), &status);
        std::string what = std::to_string(status.st_mode) + " ";
        // Only regular files are opened. Reading the FIFO that one test puts in the folder would
        // block, as nothing writes to it.
        if (S_ISREG(status.st_mode))
            what += std::to_string(std::hash<std::string>{}(fileText(path)));
        if (S_ISLNK(status.st_mode)) what += std::filesystem::read_symlink(path).string();
        entries[name] = what;
    }
    return entries;
}

// Waits until the process catches the signal, so that what the signal meets is its handler.
bool catchesSignal(pid_t pid, int signal) {
    // At most 1000 tries 10 ms apart, so about ten seconds before the wait counts as failed.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        // SigCgt is a hexadecimal mask in which signal n has bit n - 1. SIGTERM is 15, so its bit
        // is 14 and a mask of 4000 has it set. Without this wait a signal sent too early would
        // meet the default action and kill the process.
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigCgt:", 0) == 0 &&
                (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1))
                return true;
        usleep(10000);
    }
    return false;
}

} // namespace

// Each case runs the tool on one shared folder and expects a one-line refusal, with the folder
// exactly as it was before.
TEST(RenderFiles, NeverReplacesTheInputAnotherOutputOrAnythingButARegularFile) {
    ScratchFolder folder;
    const std::string in = folder.file("in.wav"), out = folder.file("out.wav");
    writeAudio(in, toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 2000, 16));
    ASSERT_EQ(runRender({"--save-preset", folder.file("preset.fxp")}, folder.path()).exitCode, 0);
    std::filesystem::create_symlink(in, folder.file("link-to-in.wav"));
    std::filesystem::create_hard_link(in, folder.file("hard-link-to-in.wav"));
    std::filesystem::create_symlink("/dev/null", folder.file("null-link.wav"));
    std::filesystem::create_directory(folder.file("folder.wav"));
    // The FIFO has no reader, so a plain open for writing would hang here instead of failing.
    ASSERT_EQ(mkfifo(folder.file("fifo.wav").c_str(), 0644), 0);

    struct Case {
        std::vector<std::string> args;
        const char* messageHas;
    };
    // The paths reach the same file in different ways: a "/./" in the spelling, a symbolic link, a
    // hard link. Comparing the argument strings would find none of these clashes. out.wav does not
    // exist when a case starts, so a render left behind shows up as an extra entry.
    const Case cases[] = {
        {{in, out, "--save-preset", folder.path() + "/./in.wav"}, "names an audio file"},
        {{in, out, "--save-preset", folder.file("link-to-in.wav")}, "names an audio file"},
        {{in, out, "--save-preset", folder.path() + "/./out.wav"}, "names an audio file"},
        {{in, folder.file("hard-link-to-in.wav")}, "is the input file"},
        {{in, folder.file("link-to-in.wav")}, "is the input file"},
        {{in, folder.file("preset.fxp"), "--preset", folder.file("preset.fxp")}, "--preset file"},
        {{in, folder.file("fifo.wav")}, "a FIFO; only regular files"},
        {{in, folder.file("null-link.wav")}, "a symbolic link; only regular files"},
        {{in, folder.file("folder.wav")}, "a folder; only regular files"},
        {{in, out, "--save-preset", folder.file("fifo.wav")}, "a FIFO; only regular files"},
        // The preset fails after the render: the render must go too.
        {{in, out, "--save-preset", folder.file("folder.wav")}, "a folder; only regular files"},
    };
    // Taken once, after the whole set-up. The cases share the folder, so a change made by one case
    // also fails those after it.
    const auto before = snapshot(folder);
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // With --force, the mere existence of the target is no reason to refuse, so each refusal
        // has to come from the rule under test.
        args.push_back("--force");
        SCOPED_TRACE(commandLine(args));
        const ToolRun run = runRender(args, folder.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.messageHas), std::string::npos) << run.err;
        EXPECT_EQ(snapshot(folder), before);
    }
}

TEST(RenderFiles, ForceKeepsTheReplacedFilesPermissions) {
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, 16));
    for (const char* name : {"out.wav", "out.fxp"}) {
        std::ofstream(folder.file(name)) << "old";
        // Owner-only access differs from the 0644 that a new file gets under the common umask of
        // 022, so permissions that were not carried over would show.
        std::filesystem::permissions(folder.file(name), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write);
    }
    const ToolRun run = runRender({folder.file("in.wav"), folder.file("out.wav"), "--force",
                                   "--quiet", "--save-preset", folder.file("out.fxp")},
                                  folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readAudio(folder.file("out.wav")).frames(), 441);
    for (const char* name : {"out.wav", "out.fxp"}) {
        struct stat status;
        ASSERT_EQ(stat(folder.file(name).c_str(), &status), 0);
        // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100600
        // becomes 0600.
        EXPECT_EQ(status.st_mode & 07777, 0600u) << name;
    }
    EXPECT_EQ(folder.names(), (std::set<std::string>{"in.wav", "out.wav", "out.fxp"}));
}

TEST(RenderFiles, AKilledRenderLeavesNoFileAndALostReportLosesOnlyTheReport) {
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 4410));
    const std::set<std::string> before = folder.names();

    const ToolRun killed = runRender(
        {folder.file("in.wav"), folder.file("out.wav"), "--plugin", KILLED_MODULE, "--block", "64"},
        folder.path());
    // SIGKILL cannot be caught, so no clean-up code of the tool can run. The folder stays
    // unchanged only if the unfinished output never had a name in it. The expected code is 128 + 9
    // = 137.
    EXPECT_EQ(killed.exitCode, 128 + SIGKILL);
    EXPECT_EQ(folder.names(), before);

    // Every write to /dev/full fails with ENOSPC. Here only the report goes there, so the outputs
    // are complete and the run still counts as a success, with a warning.
    const ToolRun full = runRender(
        {folder.file("in.wav"), folder.file("out.wav"), "--save-preset", folder.file("out.fxp")},
        folder.path(), "/dev/full");
    EXPECT_EQ(full.exitCode, 0);
    EXPECT_EQ(full.err, "corvalith2-render: warning: cannot write the report: No space left on "
                        "device; the outputs are written\n");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"in.wav", "out.wav", "out.fxp"}));
    // The list is all that this run produces, so losing it is an error, not a warning.
    const ToolRun list = runRender({"--list"}, folder.path(), "/dev/full");
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_EQ(list.err, "corvalith2-render: cannot write the list: No space left on device\n");
}

TEST(RenderFiles, OutputNamesUpToTheFileSystemsLimitAreWritten) {
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, 16));
    // 251 + 4 = 255 bytes, the longest name common Linux file systems take. A temporary name made
    // by adding even one character to it would be refused.
    const std::string name = std::string(251, 'n') + ".wav";
    const ToolRun run =
        runRender({folder.file("in.wav"), folder.file(name), "--quiet"}, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readAudio(folder.file(name)).frames(), 441);
}

TEST(RenderFiles, SignalsEndEveryWaitAndLeaveNoFile) {
    // A FIFO that nothing writes blocks the opening of the input until a signal ends it.
    ScratchFolder folder;
    ASSERT_EQ(mkfifo(folder.file("fifo.wav").c_str(), 0644), 0);
    const std::set<std::string> before = folder.names();
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const pid_t pid =
            startRender({folder.file("fifo.wav"), folder.file("out.wav")}, folder.path());
        ASSERT_GT(pid, 0);
        // The handler has to be in place before the signal is sent, or the default action would
        // end the process without the message checked below.
        EXPECT_TRUE(catchesSignal(pid, signal));
        // Catching the signal does not prove that the tool has reached the blocking open yet; the
        // pause gives it time to get there.
        usleep(100000);
        kill(pid, signal);
        const ToolRun run = finishRender(pid, folder.path(), 10);
        // An exit code of 1 shows that the tool ended itself in an orderly way; a death by the
        // signal would not give this code and message.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "corvalith2-render: interrupted\n");
        EXPECT_EQ(folder.names(), before);
    }
}
