// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The processing calls allocate nothing: every global allocation function of this program is
// replaced by one that counts, and the count must not move across processing calls.
#include "engine.h"
#include "music_signal.h"
#include "parameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace {
// Shared by every replaced operator new below. It counts for the whole program, the test framework
// included, so a test can only compare two readings and never rely on the absolute value.
std::atomic<long> allocations{0};

void* countedAllocation(std::size_t size) {
    // Counted before the memory is requested, so a failed attempt counts as well. Relaxed order is
    // enough because only the total matters and no other data is published through it.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for a size of 0, which would look like a failure here, so an empty
    // request asks for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* countedAlignedAllocation(std::size_t size, std::align_val_t alignment) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(alignment);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes
    // at alignment 64 become (100 + 63) / 64 * 64 = 128.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
} // namespace

// Kept outside the unnamed namespace so that the VST3 allocation test can declare it and link to
// it.
long countedAllocations() {
    return allocations.load();
}

void* operator new(std::size_t size) {
    return countedAllocation(size);
}
void* operator new[](std::size_t size) {
    return countedAllocation(size);
}
// Calls malloc directly because countedAllocation throws on failure, and an exception leaving a
// noexcept function would end the program. Here failure is reported as null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return countedAlignedAllocation(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return countedAlignedAllocation(size, a);
}
// Memory from malloc and from aligned_alloc is both released with free, so all delete forms do the
// same and ignore size and alignment. Releases are not counted.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

// Shows that the replaced operators are really in use; without this, the zero expected by the next
// test would also come out if nothing were counted.
TEST(AllocationCounter, SeesAnAllocation) {
    const long before = allocations.load();
    delete new int(1);
    EXPECT_EQ(allocations.load() - before, 1);
}

TEST(ProcessingCalls, AllocateNothingInAnyModeRateBlockSizeOrPrecision) {
    MusicSignal music(44100.0, 4096);
    // Set before the float copies are taken, so both precisions carry it. Of the block sizes
    // below, only 4096 reaches index 3000.
    music.left[3000] = std::numeric_limits<double>::quiet_NaN(); // the recovery runs too
    const std::vector<float> leftF = music.leftAsFloat(), rightF = music.rightAsFloat();
    std::vector<float> outLF(leftF.size()), outRF(leftF.size());
    std::vector<double> outL(leftF.size()), outR(leftF.size());
    const float* inF[] = {leftF.data(), rightF.data()};
    float* outF[] = {outLF.data(), outRF.data()};
    const double* inD[] = {music.left.data(), music.right.data()};
    double* outD[] = {outL.data(), outR.data()};

    // A fixed draw takes the place of the default one, so each run starts from the same seed
    // value.
    corvalith2::Engine engine([] { return 1; });
    engine.setParameter(corvalith2::kSidepas, 0.4f);
    engine.setParameter(corvalith2::kGlue, 0.6f);
    engine.setParameter(corvalith2::kScope, 0.7f);
    engine.setParameter(corvalith2::kSkronk, 0.3f);
    engine.setParameter(corvalith2::kGirth, 0.65f);
    engine.setParameter(corvalith2::kDrive, 0.6f);
    // Read only after the buffers, the engine and the first settings exist, which keeps whatever
    // they allocate out of the count.
    const long before = allocations.load();
    // Seven dither values, four rates and four block sizes give 112 combinations, each processed
    // in both precisions. The last value lies above 1, and the blocks include an empty one and a
    // single frame.
    for (float dither : {0.0f, 0.2f, 0.4f, 0.6f, 0.75f, 1.0f, 1.5f}) {
        engine.setParameter(corvalith2::kDither, dither);
        for (float rate : {8000.0f, 44100.0f, 192000.0f, 400000.0f}) {
            for (int32_t frames : {0, 1, 64, 4096}) {
                engine.processReplacing(inF, outF, frames, rate);
                engine.processDoubleReplacing(inD, outD, frames, rate);
            }
        }
    }
    EXPECT_EQ(allocations.load() - before, 0);
}
