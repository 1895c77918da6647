// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The CLAP module's output against the VST 2.4 module's, bit for bit: the same signal, the same
// noise seed, and each parameter event answered by a change between two VST calls cut at the
// event's frame. Then the calls a careless host makes.
#include "clap_test_host.h"
#include "module_path.h"
#include "music_signal.h"
#include "parameter_table.h"
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using claptest::EventList;
using claptest::Plugin;
using claptest::StereoBuffers;

namespace {

constexpr uint32_t kBlock = 512;
constexpr size_t kFrames = 8 * kBlock;
constexpr unsigned kSeed = 20261231;

struct Change {
    uint32_t frame; // in the whole run
    clap_id id;
    double hostValue;
};

// The stored value the VST 2.4 module takes for a CLAP value: the value itself, or for Dither
// the value its mode's label sets.
float storedValue(const Change& change) {
    if (change.id != corvalith2::kDither) return static_cast<float>(change.hostValue);
    float stored = 0;
    EXPECT_TRUE(corvalith2::valueFromText(
        corvalith2::kDither, corvalith2::kOutputModeLabels[static_cast<int>(change.hostValue)],
        stored));
    return stored;
}

// Changes at frames inside blocks, on block edges, and several at one frame; Dither through
// every mode.
const std::vector<Change> kChanges = {
    {0, corvalith2::kDrive, 0.8},     {100, corvalith2::kDither, 0},
    {511, corvalith2::kGlue, 0.4},    {512, corvalith2::kDither, 1},
    {700, corvalith2::kSidepas, 0.6}, {700, corvalith2::kScope, 0.9},
    {1300, corvalith2::kDither, 2},   {1301, corvalith2::kSkronk, 0.2},
    {2000, corvalith2::kDither, 3},   {2047, corvalith2::kGirth, 0.75},
    {2600, corvalith2::kDither, 4},   {3333, corvalith2::kDrive, 0.3},
    {3500, corvalith2::kDither, 5},   {4000, corvalith2::kGlue, 0.0},
};

template <class Sample> struct Signal {
    std::vector<Sample> left, right;
    Signal() {
        MusicSignal music(44100.0, kFrames);
        left.assign(music.left.begin(), music.left.end());
        right.assign(music.right.begin(), music.right.end());
    }
};

// The VST 2.4 module over the whole run, its calls cut at each change.
template <class Sample> std::vector<Sample> vst2Output(const std::vector<Change>& changes) {
    std::string error;
    static auto module = vsthost::PluginModule::load(modulePath(), error);
    EXPECT_TRUE(module) << error;
    std::srand(kSeed);
    auto vst = vsthost::PluginInstance::create(*module, error);
    EXPECT_TRUE(vst) << error;
    vst->setSampleRate(44100.0f);
    vst->setActive(true);
    Signal<Sample> signal;
    std::vector<Sample> out[2] = {std::vector<Sample>(kFrames), std::vector<Sample>(kFrames)};
    size_t done = 0;
    auto runTo = [&](size_t to) {
        Sample* inputs[] = {signal.left.data() + done, signal.right.data() + done};
        Sample* outputs[] = {out[0].data() + done, out[1].data() + done};
        vst->process(inputs, outputs, static_cast<int32_t>(to - done));
        done = to;
    };
    for (const Change& change : changes) {
        runTo(change.frame);
        vst->setParameter(static_cast<int32_t>(change.id), storedValue(change));
    }
    runTo(kFrames);
    out[0].insert(out[0].end(), out[1].begin(), out[1].end());
    return out[0];
}

// The CLAP module over the same run in blocks of kBlock, each change an event in its block.
template <class Sample>
std::vector<Sample> clapOutput(const std::vector<Change>& changes, bool inPlace = false,
                               clap_plugin_render_mode mode = kClapRenderRealtime) {
    std::srand(kSeed);
    Plugin plugin;
    EXPECT_TRUE(plugin.render->set(plugin.get(), mode));
    EXPECT_TRUE(plugin.activate());
    EXPECT_TRUE(plugin->start_processing(plugin.get()));
    Signal<Sample> signal;
    std::vector<Sample> out[2];
    for (size_t start = 0; start < kFrames; start += kBlock) {
        StereoBuffers<Sample> buffers(
            std::vector<Sample>(signal.left.begin() + start, signal.left.begin() + start + kBlock),
            std::vector<Sample>(signal.right.begin() + start,
                                signal.right.begin() + start + kBlock),
            inPlace);
        EventList events;
        for (const Change& change : changes)
            if (change.frame >= start && change.frame < start + kBlock)
                events.param(static_cast<uint32_t>(change.frame - start), change.id,
                             change.hostValue);
        EXPECT_EQ(claptest::processBlock(plugin, buffers, &events), kClapProcessContinue);
        for (int c = 0; c < 2; ++c) {
            const auto& result = buffers.result(c, inPlace);
            out[c].insert(out[c].end(), result.begin(), result.end());
        }
    }
    plugin->stop_processing(plugin.get());
    plugin->deactivate(plugin.get());
    EXPECT_EQ(plugin.hostRequests(), 0);
    out[0].insert(out[0].end(), out[1].begin(), out[1].end());
    return out[0];
}

template <class Sample> bool sameBits(const std::vector<Sample>& a, const std::vector<Sample>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Sample)) == 0;
}

template <class Sample> void expectTheVst2ModulesOutput() {
    const auto reference = vst2Output<Sample>(kChanges);
    EXPECT_TRUE(sameBits(clapOutput<Sample>(kChanges), reference));
    EXPECT_TRUE(sameBits(clapOutput<Sample>(kChanges, true), reference));
    EXPECT_TRUE(sameBits(clapOutput<Sample>(kChanges, false, kClapRenderOffline), reference));
    // The changes do reach the output, and not only at block edges.
    EXPECT_FALSE(sameBits(clapOutput<Sample>({}), reference));
    std::vector<Change> atBlockEdges = kChanges;
    for (Change& change : atBlockEdges)
        change.frame -= change.frame % kBlock;
    EXPECT_FALSE(sameBits(clapOutput<Sample>(atBlockEdges), reference));
    EXPECT_TRUE(sameBits(clapOutput<Sample>(atBlockEdges), vst2Output<Sample>(atBlockEdges)));
}

} // namespace

// Buffers apart and in place, real-time and offline: the same bits.
TEST(ClapOutput, EqualsTheVst2ModuleWithEventsAtTheirFramesIn32Bits) {
    expectTheVst2ModulesOutput<float>();
}

TEST(ClapOutput, EqualsTheVst2ModuleWithEventsAtTheirFramesIn64Bits) {
    expectTheVst2ModulesOutput<double>();
}

// The clipper emits each sample one sample late: an impulse reaches the output on the next
// frame, which is the latency the plug-in reports.
TEST(ClapLatency, AnImpulseComesOutOneFrameLater) {
    Plugin plugin;
    ASSERT_TRUE(plugin.activate());
    std::vector<double> impulse(16, 0.0);
    impulse[0] = 0.5;
    StereoBuffers<double> buffers(impulse, impulse);
    ASSERT_EQ(claptest::processBlock(plugin, buffers), kClapProcessContinue);
    const uint32_t latency = plugin.latency->get(plugin.get());
    ASSERT_EQ(latency, 1u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_LT(std::fabs(buffers.out[c][0]), 1e-12);
        EXPECT_GT(std::fabs(buffers.out[c][latency]), 0.1);
    }
}
