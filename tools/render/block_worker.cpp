// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "block_worker.h"

#include <algorithm>

namespace render {

namespace {

// Chunks of this many frames, or of the largest claim where that is more; few handovers, and
// a ring of a few megabytes a worker.
constexpr size_t kRingChunks = 16;
constexpr int64_t kChunkFrames = 16384;
// Consumers that have caught up are woken every few chunks, not for each: waking a thread costs
// more than a chunk's work for some of them. A consumer once awake takes every chunk there is,
// so a full ring always has its consumers awake. The first chunks wake them at once, so that a
// writer meets a full disk or a closed pipe early.
constexpr size_t kChunksPerWake = 4;
static_assert(kRingChunks % kChunksPerWake == 0, "a full ring has just woken its consumers");

} // namespace

BlockWorker::BlockWorker(int channels, std::vector<Consumer> consumers, int64_t largestClaim)
    : channels_(channels), chunkFrames_(std::max(kChunkFrames, largestClaim)),
      consumers_(std::move(consumers)), ring_(kRingChunks), consumed_(consumers_.size(), 0) {
    for (size_t i = 0; i < consumers_.size(); ++i)
        threads_.emplace_back([this, i] { run(i); });
}

BlockWorker::~BlockWorker() {
    finish();
}

BlockWorker::Chunk& BlockWorker::filling() {
    Chunk& chunk = ring_[filling_ % kRingChunks];
    // Made when first filled: a short file needs one chunk of the ring's megabytes.
    if (chunk.samples.empty()) chunk.samples.resize(static_cast<size_t>(chunkFrames_ * channels_));
    return chunk;
}

void BlockWorker::push(const double* interleaved, int64_t frames) {
    while (frames > 0) {
        Chunk& chunk = filling();
        const int64_t taken = std::min(frames, chunkFrames_ - chunk.frames);
        std::copy(interleaved, interleaved + taken * channels_,
                  chunk.samples.begin() + chunk.frames * channels_);
        chunk.frames += taken;
        interleaved += taken * channels_;
        frames -= taken;
        if (chunk.frames == chunkFrames_) publishFilling();
    }
}

double* BlockWorker::claim(int64_t frames) {
    if (chunkFrames_ - filling().frames < frames) publishFilling();
    Chunk& chunk = filling();
    return chunk.samples.data() + chunk.frames * channels_;
}

void BlockWorker::commit(int64_t frames) {
    Chunk& chunk = filling();
    chunk.frames += frames;
    if (chunk.frames == chunkFrames_) publishFilling();
}

// Without consumers this equals published_, so publishFilling() never waits.
size_t BlockWorker::leastConsumed() const {
    return consumed_.empty() ? published_ : *std::min_element(consumed_.begin(), consumed_.end());
}

void BlockWorker::publishFilling() {
    std::unique_lock<std::mutex> lock(mutex_);
    published_ = filling_ + 1;
    if (published_ <= kChunksPerWake || published_ % kChunksPerWake == 0)
        chunkPublished_.notify_all();
    // The next chunk to fill must be one that every consumer is done with.
    producerWaiting_ = true;
    chunkFreed_.wait(lock, [this] { return published_ - leastConsumed() < kRingChunks; });
    producerWaiting_ = false;
    filling_ = published_;
    ring_[filling_ % kRingChunks].frames = 0;
}

void BlockWorker::finish() {
    if (threads_.empty()) return;
    if (ring_[filling_ % kRingChunks].frames > 0) publishFilling();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    chunkPublished_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
}

void BlockWorker::run(size_t consumer) {
    std::unique_lock<std::mutex> lock(mutex_);
    size_t& consumed = consumed_[consumer];
    for (;;) {
        chunkPublished_.wait(lock, [&] { return consumed < published_ || finished_; });
        if (consumed == published_) return;
        const Chunk& chunk = ring_[consumed % kRingChunks];
        lock.unlock();
        consumers_[consumer](chunk.samples.data(), chunk.frames);
        lock.lock();
        ++consumed;
        if (producerWaiting_) chunkFreed_.notify_one();
    }
}

} // namespace render
