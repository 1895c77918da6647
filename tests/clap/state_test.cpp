// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The state through the host's streams: the 28-byte chunk the VST 2.4 module saves, in both
// directions, however a stream cuts its reads and writes.
#include "clap_test_host.h"
#include "module_path.h"
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using claptest::Plugin;

namespace {

// A stream that moves at most `step` bytes a call, and fails (or ends) after `limit` bytes.
struct Stream {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    uint64_t step = UINT64_MAX;
    size_t limit = SIZE_MAX;
    int64_t atLimit = 0; // 0: the end of the stream; -1: an error
    clap_istream_t in{this, read};
    clap_ostream_t out{this, write};

    static int64_t read(const clap_istream_t* stream, void* buffer, uint64_t size) {
        Stream& s = *static_cast<Stream*>(stream->ctx);
        const size_t end = std::min(s.bytes.size(), s.limit);
        if (s.position >= end) return s.position >= s.limit ? s.atLimit : 0;
        const size_t n = static_cast<size_t>(std::min<uint64_t>({size, s.step, end - s.position}));
        std::memcpy(buffer, s.bytes.data() + s.position, n);
        s.position += n;
        return static_cast<int64_t>(n);
    }
    static int64_t write(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
        Stream& s = *static_cast<Stream*>(stream->ctx);
        if (s.bytes.size() >= s.limit) return s.atLimit;
        const size_t n =
            static_cast<size_t>(std::min<uint64_t>({size, s.step, s.limit - s.bytes.size()}));
        const auto* b = static_cast<const uint8_t*>(buffer);
        s.bytes.insert(s.bytes.end(), b, b + n);
        return static_cast<int64_t>(n);
    }
};

std::vector<uint8_t> saved(const Plugin& plugin, uint64_t step = UINT64_MAX) {
    Stream stream;
    stream.step = step;
    EXPECT_TRUE(plugin.state->save(plugin.get(), &stream.out));
    return stream.bytes;
}

std::unique_ptr<vsthost::PluginInstance> vst2Instance() {
    std::string error;
    static auto module = vsthost::PluginModule::load(modulePath(), error);
    EXPECT_TRUE(module) << error;
    auto instance = vsthost::PluginInstance::create(*module, error);
    EXPECT_TRUE(instance) << error;
    return instance;
}

} // namespace

TEST(ClapState, SavesTheVst2ModulesChunkByteForByte) {
    Plugin plugin;
    auto vst = vst2Instance();
    EXPECT_EQ(saved(plugin), vst->getChunk());
    // The same values set through each interface: CLAP's Dither mode 3 is the stored value
    // its label gives.
    const float values[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.9f};
    claptest::EventList events;
    for (int i = 0; i < 6; ++i) {
        vst->setParameter(i, values[i]);
        events.param(0, i, values[i]);
    }
    vst->setParameter(6, static_cast<float>(3.5 / 5.999));
    events.param(0, 6, 3);
    plugin.params->flush(plugin.get(), &events.record, nullptr);
    EXPECT_EQ(saved(plugin), vst->getChunk());
    EXPECT_EQ(saved(plugin, 1), vst->getChunk());
    EXPECT_EQ(saved(plugin, 5), vst->getChunk());
}

TEST(ClapState, LoadsTheVst2ModulesChunkAndSavesItAgain) {
    auto vst = vst2Instance();
    const float values[] = {-0.5f, 2.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.55f};
    for (int i = 0; i < 7; ++i)
        vst->setParameter(i, values[i]);
    const std::vector<uint8_t> chunk = vst->getChunk();
    vst->setChunk(chunk); // stored again as the module clamps a loaded chunk
    for (uint64_t step : {UINT64_MAX, uint64_t{1}, uint64_t{3}, uint64_t{27}}) {
        Plugin plugin;
        Stream stream;
        stream.bytes = chunk;
        stream.bytes.push_back(0xEE); // a longer stream: the rest is not the plug-in's
        stream.step = step;
        ASSERT_TRUE(plugin.state->load(plugin.get(), &stream.in));
        EXPECT_EQ(stream.position, 28u);
        EXPECT_EQ(saved(plugin), vst->getChunk());
        EXPECT_EQ(plugin.value(0), 0.0);
        EXPECT_EQ(plugin.value(1), 1.0);
        EXPECT_EQ(plugin.value(6), 3.0); // 0.55 selects Brevant and is kept as it is
    }
}

TEST(ClapState, ShortEmptyOrFailingStreamsChangeNothing) {
    Plugin plugin;
    const std::vector<uint8_t> defaults = saved(plugin);
    std::vector<uint8_t> other(28, 0);
    for (int64_t atLimit : {int64_t{0}, int64_t{-1}})
        for (size_t limit : {size_t{0}, size_t{1}, size_t{27}}) {
            Stream stream;
            stream.bytes = other;
            stream.limit = limit;
            stream.atLimit = atLimit;
            stream.step = 4;
            EXPECT_FALSE(plugin.state->load(plugin.get(), &stream.in)) << limit;
            EXPECT_EQ(saved(plugin), defaults);

            Stream sink;
            sink.limit = limit;
            sink.atLimit = atLimit;
            EXPECT_FALSE(plugin.state->save(plugin.get(), &sink.out)) << limit;
        }
    EXPECT_FALSE(plugin.state->load(plugin.get(), nullptr));
    EXPECT_FALSE(plugin.state->save(plugin.get(), nullptr));
    clap_istream_t noRead{nullptr, nullptr};
    EXPECT_FALSE(plugin.state->load(plugin.get(), &noRead));
    EXPECT_EQ(saved(plugin), defaults);
}
