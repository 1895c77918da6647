// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The renderer's choice of container for long outputs.
#include "audio_file.h"

#include <gtest/gtest.h>

using render::containerFor;

// Checks which container the renderer picks for a sample format and a length, where the answer is
// a libsndfile major format and 0 means the output is refused. A table of stereo lengths goes
// through containerFor row by row, then two calls sit on either side of the exact length where WAV
// gives way to RF64.
TEST(AudioContainer, WavPastItsThirtyTwoBitSizesBecomesRf64AndAiffIsRefused) {
    const int64_t hourAt96k = int64_t(3600) * 96000;
    struct Case {
        int major, subtype;
        int64_t frames;
        int expected;
    };
    const Case cases[] = {
        {SF_FORMAT_WAV, SF_FORMAT_PCM_24, hourAt96k, SF_FORMAT_WAV},     // 2.1 GB
        {SF_FORMAT_WAV, SF_FORMAT_DOUBLE, hourAt96k, SF_FORMAT_RF64},    // 5.5 GB
        {SF_FORMAT_WAV, SF_FORMAT_FLOAT, hourAt96k * 2, SF_FORMAT_RF64}, // 5.5 GB
        {SF_FORMAT_WAV, SF_FORMAT_PCM_16, render::kUnknownFrames, SF_FORMAT_RF64},
        {SF_FORMAT_AIFF, SF_FORMAT_PCM_24, hourAt96k, SF_FORMAT_AIFF},
        {SF_FORMAT_AIFF, SF_FORMAT_DOUBLE, hourAt96k, 0},
        {SF_FORMAT_AIFF, SF_FORMAT_PCM_16, render::kUnknownFrames, 0},
        {SF_FORMAT_FLAC, SF_FORMAT_PCM_24, hourAt96k * 10, SF_FORMAT_FLAC},
        {SF_FORMAT_FLAC, SF_FORMAT_PCM_16, render::kUnknownFrames, SF_FORMAT_FLAC},
    };
    for (const Case& c : cases)
        EXPECT_EQ(containerFor(c.major, c.subtype, 2, c.frames), c.expected)
            << c.major << " " << c.subtype << " " << c.frames;
    // The largest 64-bit stereo WAV that a 32-bit size can count, and one frame more.
    const int64_t largest = ((int64_t(1) << 32) - 65536) / 16;
    // Two channels of 8 bytes make 16 bytes a frame, so largest is 4294901760 / 16 = 268431360
    // frames, with 65536 bytes of the 32-bit range left over for what is not samples.
    EXPECT_EQ(containerFor(SF_FORMAT_WAV, SF_FORMAT_DOUBLE, 2, largest), SF_FORMAT_WAV);
    EXPECT_EQ(containerFor(SF_FORMAT_WAV, SF_FORMAT_DOUBLE, 2, largest + 1), SF_FORMAT_RF64);
}
