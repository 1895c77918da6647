// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace render {

// Threads of their own that take blocks of interleaved frames and hand every block, in order
// and unchanged, to each of their consumers (one thread per consumer), while the thread that
// gives them goes on. Blocks are gathered into larger chunks in a ring of a few, so that
// handing over costs little, and a chunk is reused once every consumer is done with it. A
// block can be copied in (push) or made in place (claim, then commit).
class BlockWorker {
  public:
    using Consumer = std::function<void(const double* interleaved, int64_t frames)>;
    // largestClaim: the most frames claim() is asked for at once.
    BlockWorker(int channels, std::vector<Consumer> consumers, int64_t largestClaim = 0);
    ~BlockWorker();
    BlockWorker(const BlockWorker&) = delete;
    BlockWorker& operator=(const BlockWorker&) = delete;

    // Copies the frames; waits while every chunk of the ring is in use.
    void push(const double* interleaved, int64_t frames);
    // Room for `frames` interleaved frames, to be written and then handed over by commit(),
    // which nothing may come between. Hands over the chunk being filled first where it lacks the
    // room (part full), and so may wait as push() does.
    double* claim(int64_t frames);
    // Hands over the first `frames` frames of the room claimed.
    void commit(int64_t frames);
    // Returns when every frame pushed has been consumed, and ends the threads.
    void finish();

  private:
    struct Chunk {
        std::vector<double> samples;
        int64_t frames = 0;
    };
    Chunk& filling();
    void publishFilling();
    size_t leastConsumed() const;
    void run(size_t consumer);

    const int channels_;
    const int64_t chunkFrames_;
    std::vector<Consumer> consumers_;
    std::vector<Chunk> ring_;
    size_t filling_ = 0;           // the chunk the producer writes into, not yet published
    size_t published_ = 0;         // chunks ever published
    std::vector<size_t> consumed_; // per consumer, chunks ever consumed
    bool finished_ = false;
    bool producerWaiting_ = false;
    std::mutex mutex_;
    // Consumers wait for a chunk to be published, the producer for one to come free: each side
    // wakes only the other, and the producer only when it waits.
    std::condition_variable chunkPublished_, chunkFreed_;
    std::vector<std::thread> threads_;
};

} // namespace render
