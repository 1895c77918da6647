// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render's memory over a long batch: what it keeps of each file once that file is
// done is what the album's figures need, so peak memory does not grow with the number of files.
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {

// The peak resident memory, in KiB, of a batch of `files` copies of a tiny file.
long batchPeakKib(const ScratchFolder& folder, int files) {
    const std::string in = folder.file("in-" + std::to_string(files));
    std::filesystem::create_directory(in);
    const AudioData tiny = toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 100, 16);
    writeAudio(in + "/0.wav", tiny);
    for (int i = 1; i < files; ++i)
        std::filesystem::copy_file(in + "/0.wav", in + "/" + std::to_string(i) + ".wav");
    // AddressSanitizer holds freed memory back to catch its use after free, up to 256 MB: not
    // the program's memory, and more than a batch of tiny files keeps, so the tool runs
    // without that quarantine.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    const bool hadOptions = sanitizerOptions != nullptr;
    const std::string before = hadOptions ? sanitizerOptions : "";
    setenv("ASAN_OPTIONS",
           (before.empty() ? "" : before + ":").append("quarantine_size_mb=0").c_str(), 1);
    const pid_t pid = startRender({in, "--out-dir", folder.file("out-" + std::to_string(files)),
                                   "--plugin", PASSTHROUGH_MODULE, "-j", "8", "--quiet"},
                                  folder.path());
    if (hadOptions)
        setenv("ASAN_OPTIONS", before.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    int status = 0;
    struct rusage usage {};
    if (pid <= 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fileText(folder.file(".stderr"));
    return usage.ru_maxrss;
}

} // namespace

TEST(BatchMemory, PeakMemoryDoesNotGrowWithTheNumberOfFiles) {
    ScratchFolder folder;
    const long few = batchPeakKib(folder, 20);
    const long many = batchPeakKib(folder, 2000);
    ASSERT_GT(few, 0);
    ASSERT_GT(many, 0);
    // Each file's meters alone took 2 MB until the end, a hundredfold of this.
    EXPECT_LT(double(many) / double(few), 3.0)
        << few << " KiB for 20 files, " << many << " KiB for 2000";
}
