// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The VST3 binding's processing call allocates nothing either: with parameter changes at
// sample offsets, the bypass switched, both sample sizes and calls without frames. Built
// with the VST3 binding only.
#if __has_include("vst3_plugin.h")
#include "music_signal.h"
#include "vst3_plugin.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vst3;

// One parameter's points, fixed before counting starts.
class FixedQueue final : public IParamValueQueue {
  public:
    // The points are moved in, so the queue owns them and reading them later needs no new memory.
    FixedQueue(ParamID id, std::vector<std::pair<int32_t, double>> points)
        : id_(id), points_(std::move(points)) {}
    tresult VST3_METHOD queryInterface(const TUID, void**) override { return kNoInterface; }
    // Constant counts: the test's vector owns the queues, so neither addRef nor release affects
    // their lifetime.
    uint32_t VST3_METHOD addRef() override { return 1; }
    uint32_t VST3_METHOD release() override { return 1; }
    ParamID VST3_METHOD getParameterId() override { return id_; }
    int32_t VST3_METHOD getPointCount() override { return static_cast<int32_t>(points_.size()); }
    // The index is not checked, so callers must stay between 0 and getPointCount() - 1.
    tresult VST3_METHOD getPoint(int32_t index, int32_t& offset, ParamValue& value) override {
        offset = points_[static_cast<size_t>(index)].first;
        value = points_[static_cast<size_t>(index)].second;
        return kResultOk;
    }
    tresult VST3_METHOD addPoint(int32_t, ParamValue, int32_t&) override { return kResultFalse; }

  private:
    ParamID id_;
    std::vector<std::pair<int32_t, double>> points_;
};

// Presents the test's queues as one change list. It refers to the caller's vector without owning
// it, so the vector must outlive this object and must not grow while handed-out queue pointers are
// in use, since growing would move the elements.
class FixedChanges final : public IParameterChanges {
  public:
    explicit FixedChanges(std::vector<FixedQueue>& queues) : queues_(queues) {}
    tresult VST3_METHOD queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32_t VST3_METHOD addRef() override { return 1; }
    uint32_t VST3_METHOD release() override { return 1; }
    int32_t VST3_METHOD getParameterCount() override {
        return static_cast<int32_t>(queues_.size());
    }
    IParamValueQueue* VST3_METHOD getParameterData(int32_t index) override {
        return &queues_[static_cast<size_t>(index)];
    }
    // The list is fixed, so a request for another queue gets null and nothing is allocated.
    IParamValueQueue* VST3_METHOD addParameterData(const ParamID&, int32_t&) override {
        return nullptr;
    }

  private:
    std::vector<FixedQueue>& queues_;
};

} // namespace

// The allocations counted so far, by the program's replaced allocation functions.
long countedAllocations();

TEST(Vst3ProcessAllocation, NoAllocationInProcessing) {
    auto* plugin = new corvalith2::vst3binding::Plugin();
    SpeakerArrangement stereo = kStereo;
    // Bus layout, processing setup and activation come in this order before the first process
    // call, and all of them run before counting starts.
    ASSERT_EQ(plugin->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
    ProcessSetup setup = {kRealtime, kSample64, 1024, 48000.0};
    ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);
    ASSERT_EQ(plugin->setActive(1), kResultOk);

    const MusicSignal music(48000.0, 1024);
    // Writable copies of the constant signal, because the channels below serve as input and output
    // alike.
    std::vector<float> left32 = music.leftAsFloat(), right32 = music.rightAsFloat();
    std::vector<double> left64 = music.left, right64 = music.right;
    float* channels32[] = {left32.data(), right32.data()};
    double* channels64[] = {left64.data(), right64.data()};
    // Offsets rise within each queue and stay below 1024, so in a full block every point falls
    // inside it. The same points are handed over again in each round.
    std::vector<FixedQueue> queues = {
        {5, {{0, 0.7}, {300, 0.2}, {900, 0.9}}},
        {6, {{10, 0.4}, {500, 0.8}}},
        {1000, {{600, 1.0}, {700, 0.0}}},
    };
    FixedChanges changes(queues);
    AudioBusBuffers bus32 = {};
    bus32.numChannels = 2;
    bus32.channelBuffers32 = channels32;
    AudioBusBuffers bus64 = {};
    bus64.numChannels = 2;
    bus64.channelBuffers64 = channels64;

    const long before = countedAllocations();
    // Rounds 0 and 2 run 32-bit and round 1 runs 64-bit with 1024 frames each; round 3 is 64-bit
    // with no frames, yet still carries the parameter changes.
    for (int round = 0; round < 4; ++round) {
        ProcessData data = {};
        data.symbolicSampleSize = round % 2 ? kSample64 : kSample32;
        data.numSamples = round == 3 ? 0 : 1024;
        data.numInputs = data.numOutputs = 1;
        // Input and output share one bus record, so processing is in place, and round 2 takes as
        // its input what round 0 left in the 32-bit buffers.
        data.inputs = data.outputs = round % 2 ? &bus64 : &bus32;
        data.inputParameterChanges = &changes;
        ASSERT_EQ(plugin->process(data), kResultOk);
    }
    // The counted stretch covers the whole loop, including the assertion after each process call,
    // so a passing assertion must not allocate either.
    EXPECT_EQ(countedAllocations() - before, 0);
    plugin->release();
}

#endif
