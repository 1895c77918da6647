// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The state through the VST3 interface: the VST 2.4 module's 28-byte chunk, written and read
// the same way, and any other stream handled as the VST 2.4 module handles the same bytes.
#include "built_module.h"
#include "chunk_bytes.h"
#include "vst3_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace vst3host;

namespace {

std::vector<float> valuesOf(const Instance& instance) {
    std::vector<float> values;
    for (ParamID i = 0; i < 7; ++i)
        values.push_back(static_cast<float>(instance.controller->getParamNormalized(i)));
    return values;
}

std::unique_ptr<vsthost::PluginInstance> vst2Instance() {
    std::string error;
    auto plugin = vsthost::PluginInstance::create(builtModule(), error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

const std::vector<float> kSettings = {0.3f, 0.6f, 0.7f, 0.2f, 0.8f, 0.625f, 0.75f};

} // namespace

TEST(Vst3State, IsTheVst2ModulesChunkBothWays) {
    Instance instance = createInstance();
    auto vst2 = vst2Instance();
    for (ParamID i = 0; i < 7; ++i) {
        instance.controller->setParamNormalized(i, kSettings[i]);
        vst2->setParameter(static_cast<int32_t>(i), kSettings[i]);
    }
    MemoryStream saved;
    ASSERT_EQ(instance.component->getState(&saved), kResultOk);
    EXPECT_EQ(saved.bytes(), vst2->getChunk());
    EXPECT_EQ(saved.bytes(), littleEndianChunk(kSettings));

    // A preset saved by the VST 2.4 module restores the same values here, and the reverse.
    Instance restored = createInstance();
    MemoryStream fromVst2(vst2->getChunk());
    ASSERT_EQ(restored.component->setState(&fromVst2), kResultOk);
    EXPECT_EQ(valuesOf(restored), kSettings);
    auto vst2Restored = vst2Instance();
    vst2Restored->setChunk(saved.bytes());
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(vst2Restored->getParameter(i), kSettings[i]);

    // The controller takes the same stream as the component's state.
    Instance controllerOnly = createInstance();
    MemoryStream again(saved.bytes());
    ASSERT_EQ(controllerOnly.controller->setComponentState(&again), kResultOk);
    EXPECT_EQ(valuesOf(controllerOnly), kSettings);
    EXPECT_EQ(instance.component->getState(nullptr), kInvalidArgument);
    EXPECT_EQ(instance.component->setState(nullptr), kInvalidArgument);
}

// Short, long, not-a-number and out-of-range streams: the values afterwards are those the VST
// 2.4 module has after setChunk with the same bytes, and nothing past the chunk is read.
TEST(Vst3State, OtherStreamsAreHandledAsTheVst2ModuleHandlesTheSameChunk) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<uint8_t> longer = littleEndianChunk(kSettings);
    longer.insert(longer.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<uint8_t> shorter = littleEndianChunk(kSettings);
    shorter.pop_back();
    const std::vector<std::vector<uint8_t>> streams = {
        littleEndianChunk(kSettings),
        longer,
        shorter,
        {},
        littleEndianChunk({nan, 0.25f, nan, 0.75f, -inf, inf, nan}),
        littleEndianChunk({-3.0f, 2.0f, 0.5f, 1e30f, -0.0f, 1.0f, 7.0f}),
    };
    const std::vector<float> start = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.9f};
    for (size_t s = 0; s < streams.size(); ++s) {
        Instance instance = createInstance();
        auto vst2 = vst2Instance();
        for (ParamID i = 0; i < 7; ++i) {
            instance.controller->setParamNormalized(i, start[i]);
            vst2->setParameter(static_cast<int32_t>(i), start[i]);
        }
        MemoryStream stream(streams[s]);
        const tresult result = instance.component->setState(&stream);
        EXPECT_EQ(result, streams[s].size() >= 28 ? kResultOk : kResultFalse) << s;
        EXPECT_LE(stream.position(), 28) << s;
        if (!streams[s].empty()) vst2->setChunk(streams[s]);
        std::vector<float> expected;
        for (int32_t i = 0; i < 7; ++i)
            expected.push_back(vst2->getParameter(i));
        EXPECT_EQ(valuesOf(instance), expected) << "stream " << s;
    }
}

// A saved state brings back the same sound in a new instance.
TEST(Vst3State, RestoredInstanceProcessesLikeTheSavedOne) {
    std::vector<uint8_t> saved;
    std::vector<double> first;
    for (int round = 0; round < 2; ++round) {
        std::srand(99);
        Instance instance = createInstance();
        if (round == 0) {
            for (ParamID i = 0; i < 7; ++i)
                instance.controller->setParamNormalized(i, kSettings[i]);
            MemoryStream stream;
            ASSERT_EQ(instance.component->getState(&stream), kResultOk);
            saved = stream.bytes();
        } else {
            MemoryStream stream(saved);
            ASSERT_EQ(instance.component->setState(&stream), kResultOk);
        }
        prepare(instance, kSample64, 48000.0);
        StereoBuffers<double> in(256), out(256);
        for (int i = 0; i < 256; ++i) {
            in.channel[0][i] = 0.4 * std::sin(0.05 * i);
            in.channel[1][i] = 0.3 * std::cos(0.03 * i);
        }
        ASSERT_EQ(processBlock(instance, in, out, 256), kResultOk);
        if (round == 0)
            first = out.channel[0];
        else
            EXPECT_EQ(std::memcmp(first.data(), out.channel[0].data(), 256 * sizeof(double)), 0);
    }
}
