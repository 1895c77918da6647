// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render when the disk fails it: writes that fail or fall short, a file-size limit,
// a failing close, sync or link, a file system without unnamed files, hang-ups. The file calls
// are made to fail by the preloaded failure-injection library, which also logs them, so the
// order in which an output is synced and named can be checked.
#include "fault_injection.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sys/stat.h>

namespace {

// A folder with an input, an out/ folder for the outputs, and a log of the calls under out/.
struct Scene {
    ScratchFolder folder;
    std::string in = folder.file("in.wav"), out = folder.file("out") + "/";
    std::string log = folder.file("calls.log");
    explicit Scene(int64_t frames = 44100) {
        writeAudio(in, toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, frames, 24));
        std::filesystem::create_directory(out);
    }
    std::set<std::string> outputs() const {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(out))
            found.insert(entry.path().filename().string());
        return found;
    }
    ToolRun run(const std::vector<std::string>& args, const InjectedFault& fault = {},
                long long fileSizeLimit = -1) {
        std::filesystem::remove(log);
        // The folder itself is watched too: its sync after a naming is part of the order.
        InjectionSetup setup{
            FAULT_INJECTION_LIBRARY, folder.file("out"), fault, log, fileSizeLimit, ""};
        const pid_t pid =
            startInjected(RENDER_TOOL, args, setup, folder.file(".stdout"), folder.file(".stderr"));
        return finishRender(pid, folder.path(), 60);
    }
    std::vector<LoggedCall> calls() const { return loggedCalls(log); }
    // The writes under out/ that a clean run makes.
    long writesOfACleanRun(const std::vector<std::string>& args) {
        const ToolRun clean = run(args);
        EXPECT_EQ(clean.exitCode, 0) << clean.err;
        long writes = 0;
        for (const LoggedCall& c : calls())
            writes += c.call == "write";
        for (const std::string& name : outputs())
            std::filesystem::remove_all(out + name);
        std::filesystem::remove(folder.file("audio.wav"));
        return writes;
    }
};

uint64_t inodeOf(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? uint64_t(status.st_ino) : 0;
}

} // namespace

TEST(RenderFailures, AFailingWriteCloseSyncOrLinkExitsOneAndLeavesNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* outName;
        InjectedFault fault;
        long long fileSizeLimit;
        bool lastWrite; // the fault's skip: every write of a clean run but the last
    };
    const Case cases[] = {
        {"a file-size limit", {}, "out.wav", {}, 40000, false},
        {"a full disk after the header", {}, "out.wav", {"write", "ENOSPC", 1}, -1, false},
        {"a full disk mid-way, 16-bit",
         {"--bits", "16"},
         "out.wav",
         {"write", "ENOSPC", 3},
         -1,
         false},
        {"a quota, FLAC", {"--format", "flac"}, "out.flac", {"write", "EDQUOT", 2}, -1, false},
        {"the header's rewrite at the end", {}, "out.wav", {"write", "EIO"}, -1, true},
        {"the last write of a FLAC", {"--format", "flac"}, "out.flac", {"write", "EIO"}, -1, true},
        {"the last write of an AIFF", {"--format", "aiff"}, "out.aiff", {"write", "EIO"}, -1, true},
        {"the output's close", {}, "out.wav", {"close", "EIO", 0, 1}, -1, false},
        {"the sync", {}, "out.wav", {"fsync", "EIO"}, -1, false},
        {"the naming link", {}, "out.wav", {"linkat", "EIO"}, -1, false},
        {"the preset's write", {"--save-preset"}, "out.fxp", {"write", "ENOSPC"}, -1, false},
        {"the plot's write", {"--plot"}, "out.png", {"write", "ENOSPC"}, -1, false},
        {"no unnamed files, a file-size limit",
         {},
         "out.wav",
         {"open_tmpfile", "EOPNOTSUPP"},
         40000,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        std::vector<std::string> args = {scene.in, scene.out + c.outName, "--quiet"};
        if (c.options.size() == 1) // --save-preset and --plot: beside the output, not under out/
            args = {scene.in, scene.folder.file("audio.wav"), "--quiet", c.options[0],
                    scene.out + c.outName};
        else
            args.insert(args.end(), c.options.begin(), c.options.end());
        InjectedFault fault = c.fault;
        if (c.lastWrite) fault.skip = scene.writesOfACleanRun(args) - 1;
        ASSERT_TRUE(scene.outputs().empty());
        const ToolRun run = scene.run(args, fault, c.fileSizeLimit);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("cannot"), std::string::npos) << run.err;
        EXPECT_TRUE(scene.outputs().empty()) << *scene.outputs().begin();
        EXPECT_FALSE(std::filesystem::exists(scene.folder.file("audio.wav")));
        bool injected = c.fileSizeLimit >= 0 || fault.call.empty();
        for (const LoggedCall& call : scene.calls())
            injected = injected || call.failed;
        EXPECT_TRUE(injected) << "the fault was met";
    }
}

TEST(RenderFailures, ShortOrInterruptedWritesStillGiveTheWholeFile) {
    // Writes that take only half their bytes, or are interrupted before they write any, are
    // carried on: every output equals a render without them.
    struct Case {
        const char* what;
        InjectedFault fault;
    };
    const Case cases[] = {{"short writes", {"write", "short"}},
                          {"interrupted writes", {"write", "EINTR", 1, 3}},
                          {"no unnamed files", {"open_tmpfile", "EOPNOTSUPP"}}};
    for (const char* format : {"wav", "flac"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + format);
            Scene scene(20000);
            const std::string name = std::string("out.") + format;
            auto argsTo = [&](const std::string& folder) {
                return std::vector<std::string>{
                    scene.in,        folder + name,      "--quiet", "--format",        format,
                    "--save-preset", folder + "out.fxp", "--plot",  folder + "out.svg"};
            };
            const ToolRun clean = scene.run(argsTo(scene.folder.path() + "/"));
            ASSERT_EQ(clean.exitCode, 0) << clean.err;
            const ToolRun run = scene.run(argsTo(scene.out), c.fault);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(scene.outputs(), (std::set<std::string>{name, "out.fxp", "out.svg"}));
            for (const std::string& file : {name, std::string("out.fxp"), std::string("out.svg")})
                EXPECT_EQ(fileText(scene.out + file), fileText(scene.folder.file(file))) << file;
        }
    }
}

TEST(RenderFailures, EveryOutputIsSyncedAfterItsLastWriteAndBeforeItGetsAName) {
    struct Case {
        const char* what;
        std::vector<std::string> args; // OUT/ stands for the out folder
        std::vector<std::string> published;
        InjectedFault fault;
        bool existing; // the outputs are there before, to be replaced
    };
    const Case cases[] = {
        {"a new file", {"IN", "OUT/a.wav"}, {"a.wav"}, {}, false},
        {"a replaced file", {"IN", "OUT/a.wav", "--force"}, {"a.wav"}, {}, true},
        {"FLAC with a preset and a plot",
         {"IN", "OUT/a.flac", "--format", "flac", "--save-preset", "OUT/a.fxp", "--plot",
          "OUT/a.png"},
         {"a.flac", "a.fxp", "a.png"},
         {},
         false},
        {"a batch", {"IN", "IN2", "--out-dir", "OUT", "-j", "2"}, {"in.wav", "in2.wav"}, {}, false},
        {"no unnamed files",
         {"IN", "OUT/a.wav", "--save-preset", "OUT/a.fxp"},
         {"a.wav", "a.fxp"},
         {"open_tmpfile", "EOPNOTSUPP"},
         false},
        {"no unnamed files, replacing",
         {"IN", "OUT/a.wav", "--force"},
         {"a.wav"},
         {"open_tmpfile", "EOPNOTSUPP"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(30000);
        writeAudio(scene.folder.file("in2.wav"),
                   toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 5000, 16));
        std::vector<std::string> args;
        for (std::string arg : c.args) {
            if (arg == "IN") arg = scene.in;
            if (arg == "IN2") arg = scene.folder.file("in2.wav");
            if (arg.rfind("OUT", 0) == 0)
                arg = scene.out + arg.substr(std::min<size_t>(4, arg.size()));
            args.push_back(arg);
        }
        args.push_back("--quiet");
        if (c.existing)
            for (const std::string& name : c.published)
                std::ofstream(scene.out + name) << "old";
        const ToolRun run = scene.run(args, c.fault);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(scene.outputs(), std::set<std::string>(c.published.begin(), c.published.end()));
        const std::vector<LoggedCall> calls = scene.calls();
        for (const std::string& name : c.published) {
            SCOPED_TRACE(name);
            const uint64_t inode = inodeOf(scene.out + name);
            ptrdiff_t lastWrite = -1, syncAfterIt = -1, firstNaming = -1, namedAs = -1;
            for (ptrdiff_t i = 0; i < ptrdiff_t(calls.size()); ++i) {
                const LoggedCall& call = calls[size_t(i)];
                if (call.inode != inode) continue;
                if (isWrite(call)) lastWrite = i;
                if (isWrite(call)) syncAfterIt = -1;
                if ((call.call == "fsync" || call.call == "fdatasync") && syncAfterIt < 0)
                    syncAfterIt = i;
                if (isNaming(call) && firstNaming < 0) firstNaming = i;
                if (isNaming(call) && call.newPath == scene.out + name) namedAs = i;
            }
            EXPECT_GE(lastWrite, 0) << "the writes are seen";
            EXPECT_GT(syncAfterIt, lastWrite) << "synced after the last write";
            EXPECT_GE(firstNaming, 0) << "the naming is seen";
            EXPECT_LT(syncAfterIt, firstNaming) << "synced before any name is given";
            EXPECT_GE(namedAs, firstNaming);
            EXPECT_LT(lastWrite, firstNaming) << "nothing written once named";
            // The folder is synced after the name is given, so that the name survives too.
            const uint64_t folder = inodeOf(scene.out);
            bool folderSynced = false;
            for (ptrdiff_t i = namedAs + 1; i < ptrdiff_t(calls.size()); ++i)
                folderSynced |=
                    calls[size_t(i)].inode == folder && calls[size_t(i)].call == "fsync";
            EXPECT_TRUE(folderSynced) << "the folder synced after " << name << " got its name";
        }
    }
}

TEST(RenderFailures, AFailedReplacementKeepsTheOldFile) {
    // The new file cannot take the old one's name: the old one is kept as it was, and no
    // hidden file is left beside it.
    for (const char* call : {"rename", "linkat"}) {
        SCOPED_TRACE(call);
        Scene scene(5000);
        std::ofstream(scene.out + "a.wav") << "the user's";
        std::ofstream(scene.out + "a.fxp") << "the user's preset";
        const ToolRun run = scene.run({scene.in, scene.out + "a.wav", "--force", "--quiet",
                                       "--save-preset", scene.out + "a.fxp"},
                                      {call, "EIO"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(scene.outputs(), (std::set<std::string>{"a.wav", "a.fxp"}));
        EXPECT_EQ(fileText(scene.out + "a.wav"), "the user's");
        EXPECT_EQ(fileText(scene.out + "a.fxp"), "the user's preset");
    }
}

TEST(RenderFailures, AWriteFailureInABatchFailsThatFileAlone) {
    // -j 1 renders in name order; the second file's output fails at its first close or its
    // sync, counted in a run without the fault.
    ScratchFolder folder;
    const std::string out = folder.file("out") + "/", log = folder.file("calls.log");
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        writeAudio(folder.file(name),
                   toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 3000, 16));
    std::filesystem::create_directory(out);
    const std::vector<std::string> args = {folder.file("a.wav"),
                                           folder.file("b.wav"),
                                           folder.file("c.wav"),
                                           "--out-dir",
                                           out,
                                           "-j",
                                           "1",
                                           "--plugin",
                                           PASSTHROUGH_MODULE};
    auto run = [&](const InjectedFault& fault, const std::string& logPath) {
        const InjectionSetup setup{FAULT_INJECTION_LIBRARY, out, fault, logPath, -1, ""};
        return finishRender(
            startInjected(RENDER_TOOL, args, setup, folder.file(".stdout"), folder.file(".stderr")),
            folder.path(), 60);
    };
    auto outputs = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out))
            names.insert(entry.path().filename().string());
        return names;
    };
    ASSERT_EQ(run({}, log).exitCode, 0);
    struct stat b;
    ASSERT_EQ(stat((out + "b.wav").c_str(), &b), 0);
    std::map<std::string, long> before; // each call's count before b.wav's first
    std::map<std::string, bool> seen;
    for (const LoggedCall& call : loggedCalls(log)) {
        if (call.inode == uint64_t(b.st_ino)) seen[call.call] = true;
        if (!seen[call.call]) ++before[call.call];
    }
    for (const std::string& name : outputs())
        std::filesystem::remove(out + name);
    for (const char* call : {"close", "fsync"}) {
        SCOPED_TRACE(call);
        ASSERT_TRUE(seen[call]);
        const ToolRun failed = run({call, "EIO", before[call], 1}, "");
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_NE(failed.err.find("b.wav"), std::string::npos) << failed.err;
        EXPECT_NE(failed.out.find("2 rendered, 0 skipped, 1 failed"), std::string::npos)
            << failed.out;
        EXPECT_EQ(outputs(), (std::set<std::string>{"a.wav", "c.wav"}));
        for (const std::string& name : outputs())
            std::filesystem::remove(out + name);
    }
}

TEST(RenderFailures, HangUpsAndTerminationEndARunAsCtrlCDoes) {
    // The stand-in module raises the signal in its third call of 64 frames: in the second
    // file. The first file stays whole, nothing is left of the second, not even a hidden file.
    struct Case {
        const char* what;
        const char* module;
        InjectedFault fault;
    };
    const Case cases[] = {
        {"SIGINT", INTERRUPTING_MODULE, {}},
        {"SIGHUP", HANGUP_MODULE, {}},
        {"SIGTERM", TERMINATING_MODULE, {}},
        {"SIGHUP, no unnamed files", HANGUP_MODULE, {"open_tmpfile", "EOPNOTSUPP"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(100);
        writeAudio(scene.folder.file("in2.wav"),
                   toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 100, 16));
        const ToolRun run = scene.run({scene.in, scene.folder.file("in2.wav"), "--out-dir",
                                       scene.out, "--block", "64", "-j", "1", "--plugin", c.module},
                                      c.fault);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "corvalith2-render: interrupted\n");
        EXPECT_EQ(scene.outputs(), std::set<std::string>{"in.wav"});
    }
}

TEST(RenderFailures, AnInputThatCannotBeReadToItsEndGivesNoOutput) {
    // A read error part way, in a file whose length its header gives and in a stream whose
    // length nothing gives: the render fails either way, rather than ending the master early.
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"),
               toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 15000, 16));
    std::string stream = fileText(folder.file("in.wav"));
    stream.replace(stream.find("data") + 4, 4, "\xFF\xFF\xFF\xFF", 4);
    struct Case {
        const char* what;
        std::string input, prefix, stdinBytes;
    };
    const Case cases[] = {{"a file", folder.file("in.wav"), folder.file("in.wav"), ""},
                          {"a stream", "-", "pipe:", stream}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> args = {c.input, folder.file("out.wav"), "--quiet",
                                               "--plugin", PASSTHROUGH_MODULE};
        auto run = [&](const InjectedFault& fault, const std::string& log) {
            const InjectionSetup setup{
                FAULT_INJECTION_LIBRARY, c.prefix, fault, log, -1, c.stdinBytes};
            return finishRender(startInjected(RENDER_TOOL, args, setup, folder.file(".stdout"),
                                              folder.file(".stderr")),
                                folder.path(), 60);
        };
        // Half way through the reads of a run without the fault, past the header's.
        const std::string log = folder.file("calls.log");
        ASSERT_EQ(run({}, log).exitCode, 0);
        std::filesystem::remove(folder.file("out.wav"));
        // The header is read a few bytes at a time, the samples in large reads.
        std::vector<long> sampleReads;
        long reads = 0;
        for (const LoggedCall& call : loggedCalls(log)) {
            if (call.call != "read") continue;
            ++reads;
            if (call.bytes >= 512) sampleReads.push_back(reads);
        }
        std::filesystem::remove(log);
        ASSERT_GT(sampleReads.size(), 2u);
        const ToolRun failed = run({"read", "EIO", sampleReads[sampleReads.size() / 2]}, "");
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
        EXPECT_FALSE(std::filesystem::exists(folder.file("out.wav")));
    }
}

TEST(RenderFailures, OutputNamesAtTheFileSystemsLimitAreWrittenAndReplacedThroughHiddenNames) {
    // Replacing a file, and writing on a file system without unnamed files, go through hidden
    // names beside the output, which must stay within the 255 bytes a name may have.
    const std::string name = std::string(251, 'n') + ".wav";
    for (const InjectedFault& fault :
         {InjectedFault{}, InjectedFault{"open_tmpfile", "EOPNOTSUPP"}})
        for (bool replacing : {false, true}) {
            SCOPED_TRACE(std::string(fault.call.empty() ? "unnamed files" : "no unnamed files") +
                         (replacing ? ", replacing" : ""));
            Scene scene(441);
            if (replacing) std::ofstream(scene.out + name) << "old";
            std::vector<std::string> args = {scene.in, scene.out + name, "--quiet", "--save-preset",
                                             scene.out + "p.fxp"};
            if (replacing) args.push_back("--force");
            const ToolRun run = scene.run(args, fault);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(readAudio(scene.out + name).frames(), 441);
            EXPECT_EQ(scene.outputs(), (std::set<std::string>{name, "p.fxp"}));
        }
}

TEST(RenderFailures, ALinkThatAppearsAtTheOutputDuringTheRenderIsLeftAlone) {
    // Another program puts a symbolic link where the output is to go while the render runs:
    // checked again before the output is named, the link is refused as one that was there.
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"),
               toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1000, 16));
    setenv("FAKE_LINK_PATH", folder.file("out.wav").c_str(), 1);
    const ToolRun run = runRender({folder.file("in.wav"), folder.file("out.wav"), "--force",
                                   "--block", "64", "--plugin", LINKING_MODULE},
                                  folder.path());
    unsetenv("FAKE_LINK_PATH");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("a symbolic link; only regular files"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("out.wav")));
    EXPECT_EQ(folder.names(), (std::set<std::string>{"in.wav", "out.wav"}));
}

TEST(RenderFailures, ASignalWhileAFileGetsItsNameWaitsUntilItHasIt) {
    // The first output's naming is held up; Ctrl-C meanwhile ends the batch once that file has
    // its name, whole, and before the second is rendered.
    Scene scene(5000);
    writeAudio(scene.folder.file("in2.wav"),
               toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 5000, 16));
    InjectionSetup setup{
        FAULT_INJECTION_LIBRARY, scene.out, {"linkat", "delay300", 0, 1}, scene.log, -1, ""};
    const pid_t pid = startInjected(
        RENDER_TOOL,
        {scene.in, scene.folder.file("in2.wav"), "--out-dir", scene.out, "-j", "1", "--quiet"},
        setup, scene.folder.file(".stdout"), scene.folder.file(".stderr"));
    ASSERT_GT(pid, 0);
    bool delayed = false;
    for (int wait = 0; wait < 1000 && !delayed; ++wait) {
        for (const LoggedCall& call : scene.calls())
            delayed = delayed || call.call == "delay";
        if (!delayed) usleep(5000);
    }
    ASSERT_TRUE(delayed);
    kill(pid, SIGINT);
    const ToolRun run = finishRender(pid, scene.folder.path(), 30);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "corvalith2-render: interrupted\n");
    EXPECT_EQ(scene.outputs(), std::set<std::string>{"in.wav"});
    EXPECT_EQ(readAudio(scene.out + "in.wav").frames(), 5000);
}

TEST(RenderFailures, ARenderStopsReadingOnceItsOutputCannotBeWritten) {
    // Ten seconds of input, the disk full after the header: the render fails soon after,
    // not once it has read and processed all of its input.
    Scene scene(10 * 44100);
    auto inputReads = [&](const InjectedFault& fault) {
        std::filesystem::remove(scene.log);
        const InjectionSetup setup{
            FAULT_INJECTION_LIBRARY, scene.folder.path(), fault, scene.log, -1, ""};
        const ToolRun run = finishRender(
            startInjected(RENDER_TOOL, {scene.in, scene.out + "out.wav", "--quiet", "--force"},
                          setup, scene.folder.file(".stdout"), scene.folder.file(".stderr")),
            scene.folder.path(), 60);
        long reads = 0;
        for (const LoggedCall& call : loggedCalls(scene.log))
            reads += call.call == "read" && call.path == scene.in;
        return std::pair{run.exitCode, reads};
    };
    const auto [cleanExit, cleanReads] = inputReads({});
    ASSERT_EQ(cleanExit, 0);
    ASSERT_GT(cleanReads, 40);
    const auto [failedExit, failedReads] = inputReads({"write", "ENOSPC", 1});
    EXPECT_EQ(failedExit, 1);
    EXPECT_LT(failedReads, cleanReads / 4) << cleanReads;
}
