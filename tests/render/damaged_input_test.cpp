// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render and inputs whose headers promise something else than the file holds: cut
// short in containers whose lengths libsndfile does not check, or never finished.
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Overwrites `bytes` bytes at the first `tag` after `from` plus `skip`, in either byte order.
void patchAfterTag(const std::string& path, const char* tag, int skip, uint64_t value, int bytes,
                   bool bigEndian = false) {
    // The file is read whole, changed in memory and written back at the same length, so only the
    // size field differs from an intact file.
    std::string data = fileText(path);
    const size_t at = data.find(tag);
    // A fatal assertion here ends this helper alone: a missing tag fails the test and leaves the
    // file as it was, and the caller goes on.
    ASSERT_NE(at, std::string::npos) << tag;
    // Skip counts from the first byte of the tag, so 4 steps over a four-letter tag to the size
    // behind it. The value 8 in 4 bytes becomes 0 0 0 8 in big-endian order and 8 0 0 0 otherwise.
    for (int i = 0; i < bytes; ++i)
        data[at + skip + (bigEndian ? bytes - 1 - i : i)] = char(value >> (8 * i) & 0xFF);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

void keepPart(const std::string& path, double fraction) {
    // Cutting from the end leaves the header as it was, still announcing the full length.
    std::filesystem::resize_file(path, uintmax_t(fraction * std::filesystem::file_size(path)));
}

} // namespace

TEST(DamagedInputs, CutShortOrUnfinishedHeadersAreRefusedInEveryContainer) {
    ScratchFolder folder;
    const AudioData audio = toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 88200, 16);
    // Returns the path so that a call can be nested in the helper that damages the file. The copy
    // keeps the shared samples and changes only the container.
    auto make = [&](const std::string& name, int format) {
        AudioData copy = audio;
        copy.format = format | SF_FORMAT_PCM_16;
        writeAudio(folder.file(name), copy);
        return folder.file(name);
    };
    keepPart(make("cut.rf64", SF_FORMAT_RF64), 0.6);
    keepPart(make("cut.w64", SF_FORMAT_W64), 0.6);
    // What a recorder that crashed leaves: sizes of zero, the samples after them.
    const std::string unfinishedWav = make("unfinished.wav", SF_FORMAT_WAV);
    patchAfterTag(unfinishedWav, "data", 4, 0, 4);
    const std::string unfinishedRiff = make("unfinished-riff.wav", SF_FORMAT_WAV);
    patchAfterTag(unfinishedRiff, "data", 4, 0, 4);
    patchAfterTag(unfinishedRiff, "RIFF", 4, 0, 4);
    // The size of an SSND chunk includes 8 bytes of offset and block size, so 8, not 0, announces
    // no samples. AIFF is big-endian.
    patchAfterTag(make("unfinished.aiff", SF_FORMAT_AIFF), "SSND", 4, 8, 4, true);
    // A W64 chunk starts with a 16-byte GUID whose first four bytes are the tag, then an 8-byte
    // size that counts this 24-byte header too. A size of 24 is therefore an empty chunk.
    patchAfterTag(make("unfinished.w64", SF_FORMAT_W64), "data", 16, 24, 8);
    // Intact files of the same containers render whole.
    for (const char* name : {"whole.rf64", "whole.w64"}) {
        make(name, name[7] == 'r' ? SF_FORMAT_RF64 : SF_FORMAT_W64);
        const ToolRun run =
            runRender({folder.file(name), folder.file("out.wav"), "--format", "wav", "--force"},
                      folder.path());
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
        EXPECT_EQ(readAudio(folder.file("out.wav")).frames(), 88200) << name;
    }
    // An out.wav left here would be part of the snapshot below and hide one written by a refused
    // run.
    std::filesystem::remove(folder.file("out.wav"));
    std::filesystem::create_directory(folder.file("out"));

    struct Case {
        const char* name;
        std::vector<std::string> messageHas;
    };
    // 88200 frames of 2 channels at 2 bytes make the 352800 bytes named in the messages.
    const Case cases[] = {
        {"cut.rf64", {"cut.rf64 is cut short", "announces 352800 bytes of samples"}},
        {"cut.w64", {"cut.w64 is cut short", "bytes of samples"}},
        {"unfinished.wav",
         {"unfinished.wav was never finished", "352800 bytes follow", "--recover"}},
        {"unfinished-riff.wav", {"unfinished-riff.wav was never finished", "352800 bytes follow"}},
        {"unfinished.aiff", {"unfinished.aiff was never finished", "352800 bytes follow"}},
        {"unfinished.w64", {"unfinished.w64 was never finished", "352800 bytes follow"}},
    };
    // Taken after the inputs and the output folder exist, so any name added later comes from a
    // refused run.
    const std::set<std::string> before = folder.names();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The single and the batch form must both refuse, with the same message and exit code.
        for (const bool batch : {false, true}) {
            const std::vector<std::string> args =
                batch
                    ? std::vector<std::string>{folder.file(c.name), "--out-dir", folder.file("out"),
                                               "--format",          "wav",       "--json"}
                    : std::vector<std::string>{folder.file(c.name), folder.file("out.wav"),
                                               "--format", "wav"};
            const ToolRun run = runRender(args, folder.path());
            EXPECT_EQ(run.exitCode, 1);
            for (const std::string& part : c.messageHas)
                EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
            EXPECT_EQ(folder.names(), before);
        }
    }

    // --recover reads an unfinished file's samples to its end, and says so; a file cut short
    // stays refused.
    for (const char* name :
         {"unfinished.wav", "unfinished-riff.wav", "unfinished.aiff", "unfinished.w64"}) {
        SCOPED_TRACE(name);
        const ToolRun run =
            runRender({folder.file(name), folder.file("out.wav"), "--format", "wav", "--bits", "16",
                       "--plugin", PASSTHROUGH_MODULE, "--recover", "--force"},
                      folder.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find(std::string(name) + " was never finished: 88200 frames read"),
                  std::string::npos)
            << run.err;
        // The comparison is exact: header bytes read as samples, or a lost tail, would show.
        EXPECT_EQ(readAudio(folder.file("out.wav")).samples, audio.samples);
    }
    // The loop above left an out.wav, hence --force: the refusal has to come from the input, not
    // from an existing output.
    const ToolRun cut = runRender({folder.file("cut.rf64"), folder.file("out.wav"), "--format",
                                   "wav", "--recover", "--force"},
                                  folder.path());
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.err.find("is cut short"), std::string::npos) << cut.err;
}
