// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The ring that feeds the writer and the meters on threads of their own: every consumer sees
// every frame, in order, whatever the sizes of the blocks pushed.
#include "block_worker.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

TEST(BlockWorker, EveryConsumerGetsEveryFrameInOrder) {
    // Blocks of 1 frame to many chunks long, so that both small pushes and a full ring occur.
    const int64_t sizes[] = {1, 7, 512, 8191, 8192, 8193, 100000, 3, 250000};
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        std::vector<double> sent;
        for (const int64_t frames : sizes)
            for (int64_t i = 0; i < frames * channels; ++i)
                sent.push_back(double(sent.size()));
        std::vector<std::vector<double>> received(3);
        {
            std::vector<render::BlockWorker::Consumer> consumers;
            for (auto& into : received)
                consumers.push_back([&into, channels](const double* samples, int64_t frames) {
                    into.insert(into.end(), samples, samples + frames * channels);
                });
            render::BlockWorker worker(channels, consumers);
            size_t at = 0;
            for (const int64_t frames : sizes) {
                worker.push(sent.data() + at, frames);
                at += size_t(frames * channels);
            }
            worker.finish();
        }
        for (const auto& into : received)
            EXPECT_EQ(into, sent);
    }
}

} // namespace
