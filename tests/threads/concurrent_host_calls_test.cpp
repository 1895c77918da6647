// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// Hosts call a plug-in from several threads at once: audio on one, automation on another, the
// chunk and program-name calls from their UI. Here the built module is driven that way, and
// under ThreadSanitizer (scripts/test builds it so in build-tsan/) any data race fails the run.
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using vsthost::PluginInstance;
using vsthost::PluginModule;

namespace {

constexpr int32_t kParameters = 7;
constexpr int kAudioBlocks = 3000;
constexpr int32_t kFrames = 64;

std::string modulePath() {
    if (const char* path = std::getenv("CORVALITH2_MODULE")) return path;
    return CORVALITH2_BUILT_MODULE;
}

std::vector<float> chunkValues(const std::vector<uint8_t>& chunk) {
    std::vector<float> values(chunk.size() / 4);
    std::memcpy(values.data(), chunk.data(), values.size() * 4);
    return values;
}

std::vector<uint8_t> chunkOf(const std::vector<float>& values) {
    std::vector<uint8_t> chunk(values.size() * 4);
    std::memcpy(chunk.data(), values.data(), chunk.size());
    return chunk;
}

// The built module and one instance of it, active at 48 kHz, as a host starts one.
struct ActiveInstance {
    std::unique_ptr<PluginModule> module;
    std::unique_ptr<PluginInstance> plugin;
};

void startInstance(ActiveInstance& active) {
    std::string error;
    active.module = PluginModule::load(modulePath(), error);
    ASSERT_TRUE(active.module) << error;
    active.plugin = PluginInstance::create(*active.module, error);
    ASSERT_TRUE(active.plugin) << error;
    active.plugin->setSampleRate(48000.0f);
    active.plugin->setBlockSize(kFrames);
    active.plugin->setActive(true);
}

// Releases all threads at once, so that their calls overlap from the first.
class StartLine {
  public:
    explicit StartLine(int threads) : waiting_(threads) {}
    void arriveAndWait() {
        waiting_.fetch_sub(1);
        while (waiting_.load() > 0)
            std::this_thread::yield();
    }

  private:
    std::atomic<int> waiting_;
};

template <class Sample> bool processBlockFinite(const PluginInstance& plugin, int block) {
    std::vector<Sample> left(kFrames), right(kFrames);
    for (int32_t i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(block * kFrames + i);
        left[i] = static_cast<Sample>(0.5 * std::sin(t * 0.03));
        right[i] = static_cast<Sample>(0.4 * std::cos(t * 0.05));
    }
    Sample* io[] = {left.data(), right.data()};
    plugin.process(io, io, kFrames);
    for (int32_t i = 0; i < kFrames; ++i)
        if (!std::isfinite(left[i]) || !std::isfinite(right[i])) return false;
    return true;
}

} // namespace

TEST(ConcurrentHostCalls, AudioAutomationAndUiThreadsShareOneInstanceWithoutRaces) {
    ActiveInstance active;
    ASSERT_NO_FATAL_FAILURE(startInstance(active));
    const auto& plugin = active.plugin;

    const std::vector<std::string> programNames = {
        "Default", "Master A", "", "A name of exactly 24 chr", "One far longer than the field"};

    StartLine start(3);
    std::atomic<bool> audioDone{false};
    std::atomic<int> nonFiniteBlocks{0};
    std::atomic<int> badParameterReads{0};
    std::atomic<int> badChunks{0};
    std::atomic<int> badNames{0};

    std::thread audio([&] {
        start.arriveAndWait();
        for (int block = 0; block < kAudioBlocks; ++block) {
            const bool finite = block % 2 ? processBlockFinite<double>(*plugin, block)
                                          : processBlockFinite<float>(*plugin, block);
            if (!finite) nonFiniteBlocks.fetch_add(1);
        }
        audioDone.store(true);
    });

    // Automation: every value set and read back, and its display text fetched, over and over.
    std::thread automation([&] {
        start.arriveAndWait();
        for (int round = 0; !audioDone.load(); ++round) {
            for (int32_t index = 0; index < kParameters; ++index) {
                plugin->setParameter(index, static_cast<float>((round + index) % 11) / 10.0f);
                const float read = plugin->getParameter(index);
                if (!(read >= 0.0f && read <= 1.0f)) badParameterReads.fetch_add(1);
                if (plugin->parameterDisplay(index).size() > 8) badParameterReads.fetch_add(1);
            }
        }
    });

    // UI: saves and restores the chunk, renames the program and reads it back.
    std::thread ui([&] {
        start.arriveAndWait();
        for (int round = 0; !audioDone.load(); ++round) {
            const std::vector<uint8_t> saved = plugin->getChunk();
            if (saved.size() != 28) {
                badChunks.fetch_add(1);
                continue;
            }
            std::vector<float> values = chunkValues(saved);
            for (float v : values)
                if (!(v >= 0.0f && v <= 1.0f)) badChunks.fetch_add(1);
            values[round % kParameters] = (round % 3) * 0.5f;
            plugin->setChunk(chunkOf(values));

            const std::string& name = programNames[round % programNames.size()];
            plugin->setProgramName(name);
            if (plugin->programName() != name.substr(0, 24)) badNames.fetch_add(1);
            plugin->parameterDisplay(kParameters - 1);
        }
    });

    audio.join();
    automation.join();
    ui.join();

    EXPECT_EQ(nonFiniteBlocks.load(), 0);
    EXPECT_EQ(badParameterReads.load(), 0);
    EXPECT_EQ(badChunks.load(), 0);
    EXPECT_EQ(badNames.load(), 0);

    // Once the threads are gone, a restored chunk is exactly what is read back.
    const std::vector<float> restored = {0.25f, 0.0f, 0.5f, 0.75f, 1.0f, 0.5f, 0.5f};
    plugin->setChunk(chunkOf(restored));
    EXPECT_EQ(plugin->getChunk(), chunkOf(restored));
    plugin->setActive(false);
}

// A host that sets the sample rate while audio runs (outside what hosts are meant to do, but
// seen): each block is processed at one rate or the other, with no race on it.
TEST(ConcurrentHostCalls, TheSampleRateSetDuringProcessingIsReadWholeOncePerCall) {
    ActiveInstance active;
    ASSERT_NO_FATAL_FAILURE(startInstance(active));
    const auto& plugin = active.plugin;
    StartLine start(2);
    std::atomic<bool> audioDone{false};
    std::atomic<int> nonFiniteBlocks{0};
    std::thread audio([&] {
        start.arriveAndWait();
        for (int block = 0; block < kAudioBlocks; ++block)
            if (!processBlockFinite<float>(*plugin, block)) nonFiniteBlocks.fetch_add(1);
        audioDone.store(true);
    });
    std::thread host([&] {
        start.arriveAndWait();
        for (int round = 0; !audioDone.load(); ++round)
            plugin->setSampleRate(round % 2 ? 44100.0f : 96000.0f);
    });
    audio.join();
    host.join();
    EXPECT_EQ(nonFiniteBlocks.load(), 0);
}
